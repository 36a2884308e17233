// Headless command runner: calls the launcher's commands by name, without a window, and prints
// what they emit and answer as JSON lines.
//
//   quorvane-invoke COMMAND [ARGS_JSON] [--wait SECONDS]
//   quorvane-invoke --batch [--wait SECONDS]    one "COMMAND [ARGS_JSON]" per line on stdin
//   quorvane-invoke --list                      every command with its arguments
//
// Each emitted event:  {"event":NAME,"payload":JSON}
// Each answer:         {"ok":RESULT}  or  {"error":TEXT}
// A batch runs its commands one after another in one process and one state, the way the window
// does (a restore, then the profile list), with one answer line per command.
// Exit code 0 when every command answered a result, 1 on a command error, 2 on an unknown
// command or unusable arguments (a batch goes on after either). --wait keeps the runner alive
// after the last answer to print later events.
//
// A game started here starts this program as its presence watch, the way the launcher starts
// itself: "--discord-presence" anywhere on the command line selects that mode, as in the
// launcher.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/process_exit.hpp"
#include "common/text.hpp"
#include "discord/presence.hpp"
#include "json/writer.hpp"
#include "lib/command_table.hpp"
#include "lib/dispatch.hpp"
#include "lib/process_modes.hpp"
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
        print_line("{\"event\":" + json_text(lib::event_name(event)) +
                   ",\"payload\":" + payload_json + "}");
    }
    void post_to_main(std::function<void()> fn) override {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(fn));
        }
        wake_.notify_all();
    }
    void open_devtools() override {}
    void exit(int code) override { end_process_now(code); }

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
                if (wake_.wait_until(lock, *deadline) == std::cv_status::timeout && queue_.empty())
                    return;
            } else {
                wake_.wait(lock);
            }
        }
    }

    // Waits on the main thread for the answer of the call in flight and hands it over.
    lib::CommandReply take_reply() {
        pump([this] { return reply_.has_value(); }, std::nullopt);
        lib::CommandReply reply = std::move(*reply_);
        reply_.reset();
        return reply;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::optional<lib::CommandReply> reply_;
};

int usage() {
    std::cerr
        << "usage: quorvane-invoke COMMAND [ARGS_JSON] [--wait SECONDS]\n"
           "       quorvane-invoke --batch [--wait SECONDS]  (COMMAND [ARGS_JSON] lines on stdin)\n"
           "       quorvane-invoke --list\n";
    return 2;
}

void print_error(std::string_view text) {
    print_line("{\"error\":" + json_text(text) + "}");
}

// Runs one command to its answer; the exit code it stands for.
int run_one(HeadlessApp& app, lib::CommandEnv& env, const std::string& command,
            std::string_view args_text) {
    auto args = lib::parse_command_args(args_text);
    if (!args) {
        print_error("unusable arguments: " + args.error());
        return 2;
    }
    lib::CommandCall call{command, std::move(*args),
                          [&app](lib::CommandReply r) { app.answer(std::move(r)); }};
    if (!lib::dispatch_command(env, std::move(call))) {
        print_error(lib::unknown_command_text(command));
        return 2;
    }
    const lib::CommandReply reply = app.take_reply();
    switch (reply.kind) {
        case lib::CommandReply::Kind::Ok:
            print_line("{\"ok\":" + reply.body + "}");
            return 0;
        case lib::CommandReply::Kind::Error:
            print_error(reply.body);
            return 1;
        case lib::CommandReply::Kind::Refused:
            print_error(reply.body);
            return 2;
    }
    return 2;
}

// "COMMAND [ARGS_JSON]" lines until the end of the input; blank lines are skipped.
int run_batch(HeadlessApp& app, lib::CommandEnv& env) {
    int worst = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::string_view text = trim(line);
        if (text.empty()) continue;
        const auto gap = text.find_first_of(" \t");
        const std::string command(text.substr(0, gap));
        std::string_view args = gap == std::string_view::npos ? "" : trim(text.substr(gap));
        if (args.empty()) args = "{}";
        worst = std::max(worst, run_one(app, env, command, args));
    }
    return worst;
}

void print_command_list() {
    for (const auto& entry : lib::command_table()) {
        std::string line = "{\"command\":" + json_text(entry.name) + ",\"run\":" +
                           json_text(entry.mode == lib::RunMode::AtOnce ? "at_once" : "task") +
                           ",\"args\":[";
        for (std::size_t i = 0; i < entry.args.size(); ++i) {
            const auto& arg = entry.args[i];
            if (i > 0) line += ",";
            line += "{\"key\":" + json_text(arg.key) + ",\"type\":" + json_text(arg.type) +
                    ",\"optional\":" + (arg.optional ? "true" : "false") + "}";
        }
        print_line(line + "]}");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (lib::run_presence_watch(std::vector<std::string>(argv, argv + argc))) return 0;
    std::optional<std::string> command;
    std::string args_text = "{}";
    bool have_args = false;
    bool batch = false;
    double wait_seconds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--wait") {
            if (++i >= argc) return usage();
            char* end = nullptr;
            wait_seconds = std::strtod(argv[i], &end);
            if (end == argv[i] || *end != '\0' || wait_seconds < 0) return usage();
        } else if (a == "--list" && argc == 2) {
            print_command_list();
            return 0;
        } else if (a == "--batch" && !command) {
            batch = true;
        } else if (!command && !batch) {
            command = a;
        } else if (command && !have_args) {
            args_text = a;
            have_args = true;
        } else {
            return usage();
        }
    }
    if (!command && !batch) return usage();

    // The application outlives the runtime: dropped tasks still hold replies that reach it.
    HeadlessApp app;
    runtime::Runtime rt;
    const auto data_dir = lib::prepare_data_dir();
    auto presence = discord::create_discord_presence(lib::configured_discord_id(data_dir));
    lib::CommandEnv env{app, lib::build_app_state(rt), std::move(presence), rt};

    const int code = batch ? run_batch(app, env) : run_one(app, env, *command, args_text);
    if (wait_seconds > 0) {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(wait_seconds));
        app.pump([] { return false; }, until);
    }
    rt.stop();
    return code;
}
