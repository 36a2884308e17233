#include "gravit/download/http_get.hpp"

#include <fmt/format.h>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/redirect_error.hpp>

namespace quorvane::gravit {

namespace asio = runtime::asio;

namespace {
// A coalescing wake-up: many signals while nobody waits count as one.
using Signal = asio::experimental::concurrent_channel<void(boost::system::error_code)>;
}  // namespace

struct HttpGet::Impl {
    std::string url;
    std::shared_ptr<Signal> signal;
    std::unique_ptr<Transfer> transfer;
    std::vector<BodyPiece> pieces;
    bool head_seen = false;
    bool finished = false;
    std::optional<std::string> error;
    std::optional<ResponseHead> head;

    void absorb() {
        TransferUpdate update = transfer->take();
        if (update.head) {
            head = update.head;
            head_seen = true;
        }
        if (pieces.empty()) {
            pieces = std::move(update.pieces);
        } else {
            for (auto& piece : update.pieces) pieces.push_back(std::move(piece));
        }
        if (update.finished) {
            finished = true;
            error = std::move(update.error);
        }
    }

    runtime::Task<void> wait() {
        boost::system::error_code ec;
        co_await signal->async_receive(asio::redirect_error(asio::use_awaitable, ec));
    }
};

HttpGet::HttpGet(asio::any_io_executor executor, const DownloadClient& client, std::string url)
    : impl_(std::make_unique<Impl>()) {
    impl_->url = url;
    impl_->signal = std::make_shared<Signal>(std::move(executor), 1);
    std::weak_ptr<Signal> signal = impl_->signal;
    impl_->transfer = client.get(std::move(url), [signal] {
        if (auto s = signal.lock()) s->try_send(boost::system::error_code{});
    });
}

HttpGet::~HttpGet() = default;
HttpGet::HttpGet(HttpGet&&) noexcept = default;
HttpGet& HttpGet::operator=(HttpGet&&) noexcept = default;

runtime::Task<LsResult<ResponseHead>> HttpGet::head() {
    Impl& self = *impl_;
    for (;;) {
        self.absorb();
        if (self.head) co_return *std::exchange(self.head, std::nullopt);
        if (self.finished) {
            std::string why = self.error.value_or("the connection ended without a response");
            co_return fail(LaunchServerError::http(
                fmt::format("error sending request for url ({}): {}", self.url, why)));
        }
        co_await self.wait();
    }
}

runtime::Task<LsResult<std::vector<BodyPiece>>> HttpGet::next_pieces() {
    Impl& self = *impl_;
    for (;;) {
        // A look that finds nothing asks for a wake-up: only look when the pieces taken with
        // the head are gone.
        if (self.pieces.empty()) self.absorb();
        if (!self.pieces.empty()) co_return std::exchange(self.pieces, {});
        if (self.finished) {
            if (self.error) co_return fail(body_error(*self.error));
            co_return std::vector<BodyPiece>{};
        }
        co_await self.wait();
    }
}

LaunchServerError body_error(std::string_view description) {
    return LaunchServerError::http(fmt::format("error reading response body: {}", description));
}

LaunchServerError body_too_large(std::uint64_t max_bytes) {
    return body_error(fmt::format("the body is larger than {} bytes", max_bytes));
}

runtime::Task<LsResult<std::string>> read_body(HttpGet& get, const ResponseHead& head,
                                               std::uint64_t max_bytes) {
    if (head.content_length && *head.content_length > max_bytes) {
        co_return fail(body_too_large(max_bytes));
    }
    std::string body;
    for (;;) {
        auto pieces = co_await get.next_pieces();
        if (!pieces) co_return fail(std::move(pieces).error());
        if (pieces->empty()) co_return body;
        for (const auto& piece : *pieces) {
            if (piece.size() > max_bytes - body.size()) co_return fail(body_too_large(max_bytes));
            body += piece.view();
        }
    }
}

}  // namespace quorvane::gravit
