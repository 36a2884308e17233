// Plain TCP on Asio. The exchange runs on its own strand, so a deadline timer and the socket
// operation it races never touch the socket from two threads at once.
#include "gravit/mc_ping/ping_client.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>

#include "net/trust.hpp"

namespace quorvane::gravit {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using runtime::Task;

namespace {

constexpr auto as_tuple = asio::as_tuple(asio::use_awaitable);

// True when `op` completed before the timer; its own error is the caller's to look at.
template <class Op>
Task<std::optional<typename Op::value_type>> before_deadline(Op op, Clock::time_point deadline) {
    asio::steady_timer timer(co_await asio::this_coro::executor, deadline);
    auto wait = timer.async_wait(as_tuple);
    auto race = std::move(op) || std::move(wait);
    auto outcome = co_await std::move(race);
    if (outcome.index() != 0) co_return std::nullopt;
    co_return std::get<0>(std::move(outcome));
}

Task<bool> connect_to(tcp::socket& socket, const std::string& host, std::uint16_t port,
                      Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    boost::system::error_code parse_error;
    auto address = asio::ip::make_address(host, parse_error);
    if (parse_error && net::is_loopback_name(host)) {
        address = asio::ip::address_v4::loopback();
        parse_error = {};
    }
    if (!parse_error) {
        auto connect = socket.async_connect(tcp::endpoint(address, port), as_tuple);
        auto bounded = before_deadline(std::move(connect), deadline);
        auto done = co_await std::move(bounded);
        co_return done && !std::get<0>(*done);
    }
    tcp::resolver resolver(co_await asio::this_coro::executor);
    auto resolve = resolver.async_resolve(host, std::to_string(port), as_tuple);
    auto bounded_resolve = before_deadline(std::move(resolve), deadline);
    auto resolved = co_await std::move(bounded_resolve);
    if (!resolved || std::get<0>(*resolved)) co_return false;
    auto endpoints = std::get<1>(std::move(*resolved));
    auto connect = asio::async_connect(socket, endpoints, as_tuple);
    auto bounded_connect = before_deadline(std::move(connect), deadline);
    auto done = co_await std::move(bounded_connect);
    co_return done && !std::get<0>(*done);
}

Task<bool> read_exact(tcp::socket& socket, char* data, std::size_t size, Clock::duration limit) {
    auto read = asio::async_read(socket, asio::buffer(data, size), as_tuple);
    auto bounded = before_deadline(std::move(read), Clock::now() + limit);
    auto done = co_await std::move(bounded);
    co_return done && !std::get<0>(*done) && std::get<1>(*done) == size;
}

// `bytes` must stay alive until the write is done.
Task<bool> write_all(tcp::socket& socket, const std::string& bytes) {
    auto [ec, written] = co_await asio::async_write(socket, asio::buffer(bytes), as_tuple);
    co_return !ec && written == bytes.size();
}

// One packet without its length prefix: the length read a byte at a time, each byte with its
// own time limit, then the body with one limit. The buffer is sized only after the length has
// passed the cap.
Task<std::optional<std::string>> read_ping_packet(tcp::socket& socket, Clock::duration limit) {
    std::string length_bytes;
    for (;;) {
        char byte = 0;
        if (!co_await read_exact(socket, &byte, 1, limit)) co_return std::nullopt;
        length_bytes += byte;
        if ((static_cast<unsigned char>(byte) & 0x80) == 0) break;
        if (length_bytes.size() == 5) co_return std::nullopt;
    }
    const auto length = read_varint(length_bytes);
    if (!length || length->value == 0 || length->value > max_ping_packet) co_return std::nullopt;
    std::string body(static_cast<std::size_t>(length->value), '\0');
    if (!co_await read_exact(socket, body.data(), body.size(), limit)) co_return std::nullopt;
    co_return body;
}

std::uint64_t ping_payload() {
    return static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());
}

std::string eight_bytes(std::uint64_t v) {
    std::string out(8, '\0');
    for (int i = 7; i >= 0; --i, v >>= 8) out[static_cast<std::size_t>(i)] = static_cast<char>(v);
    return out;
}

Task<PingOutcome> ping_on_strand(std::string host, std::uint16_t port, PingLimits limits) {
    PingOutcome out;
    tcp::socket socket(co_await asio::this_coro::executor);
    if (!co_await connect_to(socket, host, port, limits.connect)) co_return out;
    auto hello = build_handshake_packet(host, port) + frame_packet(0, {});
    if (!co_await write_all(socket, hello)) co_return out;

    auto status = co_await read_ping_packet(socket, limits.read);
    if (!status) co_return out;
    out.game_online = true;
    out.report = parse_status_response(*status);

    auto ping = frame_packet(1, eight_bytes(ping_payload()));
    const auto sent = Clock::now();
    if (!co_await write_all(socket, ping)) co_return out;
    auto pong = co_await read_ping_packet(socket, limits.read);
    if (pong) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
        const auto cap = static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max());
        out.ping_ms = static_cast<std::uint32_t>(std::clamp<std::int64_t>(ms.count(), 0, cap));
    }
    boost::system::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    co_return out;
}

}  // namespace

Task<PingOutcome> ping_game_server(std::string host, std::uint16_t port, PingLimits limits) {
    auto strand = asio::make_strand(co_await asio::this_coro::executor);
    auto exchange = ping_on_strand(std::move(host), port, limits);
    co_return co_await asio::co_spawn(strand, std::move(exchange), asio::use_awaitable);
}

}  // namespace quorvane::gravit
