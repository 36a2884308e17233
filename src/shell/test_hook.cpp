#include "shell/test_hook.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "shell/page_scheme.hpp"
#include "shell/shell_app.hpp"

namespace quorvane::shell {

namespace {

void print_line(const std::string& line) {
    std::fprintf(stdout, "[test-hook] %s\n", line.c_str());
    std::fflush(stdout);
}

struct PhaseCall {
    TestHook* hook;
    ShellApp* app;
    std::string phase;
    bool then_emit;
};

}  // namespace

std::unique_ptr<TestHook> TestHook::from_environment(ShellApp& app) {
    const char* path = std::getenv("QUORVANE_TEST_HOOK");
    if (path == nullptr || *path == '\0') return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::make_unique<TestHook>(app, std::move(script));
}

void TestHook::attach(WebKitWebView* view) {
    view_ = view;
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer self) {
                         auto* hook = static_cast<TestHook*>(self);
                         if (event != WEBKIT_LOAD_FINISHED || hook->started_) return;
                         if (!is_app_uri(webkit_web_view_get_uri(v))) return;
                         hook->started_ = true;
                         hook->run_phase("start", true);
                     }),
                     this);
}

void TestHook::on_focus_main_window() {
    print_line("focus_main_window");
    if (started_) run_phase("after-focus", false);
}

void TestHook::run_phase(const std::string& phase, bool then_emit) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&builder, "{sv}", "phase", g_variant_new_string(phase.c_str()));
    auto* call = new PhaseCall{this, &app_, phase, then_emit};
    webkit_web_view_call_async_javascript_function(
        view_, script_.c_str(), static_cast<gssize>(script_.size()), g_variant_builder_end(&builder),
        nullptr, app_entry_uri, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<PhaseCall> call(static_cast<PhaseCall*>(data));
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), result, &error);
            if (value == nullptr) {
                print_line(call->phase + " error " + (error ? error->message : "unknown"));
                if (error) g_error_free(error);
                return;
            }
            char* json = jsc_value_to_json(value, 0);
            print_line(call->phase + " " + (json ? json : "null"));
            g_free(json);
            g_object_unref(value);
            if (!call->then_emit) return;
            // Events may come from any thread: emit from a worker, then look again.
            ShellApp* app = call->app;
            TestHook* hook = call->hook;
            std::thread([app, hook] {
                app->emit(lib::Event::LauncherUpdateProgress,
                          R"({"phase":"check","percent":42.0,"message":"test hook"})");
                app->post_to_main([hook] { hook->run_phase("after-event", false); });
            }).detach();
        },
        call);
}

}  // namespace quorvane::shell
