#include "gravit/sync/update_filter.hpp"

#include <array>
#include <string_view>

namespace quorvane::gravit {

namespace fs = std::filesystem;

namespace {

bool any_prefix_of(const std::vector<std::string>& entries, std::string_view path) {
    for (const auto& entry : entries) {
        if (path.starts_with(entry)) return true;
    }
    return false;
}

// An entry that reaches into the client's essentials, or the whole folder.
bool is_broad(std::string_view entry) {
    static constexpr std::array<std::string_view, 6> roots = {"libraries", "mods",  "natives",
                                                              "minecraft", "forge", "client"};
    if (entry.empty() || entry == "." || entry == "/") return true;
    for (auto root : roots) {
        if (entry.starts_with(root)) return true;
    }
    return false;
}

}  // namespace

UpdateFilter build_update_filter(const std::vector<std::string>& update,
                                 const std::vector<std::string>& verify,
                                 const std::vector<std::string>& exclusions) {
    return UpdateFilter{update, verify, exclusions, false};
}

UpdateFilter full_update_filter() {
    return UpdateFilter{{}, {}, {}, true};
}

bool should_update(const UpdateFilter& filter, const TreePath& names) {
    for (const auto& name : names) {
        if (is_hidden_name(name)) return false;
    }
    if (filter.full) return true;
    std::string path;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) path.push_back('/');
        path += names[i];
    }
    if (any_prefix_of(filter.exclusions, path)) return false;
    if (any_prefix_of(filter.verify, path)) return true;
    if (filter.update.empty()) return filter.verify.empty();
    return any_prefix_of(filter.update, path);
}

AcceptPath accept_by(const UpdateFilter& filter) {
    return [&filter](const TreePath& names) { return should_update(filter, names); };
}

bool needs_full_client_sync(const ClientProfile& profile, const fs::path& client_dir) {
    std::error_code ec;
    if (!fs::exists(client_dir / "minecraft.jar", ec)) return true;
    const fs::path libraries = client_dir / "libraries";
    if (!fs::is_directory(libraries, ec)) return true;
    fs::directory_iterator it(libraries, ec);
    if (ec || it == fs::directory_iterator()) return true;

    std::vector<std::string_view> lists;
    for (const auto& e : profile.update) lists.push_back(e);
    for (const auto& e : profile.updateVerify) lists.push_back(e);
    if (lists.empty()) return false;
    for (auto entry : lists) {
        if (is_broad(entry)) return false;
    }
    return true;
}

}  // namespace quorvane::gravit
