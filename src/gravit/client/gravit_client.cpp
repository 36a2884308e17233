#include "gravit/client/gravit_client.hpp"

#include <fmt/format.h>

#include "gravit/client/handshake.hpp"
#include "gravit/gravit_log.hpp"

namespace quorvane::gravit {

using runtime::Task;

GravitClient build_gravit_client(const config::LauncherConfig& config,
                                 runtime::asio::any_io_executor executor,
                                 platform::CredentialStore& credentials, LinkTimings timings) {
    GravitClient client;
    client.credentials = &credentials;
    client.http_url = config.gravit_http_url;
    client.ws_urls = config::ws_url_candidates(config.gravit_ws_url);
    client.secure_token = config.gravit_secure_token;
    client.ws =
        new_ws_client(std::move(executor), config.gravit_ws_url, WsLimits{timings.reply_limit});
    client.timings = timings;
    return client;
}

void apply_gravit_config(GravitClient& client, const config::LauncherConfig& config) {
    client.http_url = config.gravit_http_url;
    client.secure_token = config.gravit_secure_token;
    client.ws_urls = config::ws_url_candidates(config.gravit_ws_url);
    ws_set_url(*client.ws, config.gravit_ws_url);
}

namespace {

// One pass over the endpoints; only the last endpoint's error survives.
Task<Result<std::pair<WsConnection, std::string>, LaunchServerError>> connect_any(
    GravitClient& client) {
    LaunchServerError last = LaunchServerError::not_connected();
    for (const auto& url : client.ws_urls) {
        // Arguments as named locals: no temporary with a destructor spans the suspension.
        runtime::asio::any_io_executor executor = client.ws->executor;
        std::string candidate = url;
        auto opened = co_await ws_connect(std::move(executor), std::move(candidate),
                                          client.timings.connect_limit);
        if (opened) co_return std::pair{std::move(*opened), url};
        last =
            opened.error().timed_out
                ? LaunchServerError::websocket(fmt::format("{}: connect timeout", url))
                : LaunchServerError::websocket(fmt::format("{}: {}", url, opened.error().message));
    }
    co_return fail(std::move(last));
}

}  // namespace

Task<LsResult<void>> ensure_connected(GravitClient& client) {
    WsClient& ws = *client.ws;
    if (co_await ws_is_connected(ws)) {
        nlohmann::json no_fields = nlohmann::json::object();
        auto probe = co_await ws_request(ws, "getAvailabilityAuth", std::move(no_fields));
        if (probe) co_return Ok{};
        gravit_log("stale WebSocket — reconnecting");
        co_await ws_close(ws);
    }

    const auto& pauses = client.timings.attempt_pauses;
    std::string errors;
    auto record = [&errors](std::string entry) {
        if (!errors.empty()) errors += " | ";
        errors += entry;
    };
    for (std::size_t attempt = 1; attempt <= pauses.size(); ++attempt) {
        if (attempt > 1) co_await runtime::sleep_for(pauses[attempt - 1]);
        // Every connect starts from a closed channel: a reader left from a connection whose
        // send failed is aborted and the waiting requests are failed.
        co_await ws_close(ws);
        auto connected = co_await connect_any(client);
        if (!connected) {
            record(
                fmt::format("attempt {}: connect failed: {}", attempt, connected.error().text()));
            continue;
        }
        co_await ws_install(ws, std::move(connected->first), std::move(connected->second));
        auto accepted = co_await launcher_handshake(client);
        if (accepted) co_return Ok{};
        record(fmt::format("attempt {}: handshake rejected: {}", attempt, accepted.error().text()));
        co_await ws_close(ws);
    }
    gravit_log(fmt::format("ensure_connected exhausted retries: {}", errors));
    co_return fail(LaunchServerError::websocket(
        fmt::format("Launcher handshake failed after {} attempts: {}", pauses.size(), errors)));
}

std::string launchserver_url(std::string_view http_base) {
    while (!http_base.empty() && http_base.back() == '/') http_base.remove_suffix(1);
    constexpr std::string_view suffix = "/launchserver";
    if (http_base.ends_with(suffix)) return std::string(http_base);
    return fmt::format("{}{}", http_base, suffix);
}

}  // namespace quorvane::gravit
