#pragma once
// Many downloads of one step, run so that the first failure in start order decides.
#include <cstddef>
#include <functional>
#include <vector>

#include "runtime/runtime.hpp"
#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

using TaskMaker = std::function<runtime::Task<LsResult<void>>(std::size_t index)>;

// Runs `count` tasks that each wait for one of `limit` places before their file work: the
// places are lanes that make the tasks with `make` and run them one after another in index
// order, so a task waiting for its turn is only its index. The first task in index order that
// fails (or ends abnormally, as `Http` with the fault's text) decides the result, even when a
// later one failed earlier in time. Once it is decided no later task starts and the running
// ones are cancelled and awaited before this returns, so none of them is still writing a file
// when the caller goes on. Should the run itself be cancelled it returns at once, with no
// further task started and the running ones cancelled but maybe not yet ended: `make` and its
// tasks own what they use.
runtime::Task<LsResult<void>> run_in_start_order(std::size_t count, std::size_t limit,
                                                 TaskMaker make);

// The same with every task given at once, each in a place of its own.
runtime::Task<LsResult<void>> run_in_start_order(std::vector<runtime::Task<LsResult<void>>> tasks);

}  // namespace quorvane::gravit
