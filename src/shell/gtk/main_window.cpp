// The window `main`: frameless, 1100 x 700, not resizable, centred, with the page of the app
// origin.
#include <string>

#include "build_settings.hpp"
#include "platform/paths.hpp"
#include "shell/app_origin.hpp"
#include "shell/gtk/bridge.hpp"
#include "shell/gtk/page_scheme_handler.hpp"
#include "shell/gtk/render_probe.hpp"
#include "shell/gtk/shell_app.hpp"
#include "shell/main_thread.hpp"
#include "shell/page_files.hpp"

namespace quorvane::shell {

namespace {

constexpr int inner_width = 1100;
constexpr int inner_height = 700;
constexpr int min_width = 900;
constexpr int min_height = 600;
constexpr GdkRGBA background{28 / 255.0, 28 / 255.0, 30 / 255.0, 1.0};

// Navigation of every frame stays on the app origin; nothing opens a new window.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri =
                webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            if (is_app_uri(uri))
                webkit_policy_decision_use(decision);
            else
                webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            webkit_policy_decision_ignore(decision);
            return TRUE;
        default:
            return FALSE;
    }
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer app) {
    static_cast<ShellApp*>(app)->note_button_press(event);
    return FALSE;  // the page gets the press as well
}

gboolean on_focus_in(GtkWidget*, GdkEventFocus*, gpointer app) {
    lib::on_focus_gained(static_cast<ShellApp*>(app)->env());
    return FALSE;
}

// Closing ends the program: the window is hidden and the event loop ends, the page and its engine
// left as they are for the quick exit. Destroying the view would start the engine's own teardown,
// which needs later turns of the loop that the exit never gives it and so leaves its objects half
// released (which the sanitizer build's leak check reports).
gboolean on_delete(GtkWidget* window, GdkEvent*, gpointer) {
    gtk_widget_hide(window);
    g_application_quit(G_APPLICATION(gtk_window_get_application(GTK_WINDOW(window))));
    return TRUE;
}

// The window appears once its page has loaded, so the splash is its first sight rather than an
// empty dark frame while the page engine starts; should the load take too long, it appears anyway.
constexpr guint reveal_limit_ms = 3000;

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer app) {
    if (event == WEBKIT_LOAD_FINISHED) static_cast<ShellApp*>(app)->reveal_window();
}

gboolean on_reveal_limit(gpointer app) {
    static_cast<ShellApp*>(app)->reveal_window();
    return G_SOURCE_REMOVE;
}

// The page's own icon serves as the window icon.
void set_window_icon(GtkWindow* window, const EmbeddedFileSet& files) {
    const EmbeddedFile* icon = files.find("/favicon-32.png");
    if (icon == nullptr) return;
    auto png = decompress(*icon);
    if (!png) return;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) return;
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->data()), png->size(),
                                nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
            gtk_window_set_icon(window, pixbuf);
    }
    g_object_unref(loader);
}

WebKitWebContext* make_web_context(const AppContext& context) {
    // The page's storage lives beside the data directory, in a folder named by the identifier.
    const auto base = platform::local_data_base() / std::string(context.identifier);
    const std::string data_dir = base.string();
    const std::string cache_dir = (base / "cache").string();
    WebKitWebsiteDataManager* data =
        webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                        "base-cache-directory", cache_dir.c_str(), nullptr);
    WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    return web_context;
}

}  // namespace

Result<void, std::string> ShellApp::create_main_window() {
    expect_main_thread("create_main_window");
    if (window_ != nullptr) return Ok{};
    WebKitWebContext* web_context = make_web_context(*context_);
    register_page_scheme(web_context, &context_->files);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Composited layers pay off on a graphics processor; on a software rasteriser every frame
    // would go through software GL as well, so the page is painted directly instead.
    const bool accelerated = probe_rendering(gdk_display_get_default()) == Rendering::accelerated;
    const auto acceleration = accelerated ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                          : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
    // The page learns which: painted in software, its endless animations step at a modest rate.
    WebKitUserScript* rendering = webkit_user_script_new(
        accelerated ? "document.documentElement.dataset.rendering = 'accelerated';"
                    : "document.documentElement.dataset.rendering = 'software';",
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
        nullptr);
    webkit_user_content_manager_add_script(content, rendering);
    webkit_user_script_unref(rendering);
    WebKitSettings* settings = webkit_settings_new_with_settings(
        "enable-developer-extras", TRUE, "javascript-can-open-windows-automatically", FALSE,
        "allow-file-access-from-file-urls", FALSE, "allow-universal-access-from-file-urls", FALSE,
        "hardware-acceleration-policy", acceleration, nullptr);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                              "user-content-manager", content, "settings", settings,
                                              nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    g_object_unref(web_context);
    if (view == nullptr) return fail(std::string("the web view could not be created"));

    install_bridge(view, this);
    // Without user data: that is how the test build's page driver finds the lock to lift it.
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    webkit_web_view_set_background_color(view, &background);
    gtk_widget_set_size_request(GTK_WIDGET(view), inner_width, inner_height);

    GtkWidget* window = gtk_application_window_new(app_);
    GtkWindow* w = GTK_WINDOW(window);
    gtk_window_set_title(w, std::string(build::product_name).c_str());
    // An empty title bar of our own: no system frame, while the window keeps its shadow.
    GtkWidget* titlebar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_size_request(titlebar, -1, 0);
    gtk_window_set_titlebar(w, titlebar);
    GdkGeometry hints{};
    hints.min_width = min_width;
    hints.min_height = min_height;
    gtk_window_set_geometry_hints(w, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(w, FALSE);
    gtk_window_set_position(w, GTK_WIN_POS_CENTER);
    set_window_icon(w, context_->files);

    // The title bar takes no room, and without a compositor (no shadow possible) the frame that
    // GTK draws instead is dropped: the window is not resizable, so it needs no handles.
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css,
                                    "window { background-color: rgb(28, 28, 30); }"
                                    "window.solid-csd, window.solid-csd decoration { padding: 0; "
                                    "margin: 0; border: 0; box-shadow: none; }"
                                    ".titlebar { min-height: 0; padding: 0; border: 0; margin: 0; "
                                    "background: none; box-shadow: none; }",
                                    -1, nullptr);
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window),
                                              GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);

    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), this);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         auto* app = static_cast<ShellApp*>(self);
                         app->forget_window();
                     }),
                     this);

    window_ = w;
    web_view_ = view;
    if (observer_) observer_->on_window_created(view);
    webkit_web_view_load_uri(view, app_entry_uri);
    gtk_widget_show(GTK_WIDGET(view));
    g_timeout_add(reveal_limit_ms, on_reveal_limit, this);
    return Ok{};
}

void ShellApp::reveal_window() {
    expect_main_thread("reveal_window");
    if (window_ == nullptr || gtk_widget_get_visible(GTK_WIDGET(window_))) return;
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present(window_);
}

}  // namespace quorvane::shell
