#pragma once
// The page's settings commands. Each loads `config.json` afresh; a setter changes one value and
// writes the whole record back. Errors are the exact texts the page shows.
#include <cstdint>
#include <string>

#include "common/result.hpp"
#include "config/launcher_config.hpp"
#include "config/memory_limits.hpp"
#include "json/record.hpp"

namespace quorvane::config {

struct GameServerInfo {
    std::string host;
    std::uint16_t port = 0;
};

template <class T>
using CommandResult = Result<T, std::string>;

inline constexpr std::string_view bad_locale_text = "locale must be ru, en, or uk";

CommandResult<std::uint32_t> get_ram_gb();
CommandResult<Ok> set_ram_gb(std::uint32_t ram_gb);
MemoryLimits get_memory_limits();
CommandResult<std::string> get_locale();
CommandResult<Ok> set_locale(const std::string& locale);
CommandResult<bool> get_quick_join();
CommandResult<Ok> set_quick_join(bool enabled);
CommandResult<bool> get_onboarding_done();
CommandResult<Ok> set_onboarding_done(bool done);
std::string get_install_dir();
CommandResult<GameServerInfo> get_game_server_info();

}  // namespace quorvane::config

namespace quorvane::json {

template <>
struct RecordTraits<config::GameServerInfo> {
    static constexpr std::string_view name = "GameServerInfo";
    static constexpr auto fields = std::make_tuple(field("host", &config::GameServerInfo::host),
                                                   field("port", &config::GameServerInfo::port));
};

}  // namespace quorvane::json
