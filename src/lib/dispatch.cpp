#include "lib/dispatch.hpp"

#include <exception>

#include <fmt/format.h>

#include "json/reader.hpp"
#include "lib/command_table.hpp"

namespace quorvane::lib {

namespace {

// A body that throws is answered like one that fails, never left to unwind into the caller: on
// the main thread that would be a GTK signal handler.
CommandReply thrown_reply() {
    try {
        throw;
    } catch (const std::exception& e) {
        return CommandReply::error(e.what());
    } catch (...) {
        return CommandReply::error("the command failed unexpectedly");
    }
}

runtime::Task<void> run_and_reply(CommandEnv& env, const CommandEntry& entry, CommandCall call) {
    std::optional<CommandReply> reply;
    try {
        reply = co_await entry.task(env, std::move(call.args));
    } catch (...) {
        reply = thrown_reply();
    }
    call.reply(std::move(*reply));
}

}  // namespace

std::string unknown_command_text(std::string_view name) {
    return fmt::format("command {} not found", name);
}

Result<nlohmann::json, std::string> parse_command_args(std::string_view text) {
    auto value = json::parse_value(text);
    if (!value) return fail(value.error().text());
    return std::move(*value);
}

bool dispatch_command(CommandEnv& env, CommandCall call) {
    const CommandEntry* entry = find_command(call.name);
    if (entry == nullptr) return false;
    dispatch_entry(env, *entry, std::move(call));
    return true;
}

void dispatch_entry(CommandEnv& env, const CommandEntry& entry, CommandCall call) {
    if (entry.mode == RunMode::AtOnce) {
        std::optional<CommandReply> reply;
        try {
            reply = entry.at_once(env, call.args);
        } catch (...) {
            reply = thrown_reply();
        }
        call.reply(std::move(*reply));
        return;
    }
    env.runtime.spawn(run_and_reply(env, entry, std::move(call)));
}

}  // namespace quorvane::lib
