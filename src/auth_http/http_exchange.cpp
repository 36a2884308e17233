#include "auth_http/http_exchange.hpp"

#include <cerrno>

#include <curl/curl.h>
#include <fmt/format.h>

#include "runtime/runtime.hpp"
#include "common/text.hpp"
#include "net/curl_setup.hpp"
#include "net/url.hpp"

namespace quorvane::auth_http {

namespace {

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

bool has_line_break_or_nul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

struct ExchangeState {
    bool head_only = false;
    bool head_complete = false;
    bool stopped_after_head = false;
    std::optional<std::size_t> max_body;
    bool body_too_large = false;
    std::uint16_t status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

std::string_view trim_ascii(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' ||
                          s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* state = static_cast<ExchangeState*>(user);
    std::size_t n = size * count;
    std::string_view line(data, n);
    std::string_view content = trim_ascii(line);
    if (line.starts_with("HTTP/")) {
        // A new status line: an interim 1xx head or the final one.
        state->headers.clear();
        auto space = line.find(' ');
        state->status = 0;
        if (space != std::string_view::npos && line.size() >= space + 4) {
            unsigned value = 0;
            for (std::size_t i = space + 1; i < space + 4; ++i) {
                char c = line[i];
                if (c < '0' || c > '9') return n;
                value = value * 10 + static_cast<unsigned>(c - '0');
            }
            state->status = static_cast<std::uint16_t>(value);
        }
        return n;
    }
    if (content.empty()) {
        if (state->status >= 200) {
            state->head_complete = true;
            if (state->head_only) {
                state->stopped_after_head = true;
                return 0;  // ends the exchange without reading the body
            }
        }
        return n;
    }
    auto colon = content.find(':');
    if (colon != std::string_view::npos) {
        state->headers.emplace_back(std::string(content.substr(0, colon)),
                                    std::string(trim_ascii(content.substr(colon + 1))));
    }
    return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* state = static_cast<ExchangeState*>(user);
    const std::size_t n = size * count;
    if (state->max_body && n > *state->max_body - state->body.size()) {
        state->body_too_large = true;
        return 0;  // ends the exchange: the body is not kept
    }
    state->body.append(data, n);
    return n;
}

std::string pin_entry(const Pin& pin) {
    std::string address = pin.address.to_string();
    if (pin.address.is_v6()) address = "[" + address + "]";
    // An empty port matches the host on any port; the callers pin only port-443 bases.
    return fmt::format("{}::{}:{}", pin.host, address, pin.port);
}

}  // namespace

Result<HttpClient, std::string> HttpClient::build(ClientOptions options) {
    net::init_curl_once();
    auto pem = net::load_extra_authorities();
    if (!pem) return fail(std::move(pem).error());
    return HttpClient(std::move(options), std::move(*pem));
}

std::string_view transport_error_kind(const TransportFailure& f) {
    if (f.curl_code == CURLE_OPERATION_TIMEDOUT || f.os_errno == ETIMEDOUT) return "timeout";
    switch (f.curl_code) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE: return "connect";
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            // Broken before the connection was up: still part of opening it.
            if (!f.maybe_delivered) return "connect";
            break;
        default: break;
    }
    if (f.curl_code == CURLE_BAD_CONTENT_ENCODING) return "decode";
    if (f.request_invalid || f.curl_code == CURLE_URL_MALFORMAT ||
        f.curl_code == CURLE_UNSUPPORTED_PROTOCOL || f.curl_code == CURLE_BAD_FUNCTION_ARGUMENT ||
        f.curl_code == CURLE_READ_ERROR) {
        return "request";
    }
    return "network";
}

bool is_unreachable(const TransportFailure& failure) {
    auto kind = transport_error_kind(failure);
    return kind == "timeout" || kind == "connect";
}

ExchangeResult perform_exchange(const HttpClient& client, const HttpRequest& request,
                                bool head_only) {
    for (const auto& h : request.headers) {
        if (has_line_break_or_nul(h.name) || has_line_break_or_nul(h.value) ||
            h.name.empty()) {
            // The value is not quoted: it may be a credential.
            return fail(TransportFailure{.message = fmt::format("invalid header {}", h.name),
                                         .request_invalid = true});
        }
    }
    net::init_curl_once();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return fail(TransportFailure{.curl_code = CURLE_FAILED_INIT, .message = "curl init"});
    CURL* h = easy.get();
    const auto& opts = client.options();

    ExchangeState state;
    state.head_only = head_only;
    state.max_body = opts.max_body_bytes;
    char error_buffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https,http");
    if (opts.follow_https_redirects) {
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    }
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(opts.total_timeout.count()));
    if (opts.connect_timeout) {
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(opts.connect_timeout->count()));
    }
    net::apply_curl_trust(h, client.extra_ca_pem());
    std::unique_ptr<curl_slist, SlistDeleter> connect_to;
    if (opts.pin) {
        connect_to.reset(curl_slist_append(nullptr, pin_entry(*opts.pin).c_str()));
        curl_easy_setopt(h, CURLOPT_CONNECT_TO, connect_to.get());
    }

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    auto add_header = [&](const std::string& line) {
        headers.reset(curl_slist_append(headers.release(), line.c_str()));
    };
    bool has_content_type = false;
    for (const auto& field : request.headers) {
        add_header(field.name + ": " + field.value);
        if (ascii_lower(field.name) == "content-type") has_content_type = true;
    }
    add_header("Expect:");  // no 100-continue round trip for larger bodies
    if (!has_content_type) add_header("Content-Type:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    if (request.method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (request.body) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body->size()));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
        } else if (request.method == "POST") {
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
        }
    }
    if (request.body && request.method == "GET") {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body->size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "GET");
    }

    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);

    CURLcode rc = curl_easy_perform(h);
    std::string message = error_buffer[0] != '\0' ? std::string(error_buffer)
                                                   : std::string(curl_easy_strerror(rc));
    if (rc == CURLE_OK || state.head_complete) {
        HttpResponse response{state.status, std::move(state.headers), std::move(state.body), {}};
        if (state.body_too_large) {
            response.body.clear();
            response.body_error = fmt::format("error reading response body: longer than {} bytes",
                                              *state.max_body);
        } else if (rc != CURLE_OK && !state.stopped_after_head) {
            response.body_error = fmt::format("error reading response body: {}", message);
        }
        return response;
    }
    TransportFailure failure;
    failure.curl_code = static_cast<int>(rc);
    long os_errno = 0;
    curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &os_errno);
    failure.os_errno = static_cast<int>(os_errno);
    failure.message = std::move(message);
    curl_off_t pretransfer = 0;
    curl_easy_getinfo(h, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    failure.maybe_delivered = pretransfer > 0;
    return fail(std::move(failure));
}

runtime::Task<ExchangeResult> send(asio::thread_pool& pool, const HttpClient& client,
                                   HttpRequest request, bool head_only) {
    std::function<ExchangeResult()> exchange = [client, request = std::move(request), head_only] {
        return perform_exchange(client, request, head_only);
    };
    auto outcome = co_await runtime::run_blocking(pool, std::move(exchange));
    co_return std::move(*outcome);
}

std::string url_encode(std::string_view value) { return net::percent_encode(value); }

}  // namespace quorvane::auth_http
