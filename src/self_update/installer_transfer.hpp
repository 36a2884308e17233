#pragma once
// One streamed HTTPS GET over libcurl with the head judged before the body is taken: the
// transfer the installer download is made of. Runs on the calling thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace quorvane::self_update {

struct TransferRequest {
    std::string url;  // https only; redirects are followed to https addresses only
    std::optional<std::uint64_t> range_from;
    std::chrono::milliseconds connect_timeout{15000};
    std::chrono::seconds read_timeout{60};
    std::shared_ptr<const std::string> extra_ca_pem;
};

// The final answer's head (redirect heads are not shown).
struct TransferHead {
    std::uint16_t status = 0;
    std::string content_range;  // empty when missing
    std::optional<std::uint64_t> content_length;
};

// `on_head` runs once, for the final head; false ends the transfer without reading the body,
// as does false from `on_body`. Either way the transfer then counts as done: the callbacks
// keep their own reasons. A transport failure (before or during the body) is the library's text.
Result<void, std::string> run_transfer(const TransferRequest& request,
                                       const std::function<bool(const TransferHead&)>& on_head,
                                       const std::function<bool(std::string_view)>& on_body);

}  // namespace quorvane::self_update
