/*
 * Runs a test script inside the launcher's web view and reports its results on standard output.
 * The script is loaded at startup and runs as phase "start" when an app page first finishes
 * loading; its success leads to an event from a worker thread and then phase "after-event", while
 * a focus request leads to "after-focus". Between phases the page can send messages to the
 * "quorvane_test" handler, which answers at once or holds the reply until a storm of events ends.
 * WebKit calls belong on the main thread, so worker threads return to it through post_to_main.
 */
#include "page_driver.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "shell/app_origin.hpp"
#include "shell/gtk/shell_app.hpp"

namespace quorvane::test {

namespace {

void print_line(const std::string& line) {
    // The flush matters because stdout is fully buffered when it is a pipe, and a test waiting for
    // this line would not see it in time.
    std::fprintf(stdout, "[test-hook] %s\n", line.c_str());
    std::fflush(stdout);
}

// Travels through WebKit's C callback as a raw pointer; the completion callback takes ownership
// and frees it.
struct PhaseCall {
    PageDriver* driver;
    std::string phase;
    bool then_emit;
};

// A reply to the page, answered later on the main thread in the message's own context.
struct HeldReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    // Both objects are only lent to the signal handler, so a reference is taken on each to keep
    // them alive until a later answer.
    HeldReply(WebKitScriptMessageReply* r, JSCValue* message)
        : reply(webkit_script_message_reply_ref(r)),
          context(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))) {}
    ~HeldReply() {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    }
    // The text must be valid JSON: "true" reaches the page as the boolean, not as a string.
    void answer(const std::string& json_text) {
        JSCValue* value = jsc_value_new_from_json(context, json_text.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
    }
};

// The window's navigation lock is the view's one "decide-policy" handler without user data. GLib
// acts on handlers matched by signal alone only when a closure, function or data is matched too.
void set_navigation_lock(WebKitWebView* view, bool locked) {
    // GLib counts blocks for each handler, so every unlocking needs one matching locking before
    // the handler runs again.
    const auto mask = static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA);
    const guint signal = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
    if (locked) {
        g_signal_handlers_unblock_matched(view, mask, signal, 0, nullptr, nullptr, nullptr);
    } else {
        g_signal_handlers_block_matched(view, mask, signal, 0, nullptr, nullptr, nullptr);
    }
}

// Emits "deploy-progress" from `threads` threads for `seconds`, then answers the count.
void emit_storm(PageDriver* driver, std::shared_ptr<HeldReply> reply, int threads, double seconds) {
    std::thread([driver, reply, threads, seconds] {
        std::atomic<long> emitted{0};
        // Going through a floating-point duration keeps fractions: 0.5 becomes half a second
        // instead of zero.
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(seconds));
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            // The counter is captured by reference, which holds because the workers are joined
            // before it leaves scope.
            workers.emplace_back([driver, t, until, &emitted] {
                for (long i = 0; std::chrono::steady_clock::now() < until; ++i) {
                    // Doubled braces are literal in fmt. Thread 2 on its eighth pass sends
                    // "file":"t2","current":7, so each event of a storm is distinct.
                    driver->app().emit(
                        lib::Event::DeployProgress,
                        fmt::format(R"({{"phase":"storm","file":"t{}","current":{},"total":0,)"
                                    R"("speed_bps":0,"percent":0.0}})",
                                    t, i));
                    emitted.fetch_add(1);
                    // The pause limits a thread to about 250 events a second, or about 1000 for
                    // four threads running one second.
                    std::this_thread::sleep_for(std::chrono::milliseconds(4));
                }
            });
        }
        for (auto& w : workers) w.join();
        const long count = emitted.load();
        // The joins come first, so the count is final when it is sent.
        driver->app().post_to_main(
            [reply, count] { reply->answer(fmt::format(R"({{"emitted":{}}})", count)); });
    }).detach();
}

