#pragma once
// One HTTPS exchange over libcurl, run on the blocking pool so that no runtime worker waits on
// the network. Each client value describes its own limits and an optional fixed address; no
// connection is shared between clients.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/thread_pool.hpp>

#include "common/result.hpp"
#include "runtime/runtime.hpp"

namespace quorvane::auth_http {

namespace asio = boost::asio;

// Connections for `host` go to `address` instead of what the name resolves to. The request
// still names the host: Host header, TLS server name and certificate check all use it.
struct Pin {
    std::string host;
    asio::ip::address address;
    std::uint16_t port = 443;
};

struct ClientOptions {
    // Name lookup, TCP connection and TLS handshake; none means the library's own default.
    std::optional<std::chrono::milliseconds> connect_timeout;
    // The whole exchange of one attempt, until the last byte of the body.
    std::chrono::milliseconds total_timeout{15000};
    std::optional<Pin> pin;
    // A body read whole stops here: a larger one fails as unreadable instead of filling memory.
    std::optional<std::size_t> max_body_bytes;
    // Redirects are followed (at most 10), to https addresses only.
    bool follow_https_redirects = false;
};

// An HTTP client: its options plus the extra trusted certificates, read once when built.
class HttpClient {
public:
    // Fails with the client's own error text (an unreadable extra CA file, for one).
    static Result<HttpClient, std::string> build(ClientOptions options);

    const ClientOptions& options() const { return options_; }
    const std::string& extra_ca_pem() const { return *extra_ca_pem_; }

private:
    HttpClient(ClientOptions options, std::shared_ptr<const std::string> pem)
        : options_(std::move(options)), extra_ca_pem_(std::move(pem)) {}

    ClientOptions options_;
    std::shared_ptr<const std::string> extra_ca_pem_;
};

struct HeaderField {
    std::string name;
    std::string value;
    // Sensitive values (credentials) are never put into diagnostics or error texts.
    bool sensitive = false;
};

struct HttpRequest {
    std::string method;
    std::string url;
    std::vector<HeaderField> headers;
    std::optional<std::string> body;
};

// What a failed exchange looked like, enough to classify it.
struct TransportFailure {
    int curl_code = 0;
    int os_errno = 0;
    std::string message;
    bool request_invalid = false;  // refused before anything was sent
    // The connection was made, so the request may have reached the server.
    bool maybe_delivered = false;
};

// "timeout", "connect", "decode", "request" or "network".
std::string_view transport_error_kind(const TransportFailure& failure);
// A time-out or a failure while connecting: the server was not reached.
bool is_unreachable(const TransportFailure& failure);

// A response whose head arrived. The body was read within the same attempt's limits; when that
// reading failed, `read_body` reports it, as a streamed body would.
struct HttpResponse {
    std::uint16_t status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::optional<std::string> body_error;

    Result<std::string, std::string> read_body() const {
        if (body_error) return fail(*body_error);
        return body;
    }
};

using ExchangeResult = Result<HttpResponse, TransportFailure>;

// Runs one exchange on the calling thread. A header with a line break fails as an invalid
// request before anything is sent. With `head_only` the body is not read: the exchange
// ends as soon as the response head has arrived.
ExchangeResult perform_exchange(const HttpClient& client, const HttpRequest& request,
                                bool head_only = false);

// The same on the blocking pool, resuming the caller when done.
runtime::Task<ExchangeResult> send(asio::thread_pool& pool, const HttpClient& client,
                                   HttpRequest request, bool head_only = false);

// Percent-encodes a query value.
std::string url_encode(std::string_view value);

}  // namespace quorvane::auth_http
