#pragma once
// The HTTP client of the downloads from the LaunchServer's web base: one client per job (a
// sync, a root-jar pass, a supplement), its transfers sharing one libcurl multi handle and so
// one connection pool. The client drives all its transfers from one job on the blocking pool
// while any is active; bodies are handed over in pieces, so hashing and writing happen on the
// awaiting tasks, in parallel, while this thread only moves bytes. It copies them into buffers
// it reuses and wakes a reader only when a buffer is full, the body has ended or bytes have
// waited a moment: a small file costs its reader one wake-up, and no piece costs an allocation.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/launch_server_error.hpp"

namespace boost::asio {
class thread_pool;
}

namespace quorvane::gravit {

struct DownloadClientOptions {
    // Establishing a connection, TLS included.
    std::chrono::milliseconds connect_timeout{15000};
    // A pooled connection left unused this long is not used again.
    std::chrono::seconds idle_timeout{30};
    // The longest wait for the next piece of a response. There is no overall limit.
    std::chrono::seconds read_timeout{60};
};

// The head of the final response (redirects are followed).
struct ResponseHead {
    std::uint16_t status = 0;
    std::optional<std::uint64_t> content_length;
};

// A run of body bytes in one of the client's buffers; the buffer goes back to the client for
// reuse when the piece is dropped.
class BodyPiece {
public:
    struct Pool;

    BodyPiece(std::shared_ptr<Pool> pool, std::unique_ptr<char[]> buffer);
    ~BodyPiece();
    BodyPiece(BodyPiece&& other) noexcept;
    BodyPiece& operator=(BodyPiece&& other) noexcept;

    std::size_t size() const { return size_; }
    std::string_view view() const { return {buffer_.get(), size_}; }
    operator std::string_view() const { return view(); }

    // Copies as much of `bytes` as fits; the number of bytes taken.
    std::size_t append(std::string_view bytes);
    bool full() const;

private:
    std::shared_ptr<Pool> pool_;
    std::unique_ptr<char[]> buffer_;
    std::size_t size_ = 0;
};

// What a transfer produced since the previous look.
struct TransferUpdate {
    std::optional<ResponseHead> head;  // given once, before any body piece
    std::vector<BodyPiece> pieces;     // body pieces in order
    bool finished = false;
    // With `finished`: the library's description of the failure, when the transfer failed.
    std::optional<std::string> error;
};

class DownloadClient;

// One GET in flight. Dropping it cancels the transfer.
class Transfer {
public:
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Takes everything that arrived; safe from any thread. A transfer whose unread pieces pass
    // a limit pauses until they are taken, so a slow reader never piles up memory. A look that
    // finds nothing asks for a wake-up once there is something worth taking.
    TransferUpdate take();

    struct State;
    struct Engine;

private:
    friend class DownloadClient;
    Transfer(std::shared_ptr<Engine> engine, std::shared_ptr<State> state);

    std::shared_ptr<Engine> engine_;
    std::shared_ptr<State> state_;
};

class DownloadClient {
public:
    DownloadClient(boost::asio::thread_pool& pool, DownloadClientOptions options,
                   std::shared_ptr<const std::string> extra_authorities);
    ~DownloadClient();
    DownloadClient(const DownloadClient&) = delete;
    DownloadClient& operator=(const DownloadClient&) = delete;

    // Starts a GET of `url` (http or https; redirects from https stay on https). `wake` is
    // called, from the client's own thread, when take() has something new after a look that
    // found nothing; it must be quick and must not call back into the transfer.
    std::unique_ptr<Transfer> get(std::string url, std::function<void()> wake) const;

    const DownloadClientOptions& options() const;
    boost::asio::thread_pool& blocking_pool() const;

private:
    std::shared_ptr<Transfer::Engine> engine_;
};

using DownloadClientPtr = std::shared_ptr<DownloadClient>;

// A new client with the download time-outs; fails with `LaunchServerError::Http` and the
// library's text when it cannot be built (an unreadable extra CA file, for one).
LsResult<DownloadClientPtr> download_http_client(boost::asio::thread_pool& pool,
                                                 DownloadClientOptions options = {});

}  // namespace quorvane::gravit
