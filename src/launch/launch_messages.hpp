#pragma once
// The launch's failure messages. The page tells them apart by their words, so they are exact.
#include <string_view>

namespace quorvane::launch {

inline constexpr std::string_view java_not_found_text =
    "Java 21 не найдена. Дождитесь загрузки JRE или установите JDK 21.";
inline constexpr std::string_view minecraft_jar_missing_text =
    "Не найден minecraft.jar. Нажмите «Починить» или дождитесь окончания загрузки.";
inline constexpr std::string_view libraries_not_loaded_text =
    "Библиотеки клиента не загружены. Нажмите «Починить».";
// Count of missing entries; the first five of them joined with ", ".
inline constexpr std::string_view libraries_incomplete_text =
    "Библиотеки клиента неполные (нет {} файлов, напр. {}). Нажмите «Починить».";
inline constexpr std::string_view bootstrap_missing_text =
    "BootstrapLauncher не найден — библиотеки не загружены. Нажмите «Починить».";
inline constexpr std::string_view assets_missing_text =
    "Ресурсы игры не загружены (assets). Дождитесь загрузки или нажмите «Починить».";
inline constexpr std::string_view no_client_jar_text =
    "Не найден minecraft.jar и профиль без classPath. Дождитесь загрузки клиента или нажмите "
    "«Починить».";

}  // namespace quorvane::launch
