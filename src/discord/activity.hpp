#pragma once
// What the presence shows: the texts per kind and the activity of Discord's SET_ACTIVITY
// command in its three forms (full, without buttons, bare).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace quorvane::discord {

enum class PresenceKind : std::uint8_t { Idle = 0, InLauncher = 1, Launching = 2, InGame = 3 };

struct ActivityTimestamps {
    std::uint64_t start = 0;
};

struct ActivityAssets {
    std::string large_image;
    std::string large_text;
};

struct ActivityButton {
    std::string label;
    std::string url;
};

struct Activity {
    std::string name;
    std::string details;
    std::string state;
    ActivityTimestamps timestamps;
    std::uint32_t type = 0;  // playing
    std::optional<ActivityAssets> assets;
    std::optional<std::vector<ActivityButton>> buttons;
};

enum class ActivityForm { Full, NoButtons, Bare };

// The first and second line for a kind; `stored_details` stand in for the first line of the
// launcher and game kinds unless they are empty.
struct KindTexts {
    std::string details;
    std::string state;
};
KindTexts kind_texts(PresenceKind kind, const std::string& stored_details);

Activity build_activity(PresenceKind kind, const std::string& stored_details,
                        std::uint64_t started_at, ActivityForm form);

}  // namespace quorvane::discord

namespace quorvane::json {

template <>
struct RecordTraits<discord::ActivityTimestamps> {
    static constexpr std::string_view name = "ActivityTimestamps";
    static constexpr auto fields =
        std::make_tuple(field("start", &discord::ActivityTimestamps::start));
};

template <>
struct RecordTraits<discord::ActivityAssets> {
    using A = discord::ActivityAssets;
    static constexpr std::string_view name = "ActivityAssets";
    static constexpr auto fields =
        std::make_tuple(field("large_image", &A::large_image), field("large_text", &A::large_text));
};

template <>
struct RecordTraits<discord::ActivityButton> {
    using B = discord::ActivityButton;
    static constexpr std::string_view name = "ActivityButton";
    static constexpr auto fields =
        std::make_tuple(field("label", &B::label), field("url", &B::url));
};

template <>
struct RecordTraits<discord::Activity> {
    using A = discord::Activity;
    static constexpr std::string_view name = "Activity";
    static constexpr auto fields = std::make_tuple(
        field("name", &A::name), field("details", &A::details), field("state", &A::state),
        field("timestamps", &A::timestamps), field("type", &A::type),
        field("assets", &A::assets).omit_if_empty(), field("buttons", &A::buttons).omit_if_empty());
};

}  // namespace quorvane::json
