#include "gravit/profile/client_profile.hpp"

#include <nlohmann/json.hpp>

namespace quorvane::json {

JsonResult<gravit::VersionText> Codec<gravit::VersionText>::read(Reader& r) {
    if (r.peek_non_blank() != '{') {
        auto text = r.read_string();
        if (!text) return fail(std::move(text).error());
        return gravit::VersionText{std::move(*text)};
    }
    std::optional<std::string> name;
    auto done = r.read_object("a string", [&](std::string&& key) -> JsonResult<void> {
        QV_TRY_VOID(r.expect_colon());
        if (key != "name") return r.skip_value();
        if (name) return fail(JsonError{"duplicate field `name`"});
        auto text = r.read_string();
        if (!text) return fail(std::move(text).error());
        name = std::move(*text);
        return Ok{};
    });
    if (!done) return fail(std::move(done).error());
    if (!name) return fail(r.error_here("missing field `name`"));
    return gravit::VersionText{std::move(*name)};
}

}  // namespace quorvane::json

namespace quorvane::gravit {

namespace {

ClientProfile from_wire(ClientProfileWire&& wire) {
    std::string version = std::move(wire.version_in.value);
    ClientProfile profile = std::move(static_cast<ClientProfile&>(wire));
    profile.version = std::move(version);
    return profile;
}

}  // namespace

Result<ClientProfile, std::string> client_profile_from_value(const nlohmann::json& value) {
    auto read = json::from_json_value<ClientProfileWire>(value);
    if (!read) return fail(std::move(read).error().message);
    return from_wire(std::move(*read));
}

Result<ClientProfile, std::string> client_profile_from_text(std::string_view text) {
    auto read = json::from_json<ClientProfileWire>(text);
    if (!read) return fail(std::move(read).error().message);
    return from_wire(std::move(*read));
}

std::string client_profile_to_json(const ClientProfile& profile) { return json::to_json(profile); }

std::optional<ClientProfile> clone_profile(const std::optional<ClientProfile>& profile) {
    return profile;
}

const std::string& profile_folder_name(const ClientProfile& profile) {
    return profile.dirName.empty() ? profile.title : profile.dirName;
}

Result<ProfileListReading, std::string> parse_profile_list(const nlohmann::json& array) {
    if (!array.is_array()) return fail(std::string("invalid type: expected a sequence"));
    ProfileListReading reading;
    for (std::size_t i = 0; i < array.size(); ++i) {
        auto profile = client_profile_from_value(array[i]);
        if (profile) reading.profiles.push_back(std::move(*profile));
        else reading.skipped.emplace_back(i, std::move(profile).error());
    }
    if (reading.profiles.empty() && !reading.skipped.empty()) {
        return fail(std::move(reading.skipped.front().second));
    }
    return reading;
}

}  // namespace quorvane::gravit
