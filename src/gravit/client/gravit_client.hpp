#pragma once
// The launcher's state for the LaunchServer (endpoints, web base, handshake token, session and
// the one request channel) and the step that leaves a live, accepted connection.
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/launcher_config.hpp"
#include "gravit/profile/client_profile.hpp"
#include "gravit/ws/ws_client.hpp"
#include "runtime/runtime.hpp"
#include "shared/launch_server_error.hpp"
#include "shared/token_renewal.hpp"
#include "shared/user_session.hpp"

namespace quorvane::platform {
class CredentialStore;
}

namespace quorvane::gravit {

// Time limits of the link. The defaults are the production values; only tests pass others.
struct LinkTimings {
    // Wait for one reply after its request was sent.
    std::chrono::steady_clock::duration reply_limit = std::chrono::seconds(30);
    // One entry per connect attempt: the pause before it (the first attempt never pauses).
    std::array<std::chrono::milliseconds, 3> attempt_pauses{std::chrono::milliseconds(0),
                                                            std::chrono::milliseconds(400),
                                                            std::chrono::milliseconds(900)};
    // Per endpoint: name lookup, TCP, TLS and the WebSocket upgrade together.
    std::chrono::steady_clock::duration connect_limit = std::chrono::seconds(6);
};

struct GravitClient {
    // The LaunchServer HTTP base for file downloads.
    std::string http_url;
    // The WebSocket endpoints, in the order they are tried.
    std::vector<std::string> ws_urls;
    // Input of the handshake's salted proof; never logged.
    std::string secure_token;
    std::optional<UserSession> session;
    // The last profile list read from the server, in its order.
    std::vector<ClientProfile> profiles;
    // Built once, never replaced; reconnecting reuses it.
    std::shared_ptr<WsClient> ws;
    LinkTimings timings;
    // Where the session is kept between runs; never none. Its owner keeps it alive longer than
    // the client.
    platform::CredentialStore* credentials = nullptr;
    // The session this client last wrote to `credentials` (or found there), so that saving it
    // again writes nothing; none when unknown.
    std::optional<UserSession> saved_session;
    // Renews the token pair over the site API; the start-up hands it in. Without one the
    // renewal counts as failed.
    std::shared_ptr<TokenRenewal> token_renewal;
};

GravitClient build_gravit_client(const config::LauncherConfig& config,
                                 runtime::asio::any_io_executor executor,
                                 platform::CredentialStore& credentials, LinkTimings timings = {});
// Takes up changed settings; the session, the profiles and a live connection stay.
void apply_gravit_config(GravitClient& client, const config::LauncherConfig& config);

// Probes a live connection; otherwise connects (three attempts over `ws_urls`) and performs
// the launcher handshake. The caller holds the client-state lock.
runtime::Task<LsResult<void>> ensure_connected(GravitClient& client);

// The LaunchServer web base: the HTTP base without trailing "/", ending in "/launchserver".
std::string launchserver_url(std::string_view http_base);

}  // namespace quorvane::gravit
