#include "gravit/profile/profile_list.hpp"

#include <fmt/format.h>

#include "gravit/gravit_log.hpp"
#include "gravit/session/session_upkeep.hpp"

namespace quorvane::gravit {

using runtime::Task;

namespace {

LaunchServerError unreadable_list(std::string_view reason) {
    return LaunchServerError::websocket(fmt::format(profiles_unreadable_text, reason));
}

// The reader's wording for a "profiles" member that is not an array.
std::string not_a_sequence(const nlohmann::json& value) {
    auto read = json::from_json_value<std::vector<nlohmann::json>>(value);
    return read ? std::string() : std::move(read).error().message;
}

LsResult<std::vector<ClientProfile>> read_profiles_reply(const nlohmann::json& reply) {
    if (!reply.is_object() || !reply.contains("profiles")) {
        return fail(LaunchServerError::websocket(std::string(profiles_missing_text)));
    }
    const nlohmann::json& list = reply.at("profiles");
    if (!list.is_array()) return fail(unreadable_list(not_a_sequence(list)));
    auto reading = parse_profile_list(list);
    if (!reading) return fail(unreadable_list(reading.error()));
    for (const auto& [index, reason] : reading->skipped) {
        gravit_log(fmt::format("profile {} skipped: {}", index, reason));
    }
    return std::move(reading->profiles);
}

nlohmann::json set_profile_fields(const GravitClient& client, const std::string& uuid) {
    nlohmann::json fields = nlohmann::json::object();
    fields["uuid"] = uuid;
    // Stock servers select by title; ours by uuid.
    if (auto known = find_profile(client.profiles, uuid)) fields["client"] = known->title;
    return fields;
}

}  // namespace

Task<LsResult<std::vector<ClientProfile>>> fetch_profiles(GravitClient& client) {
    auto signed_in = co_await ensure_authenticated(client);
    if (!signed_in) co_return fail(std::move(signed_in).error());
    nlohmann::json no_fields = nlohmann::json::object();
    auto reply = co_await ws_request(*client.ws, "profiles", std::move(no_fields));
    if (!reply) co_return fail(std::move(reply).error());
    auto profiles = read_profiles_reply(*reply);
    if (!profiles) co_return fail(std::move(profiles).error());
    client.profiles = clone_profile_list(*profiles);
    co_return std::move(*profiles);
}

Task<LsResult<void>> set_profile(GravitClient& client, std::string uuid) {
    auto signed_in = co_await ensure_authenticated(client);
    if (!signed_in) co_return fail(std::move(signed_in).error());
    nlohmann::json fields = set_profile_fields(client, uuid);
    auto reply = co_await ws_request(*client.ws, "setProfile", std::move(fields));
    if (!reply) co_return fail(std::move(reply).error());
    co_return Ok{};
}

std::vector<ClientProfile> clone_profile_list(const std::vector<ClientProfile>& profiles) {
    return profiles;
}

std::optional<ClientProfile> find_profile(const std::vector<ClientProfile>& profiles,
                                          std::string_view uuid) {
    for (const auto& profile : profiles) {
        if (profile.uuid == uuid) return profile;
    }
    return std::nullopt;
}

std::optional<std::string> select_profile_uuid(const std::vector<ClientProfile>& profiles,
                                               const std::optional<std::string>& requested) {
    if (profiles.empty()) return std::nullopt;
    if (requested && find_profile(profiles, *requested)) return *requested;
    return profiles.front().uuid;
}

std::string profile_list_to_json(const std::vector<ClientProfile>& profiles) {
    std::string out = "[";
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        if (i > 0) out += ',';
        out += client_profile_to_json(profiles[i]);
    }
    out += ']';
    return out;
}

}  // namespace quorvane::gravit
