#include "gravit/download/download_http_client.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include <curl/curl.h>
#include <fmt/format.h>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "common/text.hpp"
#include "net/curl_setup.hpp"

namespace quorvane::gravit {

namespace {

// Unread body bytes of one transfer above which it pauses until its reader catches up.
constexpr std::size_t pause_threshold = 1 << 20;
constexpr long receive_buffer_size = 128 * 1024;
// The buffers pieces travel in: a waiting reader is woken when one is full.
constexpr std::size_t piece_capacity = 256 * 1024;
// Buffers kept for reuse: enough for six transfers that each have a full backlog, as many
// again being read, and some to spare.
constexpr std::size_t kept_buffers = 64;
// How long bytes wait for a buffer to fill before a waiting reader gets them anyway, so that a
// slow body still shows its progress as it comes.
constexpr std::chrono::milliseconds hand_over_delay{10};
// Finished transfers' handles kept for the next ones.
constexpr std::size_t kept_handles = 8;
// Connections kept for reuse: more than the six transfers a sync runs at once.
constexpr long pooled_connections = 16;
// How long the driver sleeps when nothing happens; wake-ups cut it short.
constexpr std::chrono::milliseconds idle_poll{1000};

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};

bool parse_u64(std::string_view text, std::uint64_t& out) {
    if (text.empty()) return false;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        if (value > (UINT64_MAX - static_cast<unsigned>(c - '0')) / 10) return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    out = value;
    return true;
}

std::string_view trim_line(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

}  // namespace

struct BodyPiece::Pool {
    std::mutex mutex;
    std::vector<std::unique_ptr<char[]>> free;

    std::unique_ptr<char[]> get() {
        {
            std::lock_guard lock(mutex);
            if (!free.empty()) {
                auto buffer = std::move(free.back());
                free.pop_back();
                return buffer;
            }
        }
        return std::make_unique_for_overwrite<char[]>(piece_capacity);
    }

