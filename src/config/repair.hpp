#pragma once
#include "config/launcher_config.hpp"

namespace quorvane::config {

// Brings a loaded record to its current form (endpoint URLs, trusted fallback list, memory
// clamp against `limits`); true when any value changed.
bool repair_config(LauncherConfig& config, const MemoryLimits& limits);

}  // namespace quorvane::config
