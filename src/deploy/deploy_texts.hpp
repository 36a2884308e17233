#pragma once
// The answers of deploy and repair that are not the text of a failed operation. The page tells
// them apart by their words.
#include <string_view>

namespace quorvane::deploy {

inline constexpr std::string_view game_already_running_text =
    "Игра уже запущена. Закройте клиент Project Quorvane, прежде чем запускать снова.";
inline constexpr std::string_view no_profiles_deploy_text =
    "На сервере нет игрового профиля. Администратор должен настроить LaunchServer (installclient → "
    "syncup → build).";
inline constexpr std::string_view no_profiles_repair_text =
    "На сервере нет игрового профиля. Администратор должен настроить LaunchServer.";
inline constexpr std::string_view profile_missing_text = "Профиль не найден";

}  // namespace quorvane::deploy
