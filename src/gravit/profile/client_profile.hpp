#pragma once
// One game client as the LaunchServer publishes it, its game servers and Java module options,
// and the one JSON form of each. Plain values: copies share nothing.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "common/result.hpp"
#include "json/record.hpp"

namespace quorvane::gravit {

struct ProfileServer {
    std::string name;
    std::string serverAddress;
    std::uint16_t serverPort = 0;
};

struct ModuleConf {
    bool enableModularClassTransform = false;
    std::vector<std::string> modules;
    std::vector<std::string> modulePath;
    std::map<std::string, std::string> opens;
    std::map<std::string, std::string> exports;
};

struct ClientProfile {
    std::string uuid;
    std::string title;
    std::string version;
    std::string dirName;
    std::string assetDir;
    std::string javaVersion;
    std::uint16_t recommendJavaVersion = 0;  // 0: unset
    std::uint16_t minJavaVersion = 0;        // 0: unset
    std::vector<std::string> update;
    std::vector<std::string> updateVerify;
    std::vector<std::string> updateExclusions;
    std::optional<ProfileServer> server;
    std::vector<ProfileServer> servers;
    std::string mainClass;
    std::vector<std::string> classPath;
    std::vector<std::string> jvmArgs;
    std::vector<std::string> clientArgs;
    std::string assetIndex;
    std::optional<ModuleConf> moduleConf;
};

// The reader's error texts carry no position: they are shown inside the link's own messages.
Result<ClientProfile, std::string> client_profile_from_value(const nlohmann::json& value);
// One profile as the whole text (client-profile.json); a repeated key fails.
Result<ClientProfile, std::string> client_profile_from_text(std::string_view text);
// Compact JSON with all 19 keys in declared order.
std::string client_profile_to_json(const ClientProfile& profile);
std::optional<ClientProfile> clone_profile(const std::optional<ClientProfile>& profile);

// The profile's client folder name: `dirName`, or `title` when that is empty.
const std::string& profile_folder_name(const ClientProfile& profile);

// A profile list read from the "profiles" array: the readable profiles in array order and, for
// each element that did not read, its index and the reader's text. Old LaunchServers publish
// profiles this launcher cannot read beside ones it can; one such element must not hide the
// rest. The list fails (with the first element's text) only when no element reads at all.
struct ProfileListReading {
    std::vector<ClientProfile> profiles;
    std::vector<std::pair<std::size_t, std::string>> skipped;
};
Result<ProfileListReading, std::string> parse_profile_list(const nlohmann::json& array);

// Number of fields of the positional form.
inline constexpr std::size_t client_profile_field_count = 19;

// The `version` member as read: a string, or an object whose "name" is the string (the form
// some LaunchServers publish).
struct VersionText {
    std::string value;
};

// The record as read: `version` through VersionText, every other field as in ClientProfile.
struct ClientProfileWire : ClientProfile {
    VersionText version_in;
};

}  // namespace quorvane::gravit

namespace quorvane::json {

template <>
struct Codec<gravit::VersionText> {
    static JsonResult<gravit::VersionText> read(Reader& r);
    static void write(Writer& w, const gravit::VersionText& v) { w.string(v.value); }
};

template <>
struct RecordTraits<gravit::ProfileServer> {
    static constexpr std::string_view name = "ProfileServer";
    static constexpr auto fields = std::make_tuple(
        field("name", &gravit::ProfileServer::name).optional(),
        field("serverAddress", &gravit::ProfileServer::serverAddress).alias("host").optional(),
        field("serverPort", &gravit::ProfileServer::serverPort).alias("port").optional());
};

template <>
struct RecordTraits<gravit::ModuleConf> {
    static constexpr std::string_view name = "ModuleConf";
    static constexpr auto fields = std::make_tuple(
        field("enableModularClassTransform", &gravit::ModuleConf::enableModularClassTransform)
            .optional(),
        field("modules", &gravit::ModuleConf::modules).optional(),
        field("modulePath", &gravit::ModuleConf::modulePath).optional(),
        field("opens", &gravit::ModuleConf::opens).optional(),
        field("exports", &gravit::ModuleConf::exports).optional());
};

// The 19 keys of a profile in their declared order. Only `version` reads differently from how
// it is written, so the record names the member that holds it.
template <class Version>
constexpr auto client_profile_fields(Version version) {
    using P = gravit::ClientProfile;
    return std::make_tuple(
        field("uuid", &P::uuid), field("title", &P::title), field("version", version).optional(),
        field("dirName", &P::dirName).alias("dir", "updateDir").optional(),
        field("assetDir", &P::assetDir).optional(),
        field("javaVersion", &P::javaVersion).optional(),
        field("recommendJavaVersion", &P::recommendJavaVersion).optional(),
        field("minJavaVersion", &P::minJavaVersion).optional(),
        field("update", &P::update).optional(), field("updateVerify", &P::updateVerify).optional(),
        field("updateExclusions", &P::updateExclusions).optional(),
        field("server", &P::server).optional(), field("servers", &P::servers).optional(),
        field("mainClass", &P::mainClass).optional(), field("classPath", &P::classPath).optional(),
        field("jvmArgs", &P::jvmArgs).optional(), field("clientArgs", &P::clientArgs).optional(),
        field("assetIndex", &P::assetIndex).optional(),
        field("moduleConf", &P::moduleConf).optional());
}

template <>
struct RecordTraits<gravit::ClientProfile> {
    static constexpr std::string_view name = "ClientProfile";
    static constexpr auto fields = client_profile_fields(&gravit::ClientProfile::version);
    static_assert(std::tuple_size_v<decltype(fields)> == gravit::client_profile_field_count);
};

template <>
struct RecordTraits<gravit::ClientProfileWire> {
    static constexpr std::string_view name = "ClientProfile";
    static constexpr auto fields = client_profile_fields(&gravit::ClientProfileWire::version_in);
};

}  // namespace quorvane::json