    void put(std::unique_ptr<char[]> buffer) {
        std::lock_guard lock(mutex);
        if (free.size() < kept_buffers) free.push_back(std::move(buffer));
    }
};

BodyPiece::BodyPiece(std::shared_ptr<Pool> pool, std::unique_ptr<char[]> buffer)
    : pool_(std::move(pool)), buffer_(std::move(buffer)) {}

BodyPiece::~BodyPiece() {
    if (pool_ && buffer_) pool_->put(std::move(buffer_));
}

BodyPiece::BodyPiece(BodyPiece&& other) noexcept
    : pool_(std::move(other.pool_)),
      buffer_(std::move(other.buffer_)),
      size_(std::exchange(other.size_, 0)) {}

BodyPiece& BodyPiece::operator=(BodyPiece&& other) noexcept {
    if (this != &other) {
        if (pool_ && buffer_) pool_->put(std::move(buffer_));
        pool_ = std::move(other.pool_);
        buffer_ = std::move(other.buffer_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

std::size_t BodyPiece::append(std::string_view bytes) {
    std::size_t n = std::min(bytes.size(), piece_capacity - size_);
    std::memcpy(buffer_.get() + size_, bytes.data(), n);
    size_ += n;
    return n;
}

bool BodyPiece::full() const {
    return size_ == piece_capacity;
}

// Shared by the driver and the reader of one transfer.
struct Transfer::State : std::enable_shared_from_this<Transfer::State> {
    std::string url;
    std::function<void()> wake;

    // Driver thread only.
    Engine* engine = nullptr;
    CURL* easy = nullptr;
    char error_buffer[CURL_ERROR_SIZE] = {};
    std::uint16_t status = 0;
    std::optional<std::uint64_t> length;
    bool has_location = false;
    bool head_sent = false;
    // When the last bytes of the response arrived (or the request started, or it resumed).
    std::chrono::steady_clock::time_point last_arrival;
    // Since when the reader has had something to take (the head or bytes).
    std::chrono::steady_clock::time_point unread_since;
    bool wake_due = false;

    // Guarded by `mutex`.
    std::mutex mutex;
    std::optional<ResponseHead> head;
    std::vector<BodyPiece> pieces;
    std::size_t unread = 0;
    bool paused = false;
    bool finished = false;
    std::optional<std::string> error;
    // The reader found nothing at its last look and waits to be woken.
    bool reader_waiting = false;
};

struct Transfer::Engine {
    Engine(boost::asio::thread_pool& pool, DownloadClientOptions options,
           std::shared_ptr<const std::string> pem)
        : pool(pool),
          options(options),
          extra_authorities(std::move(pem)),
          multi(curl_multi_init()) {
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, pooled_connections);
    }
    ~Engine() {
        for (auto& [easy, state] : active) {
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
        }
        for (CURL* easy : spare_handles) curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);
    }

    boost::asio::thread_pool& pool;
    const DownloadClientOptions options;
    const std::shared_ptr<const std::string> extra_authorities;
    CURLM* const multi;
    const std::shared_ptr<BodyPiece::Pool> buffers = std::make_shared<BodyPiece::Pool>();

    // Requests from readers, applied by the driver.
    std::mutex mutex;
    std::vector<std::shared_ptr<State>> to_add;
    std::vector<std::shared_ptr<State>> to_cancel;
    std::vector<std::shared_ptr<State>> to_resume;
    bool driving = false;
    // The driver waits in curl_multi_poll and must be woken for new requests.
    bool sleeping = false;

    // Driver thread only.
    std::unordered_map<CURL*, std::shared_ptr<State>> active;
    std::vector<CURL*> spare_handles;
    // Readers to wake once the current round of the driver is over, so that a head, a body
    // and its end that arrive together cost one wake-up.
    std::vector<std::shared_ptr<State>> to_wake;

    static void request(const std::shared_ptr<Engine>& self,
                        std::vector<std::shared_ptr<State>> Engine::*list,
                        std::shared_ptr<State> state) {
        bool start = false;
        bool wake = false;
        {
            std::lock_guard lock(self->mutex);
            (self.get()->*list).push_back(std::move(state));
            if (!self->driving) {
                start = self->driving = true;
            } else {
                // A driver that is busy looks at the lists before it sleeps again.
                wake = std::exchange(self->sleeping, false);
            }
        }
        if (start) {
            boost::asio::post(self->pool, [self] { self->drive(); });
        } else if (wake) {
            curl_multi_wakeup(self->multi);
        }
    }

    void drive() {
        for (;;) {
            std::vector<std::shared_ptr<State>> adds, cancels, resumes;
            {
                std::lock_guard lock(mutex);
                adds.swap(to_add);
                cancels.swap(to_cancel);
                resumes.swap(to_resume);
            }
            for (auto& state : adds) start(std::move(state));
            for (auto& state : cancels) {
                if (is_active(*state)) remove(*state);
            }
            for (auto& state : resumes) {
                if (!is_active(*state)) continue;
                state->last_arrival = std::chrono::steady_clock::now();
                curl_easy_pause(state->easy, CURLPAUSE_CONT);
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                auto it = active.find(msg->easy_handle);
                if (it == active.end()) continue;
                auto state = it->second;
                complete(*state, msg->data.result);
                remove(*state);
            }
            auto wait = sweep();
            for (auto& state : to_wake) {
                state->wake_due = false;
                state->wake();
            }
            to_wake.clear();
            {
                std::lock_guard lock(mutex);
                if (active.empty() && to_add.empty() && to_resume.empty()) {
                    to_cancel.clear();
                    driving = false;
                    return;
                }
                if (!to_add.empty() || !to_cancel.empty() || !to_resume.empty()) continue;
                sleeping = true;
            }
            curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
            std::lock_guard lock(mutex);
            sleeping = false;
        }
    }

    // Ends the transfers that hit the read time-out: one that waited that long for its next
    // bytes fails; one that is paused waits for its reader, not for the server. Hands bytes
    // that waited long enough to their readers. The time until the next hand-over is due.
    std::chrono::milliseconds sweep() {
        auto now = std::chrono::steady_clock::now();
        auto wait = idle_poll;
        std::vector<std::shared_ptr<State>> silent;
        for (const auto& [easy, state] : active) {
            std::lock_guard lock(state->mutex);
            if (state->reader_waiting && (state->unread > 0 || state->head)) {
                auto due = state->unread_since + hand_over_delay;
                if (due <= now) {
                    hand_over(*state);
                } else {
                    wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(due - now));
                }
            }
            if (now - state->last_arrival >= options.read_timeout && !state->paused) {
                silent.push_back(state);
            }
        }
        for (const auto& state : silent) {
            finish(*state, fmt::format("no data received for {} seconds (read timed out)",
                                       options.read_timeout.count()));
            remove(*state);
        }
        return wait;
    }

    // Under the state's mutex: the reader is to be woken at the end of this round.
    void hand_over(State& state) {
        if (!state.reader_waiting) return;
        state.reader_waiting = false;
        if (state.wake_due) return;
        state.wake_due = true;
        to_wake.push_back(state.shared_from_this());
    }

    bool is_active(const State& state) const {
        auto it = active.find(state.easy);
        return state.easy != nullptr && it != active.end() && it->second.get() == &state;
    }

    void remove(State& state) {
        curl_multi_remove_handle(multi, state.easy);
        active.erase(state.easy);
        if (spare_handles.size() < kept_handles) {
            curl_easy_reset(state.easy);
            spare_handles.push_back(state.easy);
        } else {
            curl_easy_cleanup(state.easy);
        }
        state.easy = nullptr;
    }

    std::unique_ptr<CURL, EasyDeleter> new_handle() {
        if (spare_handles.empty()) return std::unique_ptr<CURL, EasyDeleter>(curl_easy_init());
        CURL* easy = spare_handles.back();
        spare_handles.pop_back();
        return std::unique_ptr<CURL, EasyDeleter>(easy);
    }

    void start(std::shared_ptr<State> state) {
        state->engine = this;
        std::unique_ptr<CURL, EasyDeleter> easy = new_handle();
        if (!easy || !configure(easy.get(), *state)) {
            finish(*state, std::string("cannot set up the transfer"));
            return;
        }
        state->easy = easy.get();
        state->last_arrival = std::chrono::steady_clock::now();
        if (curl_multi_add_handle(multi, state->easy) != CURLM_OK) {
            state->easy = nullptr;
            finish(*state, std::string("cannot start the transfer"));
            return;
        }
        active.emplace(easy.release(), std::move(state));
    }

    bool configure(CURL* h, State& state) {
        bool https = ascii_lower(std::string_view(state.url).substr(0, 8)) == "https://";
        bool ok = true;
        auto set = [&](CURLoption option, auto value) {
            ok = ok && curl_easy_setopt(h, option, value) == CURLE_OK;
        };
        set(CURLOPT_URL, state.url.c_str());
        set(CURLOPT_PRIVATE, static_cast<void*>(&state));
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_ERRORBUFFER, state.error_buffer);
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, 10L);
        // A download begun over TLS never continues in the clear.
        set(CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
        set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        set(CURLOPT_HTTPGET, 1L);
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
        set(CURLOPT_MAXAGE_CONN, static_cast<long>(options.idle_timeout.count()));
        set(CURLOPT_BUFFERSIZE, receive_buffer_size);
        set(CURLOPT_HEADERFUNCTION, &on_header);
        set(CURLOPT_HEADERDATA, static_cast<void*>(&state));
        set(CURLOPT_WRITEFUNCTION, &on_body);
        set(CURLOPT_WRITEDATA, static_cast<void*>(&state));
        if (ok) net::apply_curl_trust(h, *extra_authorities);
        return ok;
    }

