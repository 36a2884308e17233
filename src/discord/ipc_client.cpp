#include "discord/ipc_client.hpp"

#include <fmt/format.h>

#include "common/utf8.hpp"
#include "discord/discord_log.hpp"
#include "gravit/ws/uuid.hpp"
#include "json/reader.hpp"

namespace quorvane::discord {

namespace {

struct Handshake {
    std::uint32_t v = 1;
    std::string client_id;
};

struct SetActivityArgs {
    std::uint32_t pid = 0;
    std::optional<Activity> activity;  // null clears
};

struct SetActivityCommand {
    std::string cmd = "SET_ACTIVITY";
    SetActivityArgs args;
    std::string nonce;
};

void put_u32le(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i, v >>= 8) out += static_cast<char>(v & 0xFF);
}

std::uint32_t get_u32le(const char* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

}  // namespace

}  // namespace quorvane::discord

namespace quorvane::json {

template <>
struct RecordTraits<discord::Handshake> {
    static constexpr std::string_view name = "Handshake";
    static constexpr auto fields = std::make_tuple(
        field("v", &discord::Handshake::v), field("client_id", &discord::Handshake::client_id));
};

template <>
struct RecordTraits<discord::SetActivityArgs> {
    using A = discord::SetActivityArgs;
    static constexpr std::string_view name = "SetActivityArgs";
    static constexpr auto fields =
        std::make_tuple(field("pid", &A::pid), field("activity", &A::activity));
};

template <>
struct RecordTraits<discord::SetActivityCommand> {
    using C = discord::SetActivityCommand;
    static constexpr std::string_view name = "SetActivityCommand";
    static constexpr auto fields =
        std::make_tuple(field("cmd", &C::cmd), field("args", &C::args), field("nonce", &C::nonce));
};

}  // namespace quorvane::json

namespace quorvane::discord {

Result<std::unique_ptr<IpcConnection>, std::string> IpcConnection::connect(
    const std::string& client_id, IpcLimits limits) {
    auto pipe = platform::open_discord_pipe();
    if (!pipe) return fail(std::move(pipe).error());
    auto connection = std::make_unique<IpcConnection>(std::move(*pipe), limits);
    QV_TRY_VOID(connection->send(Opcode::Handshake, json::to_json(Handshake{1, client_id})));
    QV_TRY_VOID(connection->receive());
    return connection;
}

Result<void, std::string> IpcConnection::send(Opcode opcode, std::string_view payload) {
    if (!in_step_) return fail(std::string("connection is broken"));
    std::string frame;
    frame.reserve(8 + payload.size());
    put_u32le(frame, static_cast<std::uint32_t>(opcode));
    put_u32le(frame, static_cast<std::uint32_t>(payload.size()));
    frame += payload;
    auto written = pipe_->write_all(frame, limits_.io);
    if (!written) in_step_ = false;
    return written;
}

Result<nlohmann::json, std::string> IpcConnection::receive() {
    if (!in_step_) return fail(std::string("connection is broken"));
    char header[8];
    if (auto read = pipe_->read_exact(header, sizeof header, limits_.io); !read) {
        in_step_ = false;
        return fail(std::move(read).error());
    }
    const std::uint32_t length = get_u32le(header + 4);
    if (length > limits_.max_frame) {
        in_step_ = false;
        return fail(
            fmt::format("frame of {} bytes is over the {}-byte limit", length, limits_.max_frame));
    }
    std::string payload(length, '\0');
    if (auto read = pipe_->read_exact(payload.data(), payload.size(), limits_.io); !read) {
        in_step_ = false;
        return fail(std::move(read).error());
    }
    if (!is_valid_utf8(payload)) return fail(std::string("frame is not UTF-8"));
    auto value = json::parse_value(payload);
    if (!value) return fail("frame is not JSON: " + value.error().text());
    return std::move(*value);
}

static std::string set_activity_command(const std::optional<Activity>& activity,
                                        std::uint32_t pid) {
    SetActivityCommand command;
    command.args.pid = pid;
    command.args.activity = activity;
    command.nonce = gravit::new_uuid_v4().to_string();
    return json::to_json(command);
}

Result<void, std::string> IpcConnection::set_activity(const std::optional<Activity>& activity,
                                                      std::uint32_t pid) {
    QV_TRY_VOID(send(Opcode::Frame, set_activity_command(activity, pid)));
    auto reply = receive();
    if (!reply) {
        discord_log("recv after set: " + reply.error());
        return Ok{};
    }
    auto evt = reply->find("evt");
    if (evt == reply->end() || !evt->is_string() || *evt != "ERROR") return Ok{};
    std::string message = "unknown";
    if (auto data = reply->find("data"); data != reply->end() && data->is_object()) {
        auto text = data->find("message");
        if (text != data->end() && text->is_string()) message = text->get<std::string>();
    }
    return fail("discord ERROR: " + message);
}

Result<void, std::string> IpcConnection::clear_activity(std::uint32_t pid) {
    return send(Opcode::Frame, set_activity_command(std::nullopt, pid));
}

Result<void, std::string> IpcConnection::close() {
    return send(Opcode::Close, "{}");
}

}  // namespace quorvane::discord
