#include "gravit/gravit_log.hpp"

#include <cstdio>
#include <string>

namespace quorvane::gravit {

void gravit_log(std::string_view line) {
    std::string text = "[gravit] ";
    text.append(line);
    text.push_back('\n');
    // One write per line so that lines of concurrent tasks do not interleave.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace quorvane::gravit
