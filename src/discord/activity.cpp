#include "discord/activity.hpp"

#include <fmt/format.h>

#include "build_settings.hpp"

namespace quorvane::discord {

namespace {

constexpr std::string_view product = "Project Quorvane";

std::string site_address() {
    return fmt::format("https://{}", build::site_host);
}

}  // namespace

KindTexts kind_texts(PresenceKind kind, const std::string& stored_details) {
    auto or_default = [&](std::string_view fallback) {
        return stored_details.empty() ? std::string(fallback) : stored_details;
    };
    switch (kind) {
        case PresenceKind::Idle:
            return {std::string(product), "В лаунчере"};
        case PresenceKind::InLauncher:
            return {or_default("Готов к бою"), "В лаунчере"};
        case PresenceKind::Launching:
            return {"Синхронизация", "Запуск клиента…"};
        case PresenceKind::InGame:
            return {or_default(product), "В игре"};
    }
    return {std::string(product), "В лаунчере"};
}

Activity build_activity(PresenceKind kind, const std::string& stored_details,
                        std::uint64_t started_at, ActivityForm form) {
    auto texts = kind_texts(kind, stored_details);
    Activity a;
    a.name = std::string(product);
    a.details = std::move(texts.details);
    a.state = std::move(texts.state);
    a.timestamps.start = started_at;
    if (form != ActivityForm::Bare) {
        a.assets = ActivityAssets{site_address() + "/logo.png", std::string(product)};
    }
    if (form == ActivityForm::Full) {
        a.buttons = std::vector<ActivityButton>{
            {"Сайт", site_address()},
            {"Discord", std::string(build::discord_invite_url)},
        };
    }
    return a;
}

}  // namespace quorvane::discord