    // Hands the head over once the final response's head is known. The reader gets it with
    // the first buffer of the body, the end, or after the hand-over delay, whichever is first.
    static void send_head(State& state, ResponseHead head) {
        if (state.head_sent) return;
        state.head_sent = true;
        std::lock_guard lock(state.mutex);
        state.head = head;
        state.unread_since = state.last_arrival;
    }

    static ResponseHead head_from_library(CURL* h) {
        long code = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
        curl_off_t length = -1;
        curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        ResponseHead head{static_cast<std::uint16_t>(code), std::nullopt};
        if (length >= 0) head.content_length = static_cast<std::uint64_t>(length);
        return head;
    }

    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
        auto& state = *static_cast<State*>(user);
        std::size_t n = size * count;
        state.last_arrival = std::chrono::steady_clock::now();
        std::string_view line = trim_line(std::string_view(data, n));
        if (line.starts_with("HTTP/")) {
            // A new head: an interim one, a redirect, or the final one.
            state.status = 0;
            state.length.reset();
            state.has_location = false;
            auto space = line.find(' ');
            std::uint64_t code = 0;
            if (space != std::string_view::npos && parse_u64(line.substr(space + 1, 3), code)) {
                state.status = static_cast<std::uint16_t>(code);
            }
            return n;
        }
        if (line.empty()) {
            bool followed = state.status >= 300 && state.status < 400 && state.has_location;
            if (state.status >= 200 && !followed) send_head(state, {state.status, state.length});
            return n;
        }
        auto colon = line.find(':');
        if (colon == std::string_view::npos) return n;
        std::string name = ascii_lower(line.substr(0, colon));
        std::string_view value = trim_line(line.substr(colon + 1));
        std::uint64_t length = 0;
        if (name == "content-length" && parse_u64(value, length)) state.length = length;
        if (name == "location" && !value.empty()) state.has_location = true;
        return n;
    }

    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
        auto& state = *static_cast<State*>(user);
        std::size_t n = size * count;
        state.last_arrival = std::chrono::steady_clock::now();
        if (!state.head_sent) send_head(state, head_from_library(state.easy));
        std::lock_guard lock(state.mutex);
        if (state.unread >= pause_threshold) {
            state.paused = true;
            return CURL_WRITEFUNC_PAUSE;  // the same bytes come again once resumed
        }
        if (state.unread == 0 && !state.head) state.unread_since = state.last_arrival;
        std::string_view bytes(data, n);
        while (!bytes.empty()) {
            if (state.pieces.empty() || state.pieces.back().full()) {
                state.pieces.emplace_back(state.engine->buffers, state.engine->buffers->get());
            }
            bytes.remove_prefix(state.pieces.back().append(bytes));
        }
        state.unread += n;
        if (state.unread >= piece_capacity) state.engine->hand_over(state);
        return n;
    }

    void complete(State& state, CURLcode result) {
        if (result == CURLE_OK) {
            if (!state.head_sent) send_head(state, head_from_library(state.easy));
            finish(state, std::nullopt);
            return;
        }
        finish(state, state.error_buffer[0] != '\0' ? std::string(state.error_buffer)
                                                    : std::string(curl_easy_strerror(result)));
    }

    static void finish(State& state, std::optional<std::string> error) {
        std::lock_guard lock(state.mutex);
        state.finished = true;
        state.error = std::move(error);
        state.engine->hand_over(state);
    }
};

