// The Boost.Beast side of the LaunchServer link. Every operation on a connection's stream runs
// on that connection's strand, so the reader, the writer and an abort never race on it.
#include "gravit/ws/ws_connection.hpp"

#include <atomic>

#include <fmt/format.h>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "common/os_error.hpp"
#include "net/curl_setup.hpp"
#include "net/trust.hpp"
#include "net/trust_store.hpp"
#include "net/url.hpp"
#include "platform/name_lookup.hpp"

namespace quorvane::gravit {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using runtime::Task;

struct WsConnectionState {
    WsConnectionState(asio::strand<asio::any_io_executor> s, std::uint64_t connection_id)
        : strand(std::move(s)),
          tls(ssl::context::tls_client),
          ws(strand, tls),
          resolver(strand),
          id(connection_id) {}

    asio::strand<asio::any_io_executor> strand;
    ssl::context tls;  // before `ws`, which keeps a reference to it
    websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws;
    tcp::resolver resolver;
    std::uint64_t id;
};

namespace {

std::atomic<std::uint64_t> next_connection_id{1};

struct Target {
    std::string host;         // without IPv6 brackets
    std::string host_header;  // as the Host header wants it, with the port when one was given
    std::uint16_t port = 443;
    std::string path;  // path and query
};

Result<Target, std::string> parse_target(const std::string& url) {
    auto parts = net::parse_url(url);
    if (!parts) return fail(fmt::format("URL error: {}", parts.error()));
    const auto& scheme = parts->scheme;
    // The link carries passwords and session tokens, so it never runs without TLS.
    if (scheme != "wss") return fail(fmt::format("URL scheme not supported: {}", scheme));
    Target target;
    auto host = parts->host;
    if (host.empty()) return fail(std::string("URL error: no host"));
    target.host_header = host;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    target.host = host;
    if (const auto& port = parts->port) {
        int value = std::atoi(port->c_str());
        if (value <= 0 || value > 65535) return fail(std::string("URL error: bad port"));
        target.port = static_cast<std::uint16_t>(value);
        target.host_header += ":" + *port;
    }
    target.path = parts->path;
    if (parts->query) target.path += "?" + *parts->query;
    return target;
}

// The link's text for a failure below the WebSocket protocol: an operating-system error ends
// with " (os error N)" like the launcher's other such texts, a failed name lookup carries the
// resolver's own text, TLS keeps the library's.
std::string layer_error_text(const beast::error_code& ec) {
    const auto& category = ec.category();
    if (category == boost::system::system_category() ||
        category == boost::system::generic_category()) {
        return os_error_text(ec.value());
    }
    using platform::LookupFailure;
    if (category == asio::error::get_netdb_category()) {
        switch (ec.value()) {
            case asio::error::host_not_found:
                return platform::lookup_failure_text(LookupFailure::NotFound);
            case asio::error::host_not_found_try_again:
                return platform::lookup_failure_text(LookupFailure::TryAgain);
            case asio::error::no_data:
                return platform::lookup_failure_text(LookupFailure::NoAddress);
            case asio::error::no_recovery:
                return platform::lookup_failure_text(LookupFailure::Failed);
            default:
                break;
        }
    }
    if (category == asio::error::get_addrinfo_category() &&
        ec.value() == asio::error::service_not_found) {
        return platform::lookup_failure_text(LookupFailure::ServiceNotFound);
    }
    return ec.message();
}

void shut(WsConnectionState& state) {
    state.resolver.cancel();
    beast::get_lowest_layer(state.ws).close();
}

// Runs on the connection's strand. A timer shuts the socket when `limit` passes, whatever step
// is under way, and the step's failure is then reported as the time-out.
// Empty on success. (A plain optional: values crossing co_spawn must be default-constructible.)
Task<std::optional<WsConnectError>> open_on_strand(std::shared_ptr<WsConnectionState> state,
                                                   Target target,
                                                   std::chrono::steady_clock::duration limit) {
    auto timed_out = std::make_shared<bool>(false);
    asio::steady_timer timer(state->strand, limit);
    timer.async_wait([state, timed_out](const boost::system::error_code& ec) {
        if (ec) return;
        *timed_out = true;
        shut(*state);
    });
    auto failure = [&](const beast::error_code& ec) {
        if (*timed_out) return WsConnectError{true, {}};
        return WsConnectError{false, layer_error_text(ec)};
    };
    beast::error_code ec;
    auto& ws = state->ws;

    // The process's one trust store: the system's authorities are not parsed again.
    auto extra = net::load_extra_authorities();
    if (!extra) co_return WsConnectError{false, fmt::format("extra CA file: {}", extra.error())};
    if (!net::use_shared_trust_store(state->tls.native_handle(), **extra)) {
        co_return WsConnectError{false, "cannot load the system's certificate authorities"};
    }

    auto& tcp_layer = beast::get_lowest_layer(ws);
    boost::system::error_code addr_ec;
    auto address = asio::ip::make_address(target.host, addr_ec);
    bool is_address = !addr_ec;
    const bool literal = is_address;
    if (!is_address && net::is_loopback_name(target.host)) {
        address = asio::ip::address_v4::loopback();
        is_address = true;
    }
    if (is_address) {
        const tcp::endpoint endpoint(address, target.port);
        co_await tcp_layer.async_connect(endpoint, asio::redirect_error(asio::use_awaitable, ec));
    } else {
        const std::string service = std::to_string(target.port);
        auto endpoints = co_await state->resolver.async_resolve(
            target.host, service, asio::redirect_error(asio::use_awaitable, ec));
        if (ec || *timed_out) co_return failure(ec);
        co_await tcp_layer.async_connect(endpoints, asio::redirect_error(asio::use_awaitable, ec));
    }
    if (ec || *timed_out) co_return failure(ec);
    tcp_layer.socket().set_option(tcp::no_delay(true), ec);

    auto& tls_layer = ws.next_layer();
    // Host names go out as SNI; an address literal is matched against the certificate's IP SANs.
    if (!literal) {
        if (!SSL_set_tlsext_host_name(tls_layer.native_handle(), target.host.c_str())) {
            co_return WsConnectError{false, "cannot set the TLS server name"};
        }
    }
    tls_layer.set_verify_mode(ssl::verify_peer);
    tls_layer.set_verify_callback(ssl::host_name_verification(target.host));
    co_await tls_layer.async_handshake(ssl::stream_base::client,
                                       asio::redirect_error(asio::use_awaitable, ec));
    if (ec || *timed_out) co_return failure(ec);

    ws.read_message_max(ws_message_limit);
    ws.auto_fragment(false);
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = limit;
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws.set_option(timeouts);
    // No request headers beyond what the upgrade itself needs.
    ws.set_option(websocket::stream_base::decorator(
        [](websocket::request_type& request) { request.erase(beast::http::field::user_agent); }));
    co_await ws.async_handshake(target.host_header, target.path,
                                asio::redirect_error(asio::use_awaitable, ec));
    if (ec || *timed_out) co_return failure(ec);
    timer.cancel();
    co_return std::nullopt;
}

// The operations below are coroutine functions, not capturing lambdas: values reach the
// coroutine frame as parameters (GCC 12 destroys a lambda's captures twice when the lambda itself
// is handed to co_spawn).
Task<std::optional<std::string>> write_on_strand(std::shared_ptr<WsConnectionState> state,
                                                 std::string text) {
    beast::error_code ec;
    state->ws.text(true);
    co_await state->ws.async_write(asio::buffer(text),
                                   asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return layer_error_text(ec);
    co_return std::nullopt;
}

Task<void> close_on_strand(std::shared_ptr<WsConnectionState> state) {
    // The close frame is written as the operation starts; its completion (the server's
    // answering frame) is not waited for.
    state->ws.async_close(websocket::close_reason{}, [state](const beast::error_code&) {});
    co_return;
}

Task<WsMessage> read_on_strand(std::shared_ptr<WsConnectionState> state) {
    beast::flat_buffer buffer;
    beast::error_code ec;
    co_await state->ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return WsMessage{WsMessage::Kind::Ended, {}};
    if (!state->ws.got_text()) co_return WsMessage{WsMessage::Kind::Other, {}};
    co_return WsMessage{WsMessage::Kind::Text, beast::buffers_to_string(buffer.data())};
}

}  // namespace

std::uint64_t WsWriter::connection_id() const {
    return state_->id;
}

// The operations hand their coroutine to the strand as named locals: no temporary with a
// destructor lives across a suspension (GCC 12 destroys such temporaries wrongly).
Task<std::optional<std::string>> WsWriter::send_text(std::string text) {
    auto write = write_on_strand(state_, std::move(text));
    co_return co_await asio::co_spawn(state_->strand, std::move(write), asio::use_awaitable);
}

Task<void> WsWriter::close() {
    auto close = close_on_strand(state_);
    co_await asio::co_spawn(state_->strand, std::move(close), asio::use_awaitable);
}

void WsAbortHandle::abort() {
    auto state = state_;
    asio::post(state->strand, [state] { shut(*state); });
}

std::uint64_t WsReadHalf::connection_id() const {
    return state_->id;
}

Task<WsMessage> WsReadHalf::next() {
    auto read = read_on_strand(state_);
    co_return co_await asio::co_spawn(state_->strand, std::move(read), asio::use_awaitable);
}

Task<Result<WsConnection, WsConnectError>> ws_connect(asio::any_io_executor executor,
                                                      std::string url,
                                                      std::chrono::steady_clock::duration limit) {
    auto target = parse_target(url);
    if (!target) co_return fail(WsConnectError{false, std::move(target).error()});
    auto state = std::make_shared<WsConnectionState>(asio::make_strand(executor),
                                                     next_connection_id.fetch_add(1));
    auto open = open_on_strand(state, std::move(*target), limit);
    auto opened = co_await asio::co_spawn(state->strand, std::move(open), asio::use_awaitable);
    if (opened) co_return fail(std::move(*opened));
    co_return WsConnection{WsWriter(state), WsReadHalf(state)};
}

}  // namespace quorvane::gravit
