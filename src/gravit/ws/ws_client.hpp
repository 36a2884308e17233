#pragma once
// The request channel to the LaunchServer: one WebSocket connection carrying JSON requests,
// each tagged with a fresh "requestUUID" that the server echoes in its reply. A reader task
// beside the connection hands every reply to the request waiting for it.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "shared/launch_server_error.hpp"
#include "gravit/ws/uuid.hpp"
#include "gravit/ws/ws_connection.hpp"
#include "runtime/sync.hpp"

namespace quorvane::gravit {

struct WsLimits {
    // How long a request waits for its reply once sent. Tests shorten it.
    std::chrono::steady_clock::duration reply_limit = std::chrono::seconds(30);
};

// A waiting request's reply slot, tagged with the connection it was sent on: a reader only
// ever answers or fails the requests of its own connection, never those of a newer one.
struct PendingReply {
    runtime::OneShot<nlohmann::json>::Sender slot;
    std::uint64_t connection_id = 0;
};

using PendingTable = std::unordered_map<Uuid, PendingReply, UuidHash>;
using SinkSlot = runtime::AsyncMutex<std::optional<WsWriter>>;
using PendingSlot = runtime::AsyncMutex<PendingTable>;

struct WsClient {
    WsClient(runtime::asio::any_io_executor executor, std::string endpoint, WsLimits limits);

    runtime::asio::any_io_executor executor;
    WsLimits limits;
    // The sending half of the current connection; empty means not connected.
    std::shared_ptr<SinkSlot> sink;
    // Requests waiting for a reply, by request UUID.
    std::shared_ptr<PendingSlot> pending;
    // Stops the reader task of the current connection.
    runtime::AsyncMutex<std::optional<WsAbortHandle>> reader;

    // The configured endpoint, or the one that answered the last successful connect.
    std::string url() const;

private:
    friend void ws_set_url(WsClient& client, std::string url);
    mutable std::mutex url_mutex_;
    std::string url_;
};

std::shared_ptr<WsClient> new_ws_client(runtime::asio::any_io_executor executor,
                                        std::string endpoint, WsLimits limits = {});
void ws_set_url(WsClient& client, std::string url);
runtime::Task<bool> ws_is_connected(WsClient& client);

// Sends {fields..., "type", "requestUUID"} and waits for the reply with the same UUID. An error
// reply becomes `Auth` (its message holds "auth.") or `WebSocket`; any other reply is returned
// whole. Never connects by itself.
runtime::Task<LsResult<nlohmann::json>> ws_request(WsClient& client, std::string_view type,
                                                   nlohmann::json fields);

// Closes and forgets the current connection; every waiting request fails with NotConnected.
runtime::Task<void> ws_close(WsClient& client);

// Routes the replies of one connection until it ends, then empties `sink` and fails the
// waiting requests, both only where they still belong to this connection.
runtime::Task<void> ws_reader_task(WsReadHalf reader, std::shared_ptr<PendingSlot> pending,
                                   std::shared_ptr<SinkSlot> sink);

// Makes a freshly opened connection the current one: its writer goes into `sink`, its reader
// task starts, and the endpoint text becomes `url`. A reader left from an earlier connection
// is not aborted; it drains on its own.
runtime::Task<void> ws_install(WsClient& client, WsConnection connection, std::string url);

// True when the server's error message holds "auth." (case-sensitive).
bool is_auth_error_text(std::string_view message);

}  // namespace quorvane::gravit
