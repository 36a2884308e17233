#include "shell/bridge_protocol.hpp"

#include "json/writer.hpp"

namespace quorvane::shell {

Result<BridgeMessage, std::string> read_bridge_message(std::string_view json_text) {
    const std::string malformed = error_answer("malformed bridge message");
    auto message = lib::parse_command_args(json_text);
    if (!message || !message->is_object()) return fail(malformed);
    const auto kind = message->find("kind");
    if (kind == message->end() || !kind->is_string()) return fail(malformed);
    if (*kind == "invoke") {
        const auto cmd = message->find("cmd");
        if (cmd == message->end() || !cmd->is_string()) return fail(malformed);
        const auto args = message->find("args");
        return BridgeMessage{InvokeMessage{
            cmd->get<std::string>(), args == message->end() ? nlohmann::json::object() : *args}};
    }
    if (*kind == "window") {
        const auto op = message->find("op");
        const std::string name =
            op != message->end() && op->is_string() ? op->get<std::string>() : "";
        if (name != "start_dragging" && name != "minimize" && name != "close") {
            return fail(error_answer("window operation not allowed: " + name));
        }
        return BridgeMessage{WindowMessage{name}};
    }
    return fail(malformed);
}

std::string ok_answer(std::string_view result_json) {
    return "{\"ok\":" + std::string(result_json) + "}";
}

std::string error_answer(std::string_view text) {
    std::string out = "{\"error\":";
    json::append_json_string(out, text);
    return out + "}";
}

std::string answer_of(const lib::CommandReply& reply) {
    return reply.is_ok() ? ok_answer(reply.body) : error_answer(reply.body);
}

}  // namespace quorvane::shell
