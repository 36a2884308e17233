#pragma once
// One TLS WebSocket connection to the LaunchServer, split into a sending and a receiving half.
// All Boost.Beast code lives in ws_connection.cpp; this header keeps it out of every other
// translation unit.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "runtime/runtime.hpp"

namespace quorvane::gravit {

// Messages up to this size are accepted from the server; a larger one ends the connection.
inline constexpr std::size_t ws_message_limit = 64 * 1024 * 1024;

struct WsConnectionState;

// The sending half. Copies share the one connection; dropping every writer does not close it
// (the receiving half keeps it open until the server ends it or the reader is aborted).
class WsWriter {
public:
    explicit WsWriter(std::shared_ptr<WsConnectionState> state) : state_(std::move(state)) {}

    // The tag of the connection, unique for the life of the process.
    std::uint64_t connection_id() const;
    // Sends one text frame. On failure, the WebSocket layer's message.
    runtime::Task<std::optional<std::string>> send_text(std::string text);
    // Starts the closing handshake with a close frame that carries no status code. Returns once
    // the frame is handed to the socket; failures are ignored.
    runtime::Task<void> close();

private:
    std::shared_ptr<WsConnectionState> state_;
};

struct WsMessage {
    enum class Kind {
        Text,   // a text message, in `text`
        Other,  // a binary message (pings and pongs are answered inside the layer)
        Ended,  // the stream ended, a read failed, or the server sent a close frame
    };
    Kind kind = Kind::Ended;
    std::string text;
};

// Stops a reader: the connection's socket is shut so that its pending read ends at once.
class WsAbortHandle {
public:
    explicit WsAbortHandle(std::shared_ptr<WsConnectionState> state) : state_(std::move(state)) {}
    void abort();

private:
    std::shared_ptr<WsConnectionState> state_;
};

// The receiving half.
class WsReadHalf {
public:
    explicit WsReadHalf(std::shared_ptr<WsConnectionState> state) : state_(std::move(state)) {}

    std::uint64_t connection_id() const;
    runtime::Task<WsMessage> next();
    WsAbortHandle abort_handle() const { return WsAbortHandle(state_); }

private:
    std::shared_ptr<WsConnectionState> state_;
};

struct WsConnection {
    WsWriter writer;
    WsReadHalf reader;
};

struct WsConnectError {
    bool timed_out = false;
    std::string message;  // the WebSocket layer's message (empty on a time-out)
};

// Opens "wss://host[:port]/path" within `limit` (name lookup, TCP, TLS and the upgrade). The
// server's certificate must chain to the system's authorities or the extra test CA and match
// the host name; names under "localhost" go to 127.0.0.1 without a resolver.
runtime::Task<Result<WsConnection, WsConnectError>> ws_connect(
    runtime::asio::any_io_executor executor, std::string url,
    std::chrono::steady_clock::duration limit);

}  // namespace quorvane::gravit
