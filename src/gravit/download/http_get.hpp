#pragma once
// One GET through a download client, awaited by a task: first the response head, then the
// body in pieces as they arrive. Failures come back as `LaunchServerError::Http` with the
// client's description.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gravit/download/download_http_client.hpp"
#include "runtime/runtime.hpp"
#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

class HttpGet {
public:
    // Sends the request at once; the replies resume tasks on `executor`.
    HttpGet(runtime::asio::any_io_executor executor, const DownloadClient& client, std::string url);
    ~HttpGet();
    HttpGet(HttpGet&&) noexcept;
    HttpGet& operator=(HttpGet&&) noexcept;

    // The final response's head, or the failure to send the request or receive the head.
    runtime::Task<LsResult<ResponseHead>> head();
    // The next body pieces (at least one); empty once the body has ended. Call after head().
    runtime::Task<LsResult<std::vector<BodyPiece>>> next_pieces();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The body whole, failing once it passes `max_bytes`, as announced by `head` or as received.
runtime::Task<LsResult<std::string>> read_body(HttpGet& get, const ResponseHead& head,
                                               std::uint64_t max_bytes);

// "error reading response body: {}": a body that broke off or passed its cap.
LaunchServerError body_error(std::string_view description);
LaunchServerError body_too_large(std::uint64_t max_bytes);

}  // namespace quorvane::gravit
