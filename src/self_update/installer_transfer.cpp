#include "self_update/installer_transfer.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <charconv>

#include "common/text.hpp"
#include "net/curl_setup.hpp"

namespace quorvane::self_update {

namespace {

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

std::string_view trim_line(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

bool is_redirect(std::uint16_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct State {
    const std::function<bool(const TransferHead&)>* on_head;
    const std::function<bool(std::string_view)>* on_body;
    TransferHead head;
    bool has_location = false;
    bool head_delivered = false;
    bool stopped = false;  // a callback ended the transfer on purpose
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* s = static_cast<State*>(user);
    const std::size_t n = size * count;
    const std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        s->head = TransferHead{};
        s->has_location = false;
        const auto space = line.find(' ');
        unsigned status = 0;
        if (space != std::string_view::npos && line.size() >= space + 4) {
            std::from_chars(line.data() + space + 1, line.data() + space + 4, status);
        }
        s->head.status = static_cast<std::uint16_t>(status);
        return n;
    }
    const std::string_view content = trim_line(line);
    if (content.empty()) {
        // The end of a head: interim and redirect heads are passed over.
        if (s->head.status < 200 || (is_redirect(s->head.status) && s->has_location)) return n;
        s->head_delivered = true;
        if (!(*s->on_head)(s->head)) {
            s->stopped = true;
            return 0;
        }
        return n;
    }
    const auto colon = content.find(':');
    if (colon == std::string_view::npos) return n;
    const std::string name = ascii_lower(trim_line(content.substr(0, colon)));
    const std::string_view value = trim_line(content.substr(colon + 1));
    if (name == "content-range") {
        s->head.content_range = std::string(value);
    } else if (name == "content-length") {
        std::uint64_t length = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
        if (ec == std::errc() && end == value.data() + value.size())
            s->head.content_length = length;
    } else if (name == "location") {
        s->has_location = true;
    }
    return n;
}

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
    auto* s = static_cast<State*>(user);
    const std::size_t n = size * count;
    if (!s->head_delivered) return n;  // the body of a head that was not the final answer
    if (!(*s->on_body)(std::string_view(data, n))) {
        s->stopped = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return n;
}

}  // namespace

Result<void, std::string> run_transfer(const TransferRequest& request,
                                       const std::function<bool(const TransferHead&)>& on_head,
                                       const std::function<bool(std::string_view)>& on_body) {
    net::init_curl_once();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return fail(std::string("curl init failed"));
    CURL* h = easy.get();

    State state{&on_head, &on_body, {}, false, false, false};
    char error_buffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    // What arrives here is run by the launcher: https only, on every hop.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(request.connect_timeout.count()));
    // No overall limit: a slow link may take long, but not a silent one.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.read_timeout.count()));
    static const std::string no_extra_authorities;
    net::apply_curl_trust(h, request.extra_ca_pem ? *request.extra_ca_pem : no_extra_authorities);
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    if (request.range_from) {
        const std::string range = fmt::format("Range: bytes={}-", *request.range_from);
        headers.reset(curl_slist_append(nullptr, range.c_str()));
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    }
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_data);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);

    const CURLcode rc = curl_easy_perform(h);
    if (rc == CURLE_OK || state.stopped) return Ok{};
    return fail(error_buffer[0] != '\0' ? std::string(error_buffer)
                                        : std::string(curl_easy_strerror(rc)));
}

}  // namespace quorvane::self_update