Transfer::Transfer(std::shared_ptr<Engine> engine, std::shared_ptr<State> state)
    : engine_(std::move(engine)), state_(std::move(state)) {}

Transfer::~Transfer() {
    bool running;
    {
        std::lock_guard lock(state_->mutex);
        running = !state_->finished;
    }
    if (running) Engine::request(engine_, &Engine::to_cancel, state_);
}

TransferUpdate Transfer::take() {
    TransferUpdate update;
    bool resume = false;
    {
        std::lock_guard lock(state_->mutex);
        update.head = std::exchange(state_->head, std::nullopt);
        update.pieces.swap(state_->pieces);
        state_->unread = 0;
        update.finished = state_->finished;
        if (update.finished) update.error = state_->error;
        resume = std::exchange(state_->paused, false);
        state_->reader_waiting = !update.head && update.pieces.empty() && !update.finished;
    }
    if (resume) Engine::request(engine_, &Engine::to_resume, state_);
    return update;
}

DownloadClient::DownloadClient(boost::asio::thread_pool& pool, DownloadClientOptions options,
                               std::shared_ptr<const std::string> extra_authorities)
    : engine_(std::make_shared<Transfer::Engine>(pool, options, std::move(extra_authorities))) {}

DownloadClient::~DownloadClient() = default;

std::unique_ptr<Transfer> DownloadClient::get(std::string url, std::function<void()> wake) const {
    auto state = std::make_shared<Transfer::State>();
    state->url = std::move(url);
    state->wake = std::move(wake);
    Transfer::Engine::request(engine_, &Transfer::Engine::to_add, state);
    return std::unique_ptr<Transfer>(new Transfer(engine_, std::move(state)));
}

const DownloadClientOptions& DownloadClient::options() const {
    return engine_->options;
}

boost::asio::thread_pool& DownloadClient::blocking_pool() const {
    return engine_->pool;
}

LsResult<DownloadClientPtr> download_http_client(boost::asio::thread_pool& pool,
                                                 DownloadClientOptions options) {
    net::init_curl_once();
    auto pem = net::load_extra_authorities();
    if (!pem) return fail(LaunchServerError::http(std::move(pem).error()));
    return std::make_shared<DownloadClient>(pool, options, std::move(*pem));
}

}  // namespace quorvane::gravit
