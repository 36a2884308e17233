#include "gravit/client/handshake.hpp"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "gravit/gravit_log.hpp"
#include "gravit/ws/uuid.hpp"
#include "platform/launcher_identity.hpp"

namespace quorvane::gravit {

namespace {

// Fixed for a build; only its digest is ever sent.
constexpr std::string_view product_identifier = "Project Quorvane Launcher";
static_assert(product_identifier.size() == 25);

struct MdContextDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdContext = std::unique_ptr<EVP_MD_CTX, MdContextDeleter>;

std::string base64(const unsigned char* data, std::size_t size) {
    std::string out(4 * ((size + 2) / 3), '\0');
    int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

std::string digest_base64(const EVP_MD* md, std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, md, nullptr);
    return base64(digest.data(), size);
}

// Streams the file through SHA-512; none when it cannot be opened or read.
std::optional<std::string> sha512_file_base64(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    MdContext ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha512(), nullptr) != 1) return std::nullopt;
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        auto got = in.gcount();
        if (got > 0) EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(got));
    }
    if (in.bad()) return std::nullopt;
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &size) != 1) return std::nullopt;
    return base64(digest.data(), size);
}

}  // namespace

std::string launcher_hash() {
    std::filesystem::path path = platform::running_executable().value_or(
        std::filesystem::path(platform::executable_fallback_name));
    if (auto hash = sha512_file_base64(path)) return *hash;
    return digest_base64(EVP_sha512(), product_identifier);
}

std::string secure_hash(std::string_view secure_token, std::string_view salt) {
    return digest_base64(EVP_sha256(), fmt::format("{}.{}", secure_token, salt));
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
