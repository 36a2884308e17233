#pragma once
// The quick way out of the process: buffered output is written, nothing else is torn down (running
// tasks and threads are dropped with the objects they hold).

namespace quorvane {

// Ends the process with `code`. A leak-checked build looks for leaks first, as a normal exit
// would.
[[noreturn]] void end_process_now(int code);

}  // namespace quorvane
