#pragma once
// The page's 58 commands: name, how each runs, and its typed entry point.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_args.hpp"
#include "lib/command_call.hpp"

namespace quorvane::lib {

enum class RunMode {
    AtOnce,  // decoded, run and answered inside the dispatcher, on the calling (main) thread
    Task,    // a task on the asynchronous runtime decodes, runs and answers
};

struct CommandEntry {
    std::string_view name;
    RunMode mode;
    std::function<CommandReply(CommandEnv&, const nlohmann::json&)> at_once;
    std::function<runtime::Task<CommandReply>(CommandEnv&, nlohmann::json)> task;
    std::vector<params::ArgInfo> args;  // the JSON arguments, for the command list
};

// The whole table, in a fixed order; built once.
std::span<const CommandEntry> command_table();
// Exact, case-sensitive match of the whole name.
const CommandEntry* find_command(std::string_view name);

namespace build_entry {

template <class F, class... P>
CommandEntry at_once(std::string_view name, F body, P... ps) {
    return {name,
            RunMode::AtOnce,
            [=](CommandEnv& env, const nlohmann::json& args) -> CommandReply {
                auto taken = params::take_all(env, args, name, ps...);
                if (!taken) return CommandReply::refused(std::move(taken).error());
                return params::to_reply(std::apply(body, std::move(*taken)));
            },
            {},
            params::arg_infos(ps...)};
}

template <class F, class... P>
runtime::Task<CommandReply> run_task(CommandEnv& env, nlohmann::json args, std::string_view name,
                                     F body, P... ps) {
    auto taken = params::take_all(env, args, name, ps...);
    if (!taken) co_return CommandReply::refused(std::move(taken).error());
    auto result = co_await std::apply(body, std::move(*taken));
    co_return params::to_reply(std::move(result));
}

// `body` is a coroutine answering a value or a Result with a text error.
template <class F, class... P>
CommandEntry task(std::string_view name, F body, P... ps) {
    return {name,
            RunMode::Task,
            {},
            [=](CommandEnv& env, nlohmann::json args) {
                return run_task(env, std::move(args), name, body, ps...);
            },
            params::arg_infos(ps...)};
}

}  // namespace build_entry

// Groups of the table, one per area.
void add_settings_commands(std::vector<CommandEntry>& table);
void add_shell_commands(std::vector<CommandEntry>& table);
void add_game_commands(std::vector<CommandEntry>& table);
void add_session_commands(std::vector<CommandEntry>& table);
void add_update_commands(std::vector<CommandEntry>& table);
void add_site_commands(std::vector<CommandEntry>& table);

}  // namespace quorvane::lib
