#pragma once
// Many downloads of one step: all started at once, awaited in the order they were started.
#include <vector>

#include "runtime/runtime.hpp"
#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

// Starts every task, then awaits them in order. The first task in that order that fails (or
// ends abnormally, as `Http` with the fault's text) decides the result, even when a later one
// failed earlier in time. The tasks after it are then cancelled and awaited before this
// returns, so none of them is still writing a file when the caller goes on.
runtime::Task<LsResult<void>> run_in_start_order(std::vector<runtime::Task<LsResult<void>>> tasks);

}  // namespace quorvane::gravit
