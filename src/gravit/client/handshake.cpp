#include "gravit/client/handshake.hpp"

#include <array>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "common/base64.hpp"
#include "common/digest.hpp"
#include "gravit/gravit_log.hpp"
#include "gravit/ws/uuid.hpp"
#include "platform/launcher_identity.hpp"

namespace quorvane::gravit {

namespace {

// Fixed for a build; only its digest is ever sent.
constexpr std::string_view product_identifier = "Project Quorvane Launcher";
static_assert(product_identifier.size() == 25);

}  // namespace

std::string launcher_hash() {
    // The image a process runs cannot change under it: hashed once, not for every connection.
    static const std::string hash = [] {
        if (auto running = platform::running_executable_sha512()) return *running;
        const std::filesystem::path fallback(platform::executable_fallback_name);
        if (auto named = file_sha512_base64(fallback)) return *named;
        return base64_encode(digest_of(DigestKind::Sha512, product_identifier));
    }();
    return hash;
}

std::string secure_hash(std::string_view secure_token, std::string_view salt) {
    return base64_encode(digest_of(DigestKind::Sha256, fmt::format("{}.{}", secure_token, salt)));
}

runtime::Task<LsResult<void>> launcher_handshake(GravitClient& client) {
    std::string hash = launcher_hash();
    std::string salt = new_uuid_v4().to_string();
    gravit_log(fmt::format("launcher handshake hash={} secureSalt={}", hash, salt));

    nlohmann::json fields = nlohmann::json::object();
    fields["hash"] = hash;
    fields["secureHash"] = secure_hash(client.secure_token, salt);
    fields["secureSalt"] = salt;
    fields["variant"] = std::string(platform::launcher_variant);
    if (platform::launcher_type) fields["launcher_type"] = *platform::launcher_type;

    auto reply = co_await ws_request(*client.ws, "launcher", std::move(fields));
    if (!reply) co_return fail(std::move(reply).error());
    auto need_update = reply->find("needUpdate");
    if (need_update != reply->end() && need_update->is_boolean() && need_update->get<bool>()) {
        auto url = reply->find("url");
        std::string server_url =
            url != reply->end() && url->is_string() ? url->get<std::string>() : std::string("?");
        co_return fail(LaunchServerError::websocket(
            fmt::format("Launcher update required (hash mismatch?). Server URL: {}", server_url)));
    }
    co_return Ok{};
}

}  // namespace quorvane::gravit
