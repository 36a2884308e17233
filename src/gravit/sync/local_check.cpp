#include "gravit/sync/local_check.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include <boost/asio/post.hpp>

#include "common/digest.hpp"
#include "common/text.hpp"
#include "gravit/sync/hashed_dir.hpp"
#include "gravit/sync/local_scan.hpp"

namespace quorvane::gravit {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t sha1_size = 20;
// Files without a text extension get the line-end tolerance only below this size.
constexpr std::uint64_t largest_plain_text = 1'999'999;
constexpr std::size_t piece_size = 1 << 16;

bool has_text_extension(const fs::path& path) {
    static constexpr std::array<std::string_view, 9> extensions = {
        "txt", "lua", "cfg", "xmp", "json", "toml", "lang", "mcmeta", "properties"};
    const std::string name = path.filename().native();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    const std::string ext = ascii_lower(std::string_view(name).substr(dot + 1));
    return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

bool is_plain_text_byte(unsigned char c) {
    return (c >= 32 && c <= 126) || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Streams a file through SHA-1 with every CR LF pair turned into LF. A CR that ends one piece
// waits for the first byte of the next, so pairs split between pieces are still joined.
class CrlfNormaliser {
public:
    explicit CrlfNormaliser(std::uint64_t limit) : limit_(limit) {}

    // False once the normalised text has grown past `limit` (it can only grow).
    bool feed(std::string_view piece) {
        std::size_t run_start = 0;
        for (std::size_t i = 0; i < piece.size(); ++i) {
            const char c = piece[i];
            if (pending_cr_) {
                pending_cr_ = false;
                if (c != '\n') emit("\r");
            }
            if (c == '\r') {
                emit(piece.substr(run_start, i - run_start));
                pending_cr_ = true;
                run_start = i + 1;
            }
        }
        emit(piece.substr(run_start));
        return length_ <= limit_;
    }

    // The normalised length and SHA-1 (a CR at the very end stays).
    std::pair<std::uint64_t, std::string> finish() {
        if (pending_cr_) emit("\r");
        pending_cr_ = false;
        return {length_, sha1_.finish()};
    }

private:
    void emit(std::string_view bytes) {
        length_ += bytes.size();
        sha1_.update(bytes);
    }

    Digest sha1_{DigestKind::Sha1};
    std::uint64_t length_ = 0;
    std::uint64_t limit_;
    bool pending_cr_ = false;
};

// The tolerance for a file whose length differs from the server's: the file's bytes with CR LF
// turned into LF must have the server's size (and digest, when usable).
bool matches_after_line_ends(const fs::path& path, std::uint64_t file_size, std::uint64_t size,
                             const std::optional<std::string>& digest) {
    const bool text_extension = has_text_extension(path);
    if (!text_extension && (file_size == 0 || file_size > largest_plain_text)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    CrlfNormaliser normaliser(size);
    std::vector<char> buffer(piece_size);
    bool saw_cr = false;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        const std::string_view piece(buffer.data(), got);
        if (!text_extension) {
            for (unsigned char c : piece) {
                if (!is_plain_text_byte(c)) return false;
            }
            saw_cr = saw_cr || piece.find('\r') != std::string_view::npos;
        }
        if (!normaliser.feed(piece)) return false;
    }
    if (in.bad()) return false;
    if (!text_extension && !saw_cr) return false;
    const auto [length, sha1] = normaliser.finish();
    if (length != size) return false;
    return !digest || digest->size() != sha1_size || sha1 == *digest;
}

bool has_hidden_component(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (is_hidden_name(path.substr(start, end - start))) return true;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return false;
}

// A file that lies behind a link here (or behind anything but a folder) is the link target's,
// never the server's: it never matches, and the download replaces the link.
bool item_matches(const fs::path& folder, const DownloadItem& item) {
    const TreePath names = split_tree_path(item.path);
    if (names.size() > 1) {
        const auto parent = platform::find_entry_below(
            folder, std::span<const std::string>(names).first(names.size() - 1));
        if (!parent || parent->kind != platform::EntryKind::folder) return false;
    }
    return verify_local_file(folder / item.path, item.size, item.digest);
}

// Drops the items marked valid, keeping the order of the rest.
void erase_valid(std::vector<DownloadItem>& items, const std::vector<char>& valid) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!valid[i]) {
            if (kept != i) items[kept] = std::move(items[i]);
            ++kept;
        }
    }
    items.resize(kept);
}

// Work shared by the threads of one parallel check. Helpers that start after the caller has
// finished find nothing to do and leave at once, so the caller never waits for a helper that
// the pool has not started (its threads may all be busy).
struct ParallelCheck {
    const std::vector<DownloadItem>* items;
    fs::path folder;
    std::vector<char> valid;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable idle;
    std::size_t active = 0;
    bool closed = false;

    void work() {
        for (std::size_t i = next++; i < items->size(); i = next++) {
            valid[i] = item_matches(folder, (*items)[i]);
        }
    }
    void help() {
        {
            std::lock_guard lock(mutex);
            if (closed) return;
            ++active;
        }
        work();
        std::lock_guard lock(mutex);
        if (--active == 0) idle.notify_all();
    }
    void finish() {
        std::unique_lock lock(mutex);
        closed = true;
        idle.wait(lock, [this] { return active == 0; });
    }
};

}  // namespace

bool verify_local_file(const fs::path& path, std::uint64_t size,
                       const std::optional<std::string>& digest) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::is_regular_file(status)) return false;
    const std::uint64_t file_size = fs::file_size(path, ec);
    if (ec) return false;
    const bool usable_digest = digest && digest->size() == sha1_size;
    if (file_size == size) {
        if (!usable_digest) return true;
        auto sha1 = sha1_file(path);
        return sha1 && *sha1 == *digest;
    }
    return matches_after_line_ends(path, file_size, size, digest);
}

void drop_hidden_items(std::vector<DownloadItem>& items) {
    std::erase_if(items, [](const DownloadItem& item) { return has_hidden_component(item.path); });
}

void keep_invalid_items(std::vector<DownloadItem>& items, const fs::path& folder) {
    std::vector<char> valid(items.size(), 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        valid[i] = item_matches(folder, items[i]);
    }
    erase_valid(items, valid);
}

void keep_invalid_items(std::vector<DownloadItem>& items, const fs::path& folder,
                        boost::asio::thread_pool& pool) {
    if (items.size() < 2) return keep_invalid_items(items, folder);
    auto check = std::make_shared<ParallelCheck>();
    check->items = &items;
    check->folder = folder;
    check->valid.assign(items.size(), 0);
    const std::size_t helpers =
        std::min<std::size_t>(items.size() - 1, std::max(1u, std::thread::hardware_concurrency()));
    for (std::size_t i = 0; i < helpers; ++i) {
        boost::asio::post(pool, [check] { check->help(); });
    }
    check->work();
    check->finish();
    erase_valid(items, check->valid);
}

}  // namespace quorvane::gravit
