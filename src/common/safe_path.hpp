#pragma once
// Names and relative paths that come from a peer (a server's folder listing, a profile's folder
// names, an asset hash) must stay inside the folder they are joined to.
#include <string_view>

namespace quorvane {

// One path component that names an entry inside its folder: not empty, not "." or "..", and
// without "/", "\" or NUL.
bool is_safe_component(std::string_view name);

// Components joined by "/", each of them safe (so no leading, trailing or doubled "/").
bool is_safe_relative_path(std::string_view path);

}  // namespace quorvane
