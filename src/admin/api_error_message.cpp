#include "admin/api_error_message.hpp"

#include <array>
#include <utility>

namespace quorvane::admin {

std::string api_error_message(std::string_view code) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> messages{{
        {"forbidden", "Нет прав администратора."},
        {"unauthorized", "Сессия истекла. Войдите снова."},
        {"user_not_found", "Пользователь не найден."},
        {"news_not_found", "Новость не найдена."},
        {"session_not_found", "Сессия не найдена."},
        {"cannot_delete_self", "Нельзя удалить свой аккаунт."},
        {"invalid_news_fields", "Заполните все поля новости."},
        {"cannot_remove_own_admin", "Нельзя снять права админа у себя."},
    }};
    for (const auto& [known, message] : messages) {
        if (code == known) return std::string(message);
    }
    return std::string(code);
}

}  // namespace quorvane::admin
