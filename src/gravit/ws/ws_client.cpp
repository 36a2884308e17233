#include "gravit/ws/ws_client.hpp"

#include <vector>

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace quorvane::gravit {

namespace asio = runtime::asio;
using runtime::Task;
using Reply = runtime::OneShot<nlohmann::json>;

namespace {

// The connection tag of the current writer, or none when not connected.
Task<std::optional<std::uint64_t>> current_connection(WsClient& client) {
    auto sink = co_await client.sink->lock();
    if (!*sink) co_return std::nullopt;
    co_return (*sink)->connection_id();
}

Task<void> forget_request(PendingSlot& pending, const Uuid& id) {
    std::optional<PendingReply> removed;
    {
        auto table = co_await pending.lock();
        if (auto it = table->find(id); it != table->end()) {
            removed = std::move(it->second);
            table->erase(it);
        }
    }
    // `removed` closes its slot here, outside the lock.
}

// Only JSON text with nothing but white space after the value, nested at most 128 deep.
std::optional<nlohmann::json> parse_reply(std::string_view text) {
    auto value = json::parse_value(text);
    if (!value) return std::nullopt;
    return std::move(*value);
}

}  // namespace

WsClient::WsClient(asio::any_io_executor ex, std::string endpoint, WsLimits l)
    : executor(ex),
      limits(l),
      sink(std::make_shared<SinkSlot>(ex)),
      pending(std::make_shared<PendingSlot>(ex)),
      reader(ex),
      url_(std::move(endpoint)) {}

std::string WsClient::url() const {
    std::lock_guard lock(url_mutex_);
    return url_;
}

std::shared_ptr<WsClient> new_ws_client(asio::any_io_executor executor, std::string endpoint,
                                        WsLimits limits) {
    return std::make_shared<WsClient>(std::move(executor), std::move(endpoint), limits);
}

void ws_set_url(WsClient& client, std::string url) {
    std::lock_guard lock(client.url_mutex_);
    client.url_ = std::move(url);
}

Task<bool> ws_is_connected(WsClient& client) {
    co_return (co_await current_connection(client)).has_value();
}

bool is_auth_error_text(std::string_view message) {
    return message.find("auth.") != std::string_view::npos;
}

Task<LsResult<nlohmann::json>> ws_request(WsClient& client, std::string_view type,
                                          nlohmann::json fields) {
    auto connection = co_await current_connection(client);
    if (!connection) co_return fail(LaunchServerError::not_connected());

    const Uuid id = new_uuid_v4();
    auto [sender, receiver] = Reply::make(client.executor);
    {
        // Registered before the frame leaves, so the reply can never come first.
        std::optional<PendingReply> replaced;
        auto table = co_await client.pending->lock();
        if (auto it = table->find(id); it != table->end()) {
            replaced = std::move(it->second);
            table->erase(it);
        }
        table->emplace(id, PendingReply{std::move(sender), *connection});
    }

    if (!fields.is_object()) fields = nlohmann::json::object();
    fields["type"] = std::string(type);
    fields["requestUUID"] = id.to_string();
    json::Writer writer;
    writer.any(fields);
    std::string text = writer.take();

    std::optional<LaunchServerError> send_error;
    {
        auto sink = co_await client.sink->lock();
        // A connection that ended (or was replaced) since the request was registered cannot
        // carry it: its reader would never answer this slot.
        if (!*sink || (*sink)->connection_id() != *connection) {
            send_error = LaunchServerError::not_connected();
        } else if (auto error = co_await (*sink)->send_text(std::move(text))) {
            sink->reset();
            send_error = LaunchServerError::websocket(std::move(*error));
        }
    }
    if (send_error) {
        co_await forget_request(*client.pending, id);
        co_return fail(std::move(*send_error));
    }

    auto [outcome, reply] = co_await receiver.receive_for(client.limits.reply_limit);
    if (outcome == Reply::Outcome::Closed) co_return fail(LaunchServerError::not_connected());
    if (outcome == Reply::Outcome::Timeout) {
        // A late reply then finds nobody waiting and is dropped.
        co_await forget_request(*client.pending, id);
        co_return fail(LaunchServerError::timeout());
    }

    auto found = reply->find("type");
    if (found != reply->end() && found->is_string() &&
        found->get_ref<const std::string&>() == "error") {
        auto error = reply->find("error");
        std::string message = error != reply->end() && error->is_string()
                                  ? error->get<std::string>()
                                  : std::string("Unknown error");
        if (is_auth_error_text(message))
            co_return fail(LaunchServerError::auth(std::move(message)));
        co_return fail(LaunchServerError::websocket(std::move(message)));
    }
    co_return std::move(*reply);
}

Task<void> ws_close(WsClient& client) {
    {
        auto sink = co_await client.sink->lock();
        if (auto writer = std::exchange(*sink, std::nullopt)) co_await writer->close();
    }
    {
        auto reader = co_await client.reader.lock();
        if (auto handle = std::exchange(*reader, std::nullopt)) handle->abort();
    }
    PendingTable dropped;
    {
        auto table = co_await client.pending->lock();
        dropped.swap(*table);
    }
    // Dropping the slots fails every waiting request at once.
}

Task<void> ws_reader_task(WsReadHalf reader, std::shared_ptr<PendingSlot> pending,
                          std::shared_ptr<SinkSlot> sink) {
    const std::uint64_t connection = reader.connection_id();
    for (;;) {
        WsMessage message = co_await reader.next();
        if (message.kind == WsMessage::Kind::Ended) break;
        if (message.kind != WsMessage::Kind::Text) continue;
        auto reply = parse_reply(message.text);
        if (!reply || !reply->is_object()) continue;
        auto member = reply->find("requestUUID");
        if (member == reply->end() || !member->is_string()) continue;
        auto id = parse_uuid(member->get_ref<const std::string&>());
        if (!id) continue;
        std::optional<PendingReply> waiting;
        {
            auto table = co_await pending->lock();
            auto it = table->find(*id);
            if (it != table->end() && it->second.connection_id == connection) {
                waiting = std::move(it->second);
                table->erase(it);
            }
        }
        // A request that stopped listening simply drops the reply.
        if (waiting) waiting->slot.send(std::move(*reply));
    }

    {
        auto slot = co_await sink->lock();
        if (*slot && (*slot)->connection_id() == connection) slot->reset();
    }
    std::vector<PendingReply> dropped;
    {
        auto table = co_await pending->lock();
        for (auto it = table->begin(); it != table->end();) {
            if (it->second.connection_id == connection) {
                dropped.push_back(std::move(it->second));
                it = table->erase(it);
            } else {
                ++it;
            }
        }
    }
    // Dropping the slots fails this connection's waiting requests at once.
}

Task<void> ws_install(WsClient& client, WsConnection connection, std::string url) {
    auto abort = connection.reader.abort_handle();
    {
        auto sink = co_await client.sink->lock();
        *sink = std::move(connection.writer);
    }
    asio::co_spawn(client.executor,
                   ws_reader_task(std::move(connection.reader), client.pending, client.sink),
                   asio::detached);
    {
        auto reader = co_await client.reader.lock();
        *reader = std::move(abort);
    }
    ws_set_url(client, std::move(url));
}

}  // namespace quorvane::gravit
