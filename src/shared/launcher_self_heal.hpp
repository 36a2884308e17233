#pragma once
// The self-heal update that deploy and repair call when the LaunchServer demands a newer
// launcher. The command layer builds it from the self-update; the deploy pipeline receives it,
// so neither includes the other. Success ends the process, so the task's one answer is the
// Russian error text to show.
#include <functional>
#include <string>

#include "runtime/runtime.hpp"

namespace quorvane {

using LauncherSelfHeal = std::function<runtime::Task<std::string>()>;

}  // namespace quorvane
