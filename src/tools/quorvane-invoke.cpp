// Headless command runner: calls one of the launcher's commands by name, without a window, and
// prints what it emits and answers as JSON lines.
//
//   quorvane-invoke COMMAND [ARGS_JSON] [--wait SECONDS]
//
// Each emitted event:  {"event":NAME,"payload":JSON}
// Then the answer:      {"ok":RESULT}  or  {"error":TEXT}
// Exit code 0 on ok, 1 on a command error, 2 on an unknown command or unusable arguments.
// --wait keeps the runner alive after the answer to print later events.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>

#include "discord/presence.hpp"
#include "json/writer.hpp"
#include "lib/dispatch.hpp"
#include "lib/startup.hpp"

namespace {

using namespace quorvane;

std::mutex out_mutex;

void print_line(const std::string& line) {
    std::lock_guard lock(out_mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string json_text(std::string_view text) {
    std::string out;
    json::append_json_string(out, text);
    return out;
}

// The runner's main thread stands in for the window's event loop.
class HeadlessApp final : public lib::AppHandle {
public:
    void emit(lib::Event event, std::string payload_json) override {
        print_line("{\"event\":" + json_text(lib::event_name(event)) + ",\"payload\":" + payload_json +
                   "}");
    }
    void post_to_main(std::function<void()> fn) override {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(fn));
        }
        wake_.notify_all();
    }
    void open_devtools() override {}
    void exit(int code) override {
        std::fflush(nullptr);
        std::_Exit(code);
    }

    void answer(lib::CommandReply reply) {
        post_to_main([this, reply = std::move(reply)]() mutable { reply_ = std::move(reply); });
    }

    // Runs posted work until `done` holds or the deadline passes.
    template <class Done>
    void pump(Done done, std::optional<std::chrono::steady_clock::time_point> deadline) {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (!queue_.empty()) {
                auto fn = std::move(queue_.front());
                queue_.pop_front();
                lock.unlock();
                fn();
                lock.lock();
            }
            if (done()) return;
            if (deadline) {
                if (wake_.wait_until(lock, *deadline) == std::cv_status::timeout && queue_.empty()) return;
            } else {
                wake_.wait(lock);
            }
        }
    }

    const std::optional<lib::CommandReply>& reply() const { return reply_; }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::optional<lib::CommandReply> reply_;
};

int usage() {
    std::cerr << "usage: quorvane-invoke COMMAND [ARGS_JSON] [--wait SECONDS]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> command;
    std::string args_text = "{}";
    bool have_args = false;
    double wait_seconds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--wait") {
            if (++i >= argc) return usage();
            char* end = nullptr;
            wait_seconds = std::strtod(argv[i], &end);
            if (end == argv[i] || *end != '\0' || wait_seconds < 0) return usage();
        } else if (!command) {
            command = a;
        } else if (!have_args) {
            args_text = a;
            have_args = true;
        } else {
            return usage();
        }
    }
    if (!command) return usage();

    auto args = lib::parse_command_args(args_text);
    if (!args) {
        print_line("{\"error\":" + json_text("unusable arguments: " + args.error()) + "}");
        return 2;
    }

    // The application outlives the runtime: dropped tasks still hold replies that reach it.
    HeadlessApp app;
    runtime::Runtime rt;
    const auto data_dir = lib::prepare_data_dir();
    auto presence = discord::create_discord_presence(lib::configured_discord_id(data_dir));
    lib::CommandEnv env{app, lib::build_app_state(rt), std::move(presence), rt};

    lib::CommandCall call{*command, std::move(*args),
                          [&app](lib::CommandReply r) { app.answer(std::move(r)); }};
    if (!lib::dispatch_command(env, std::move(call))) {
        print_line("{\"error\":" + json_text(lib::unknown_command_text(*command)) + "}");
        rt.stop();
        return 2;
    }
    app.pump([&] { return app.reply().has_value(); }, std::nullopt);
    const lib::CommandReply& reply = *app.reply();
    int code = 0;
    switch (reply.kind) {
        case lib::CommandReply::Kind::Ok: print_line("{\"ok\":" + reply.body + "}"); break;
        case lib::CommandReply::Kind::Error:
            print_line("{\"error\":" + json_text(reply.body) + "}");
            code = 1;
            break;
        case lib::CommandReply::Kind::Refused:
            print_line("{\"error\":" + json_text(reply.body) + "}");
            code = 2;
            break;
    }
    if (wait_seconds > 0) {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(wait_seconds));
        app.pump([] { return false; }, until);
    }
    rt.stop();
    return code;
}