gboolean on_test_message(WebKitUserContentManager*, JSCValue* value,
                         WebKitScriptMessageReply* reply, gpointer self) {
    auto* driver = static_cast<PageDriver*>(self);
    auto held = std::make_shared<HeldReply>(reply, value);
    char* raw = jsc_value_to_json(value, 0);
    // Parsing without exceptions turns bad input into a discarded value, which is not an object;
    // op is then empty and the page is answered false.
    const auto message = nlohmann::json::parse(raw ? raw : "null", nullptr, false);
    g_free(raw);
    const std::string op = message.is_object() ? message.value("op", "") : "";
    if (op == "emit-storm") {
        emit_storm(driver, held, message.value("threads", 4), message.value("seconds", 1.0));
    } else if (op == "load-foreign") {
        // Past the navigation lock for one load, to see what the bridge does with such a page.
        driver->lock_bypassed = true;
        set_navigation_lock(driver->view(), false);
        // Answered before the load, since the new document replaces the page that is waiting for
        // the reply.
        held->answer("true");
        const std::string html = message.value("html", "");
        const std::string base = message.value("base", "");
        webkit_web_view_load_html(driver->view(), html.c_str(), base.c_str());
    } else if (op == "report") {
        print_line("report " + message.value("value", nlohmann::json()).dump());
        held->answer("true");
    } else {
        held->answer("false");
    }
    // TRUE tells WebKit the reply is taken care of, even when the answer comes later.
    return TRUE;
}

// The window test compares these words literally, as in "acceleration always".
const char* policy_name(WebKitHardwareAccelerationPolicy policy) {
    switch (policy) {
        case WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS:
            return "always";
        case WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER:
            return "never";
        default:
            return "on-demand";
    }
}

}  // namespace

std::unique_ptr<shell::WindowObserver> PageDriver::from_environment(shell::ShellApp& app) {
    const char* path = std::getenv("QUORVANE_TEST_HOOK");
    // Without a readable script there is no observer, and the launcher runs undriven.
    if (path == nullptr || *path == '\0') return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::make_unique<PageDriver>(app, std::move(script));
}

void PageDriver::on_window_created(WebKitWebView* view) {
    view_ = view;
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    print_line(std::string("acceleration ") +
               policy_name(webkit_settings_get_hardware_acceleration_policy(settings)));
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "quorvane_test",
                                                                           nullptr);
    // The detail after "::" must equal the registered handler name, or the messages never arrive
    // here.
    g_signal_connect(content, "script-message-with-reply-received::quorvane_test",
                     G_CALLBACK(on_test_message), this);
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer self) {
                         auto* driver = static_cast<PageDriver*>(self);
                         if (event != WEBKIT_LOAD_FINISHED) return;
                         if (driver->lock_bypassed) {
                             driver->lock_bypassed = false;
                             set_navigation_lock(v, true);
                         }
                         // Limits "start" to the first finished app page: later loads and pages of
                         // another origin do not run it.
                         if (driver->started || !shell::is_app_uri(webkit_web_view_get_uri(v)))
                             return;
                         driver->started = true;
                         driver->run_phase("start", true);
                     }),
                     this);
}

void PageDriver::on_focus_main_window() {
    print_line("focus_main_window");
    // Before "start" the page may not be ready, so the focus request is only printed.
    if (started) run_phase("after-focus", false);
}

void PageDriver::run_phase(const std::string& phase, bool then_emit) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    // WebKit exposes each dictionary entry to the script as a variable, here phase and hookArgs.
    // The script is a function body, so it hands back its result with return.
    g_variant_builder_add(&builder, "{sv}", "phase", g_variant_new_string(phase.c_str()));
    const char* args = std::getenv("QUORVANE_TEST_HOOK_ARGS");
    g_variant_builder_add(&builder, "{sv}", "hookArgs", g_variant_new_string(args ? args : ""));
    auto* call = new PhaseCall{this, phase, then_emit};
    webkit_web_view_call_async_javascript_function(
        view_, script_.c_str(), static_cast<gssize>(script_.size()),
        g_variant_builder_end(&builder), nullptr, shell::app_entry_uri, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<PhaseCall> call(static_cast<PhaseCall*>(data));
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), result, &error);
            if (value == nullptr) {
                print_line(call->phase + " error " + (error ? error->message : "unknown"));
                if (error) g_error_free(error);
                // A phase that fails prints its error and ends the chain, so no "after-event"
                // follows a failed "start".
                return;
            }
            char* json = jsc_value_to_json(value, 0);
            // A result with no JSON form, such as undefined, is printed as null.
            print_line(call->phase + " " + (json ? json : "null"));
            g_free(json);
            g_object_unref(value);
            if (!call->then_emit) return;
            // Events may come from any thread: emit from a worker, then look again.
            PageDriver* driver = call->driver;
            std::thread([driver] {
                driver->app().emit(lib::Event::LauncherUpdateProgress,
                                   R"({"phase":"check","percent":42.0,"message":"test hook"})");
                // Posted after the emit and run with false, so "after-event" starts no further
                // round.
                driver->app().post_to_main([driver] { driver->run_phase("after-event", false); });
            }).detach();
        },
        call);
}

}  // namespace quorvane::test
