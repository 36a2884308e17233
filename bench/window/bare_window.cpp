// The yardstick of the window benchmark: a bare WebKitGTK window of the launcher's size with a
// one-line page. It prints "painted <ms>" (Unix time in milliseconds) once the page has drawn its
// first frame, then stays open until it is ended.
#include <chrono>
#include <cstdio>

#include <webkit2/webkit2.h>

namespace {

void on_painted(WebKitUserContentManager*, JSCValue*, gpointer) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    std::printf("painted %lld\n", static_cast<long long>(ms));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1100, 700);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content, "painted");
    g_signal_connect(content, "script-message-received::painted", G_CALLBACK(on_painted), nullptr);
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(
        WEBKIT_WEB_VIEW(view),
        "<!doctype html><p>Project Quorvane</p><script>requestAnimationFrame(() => "
        "requestAnimationFrame(() => webkit.messageHandlers.painted.postMessage(1)));</script>",
        "https://bench.invalid/");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
