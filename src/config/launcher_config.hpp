#pragma once
// The launcher's settings, kept in `config.json` in the data directory. Nothing holds a copy
// between operations: every user loads the file afresh.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "build_settings.hpp"
#include "common/result.hpp"
#include "config/endpoints.hpp"
#include "config/memory_limits.hpp"
#include "json/record.hpp"

namespace quorvane::config {

struct LauncherConfig {
    std::uint32_t ram_gb = 0;
    std::string gravit_ws_url = default_ws_url();
    std::string gravit_http_url = default_http_url();
    std::string auth_api_url = default_auth_api_url();
    std::vector<std::string> auth_api_fallback_urls = default_auth_api_fallback_urls();
    std::string gravit_secure_token = std::string(build::secure_token_default);
    std::optional<std::string> profile_uuid;
    std::string region = "RU";
    std::string game_server_host = std::string(build::game_server_host);
    std::uint16_t game_server_port = 25565;
    bool quick_join = true;
    bool onboarding_done = false;
    std::string gravit_bearer_token = std::string(build::bearer_token_default);
    std::string locale = "ru";
    std::string discord_client_id = std::string(build::discord_app_id);

    bool operator==(const LauncherConfig&) const = default;
};

// The error of loading or saving the file; `text()` is what the settings commands answer.
class ConfigError {
public:
    enum class Kind { Io, Json };

    static ConfigError io(std::string text) { return {Kind::Io, std::move(text)}; }
    static ConfigError io(const std::error_code& ec);
    static ConfigError json(const json::JsonError& e) { return {Kind::Json, e.text()}; }

    ConfigError() = default;
    Kind kind() const { return kind_; }
    // "<os message> (os error N)", "stream did not contain valid UTF-8", or the JSON reader's
    // "<message> at line L column C".
    const std::string& text() const { return text_; }

private:
    ConfigError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
    Kind kind_ = Kind::Io;
    std::string text_;
};

template <class T>
using ConfigResult = Result<T, ConfigError>;

inline constexpr std::string_view config_file_name = "config.json";

// Reads, repairs and (when anything was repaired or the file was missing) writes back the
// settings. A file that cannot be read or parsed is left untouched.
ConfigResult<LauncherConfig> load_config(const std::filesystem::path& data_dir);
// Replaces `config.json` whole with the record's text; the data directory must exist.
ConfigResult<void> save_config(const LauncherConfig& config, const std::filesystem::path& data_dir);
// The file's exact text: two-space pretty JSON, the fifteen keys in order, no final line feed.
std::string render_config(const LauncherConfig& config);
// Every default, with `ram_gb` the machine's recommended setting. Writes nothing.
LauncherConfig default_config();

}  // namespace quorvane::config

namespace quorvane::json {

template <>
struct RecordTraits<config::LauncherConfig> {
    using C = config::LauncherConfig;
    static constexpr std::string_view name = "LauncherConfig";
    static constexpr auto fields = std::make_tuple(
        field("ram_gb", &C::ram_gb), field("gravit_ws_url", &C::gravit_ws_url).optional(),
        field("gravit_http_url", &C::gravit_http_url).optional(),
        field("auth_api_url", &C::auth_api_url).optional(),
        field("auth_api_fallback_urls", &C::auth_api_fallback_urls).optional(),
        field("gravit_secure_token", &C::gravit_secure_token).optional(),
        field("profile_uuid", &C::profile_uuid), field("region", &C::region).optional(),
        field("game_server_host", &C::game_server_host).optional(),
        field("game_server_port", &C::game_server_port).optional(),
        field("quick_join", &C::quick_join).optional(),
        field("onboarding_done", &C::onboarding_done).optional(),
        field("gravit_bearer_token", &C::gravit_bearer_token).optional(),
        field("locale", &C::locale).optional(),
        field("discord_client_id", &C::discord_client_id).optional());
};

}  // namespace quorvane::json
