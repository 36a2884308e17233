#pragma once
// One call of a page command and its single answer.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "discord/presence.hpp"
#include "lib/app_handle.hpp"
#include "lib/app_state.hpp"
#include "runtime/runtime.hpp"

namespace quorvane::lib {

struct CommandReply {
    enum class Kind {
        Ok,       // `body` is the result as compact JSON ("null" for none)
        Error,    // `body` is the command's error text
        Refused,  // `body` is the bridge's text for an argument it could not take
    };
    Kind kind = Kind::Ok;
    std::string body;

    static CommandReply ok(std::string json) { return {Kind::Ok, std::move(json)}; }
    static CommandReply error(std::string text) { return {Kind::Error, std::move(text)}; }
    static CommandReply refused(std::string text) { return {Kind::Refused, std::move(text)}; }
    bool is_ok() const { return kind == Kind::Ok; }
};

// Answers the call once, from any thread.
using ReplySlot = std::function<void(CommandReply)>;

// Everything a command may have injected. Lives as long as the process.
struct CommandEnv {
    AppHandle& app;
    std::shared_ptr<AppState> state;
    std::shared_ptr<discord::DiscordPresence> presence;
    runtime::Runtime& runtime;
};

struct CommandCall {
    std::string name;
    nlohmann::json args;  // in practice an object of camelCase keys
    ReplySlot reply;
};

// Parses the page's argument text as one JSON value (strict JSON, only white space after it).
// The commands take their arguments from that value, so a key given twice holds the last of its
// values; the page's own objects never repeat a key.
Result<nlohmann::json, std::string> parse_command_args(std::string_view text);

}  // namespace quorvane::lib
