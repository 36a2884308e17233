#pragma once
// What the page sends over the bridge and what it gets back, apart from how a window carries it:
// a message is {"kind":"invoke","cmd":NAME,"args":{...}} or {"kind":"window","op":OP}; each is
// answered with one text, {"ok":RESULT} or {"error":TEXT}.
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "lib/command_call.hpp"

namespace quorvane::shell {

struct InvokeMessage {
    std::string command;
    nlohmann::json args;
};

struct WindowMessage {
    std::string op;  // "start_dragging", "minimize" or "close"
};

using BridgeMessage = std::variant<InvokeMessage, WindowMessage>;

// The message in the page's JSON text, or the answer for one that is not usable.
Result<BridgeMessage, std::string> read_bridge_message(std::string_view json_text);

std::string ok_answer(std::string_view result_json);
std::string error_answer(std::string_view text);
std::string answer_of(const lib::CommandReply& reply);

}  // namespace quorvane::shell
