#include "common/archive/tree_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <fmt/format.h>

#include "common/os_error.hpp"

namespace quorvane::archive {

namespace {

std::string entry_error(std::string_view name, std::string_view what) {
    return fmt::format("archive entry {:?} {}", name, what);
}

std::string joined(const std::vector<std::string>& components) {
    std::string out;
    for (const auto& c : components) {
        if (!out.empty()) out += '/';
        out += c;
    }
    return out;
}

}  // namespace

Result<std::optional<std::vector<std::string>>, std::string> entry_components(
    std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return fail(entry_error(name, "has a NUL byte"));
    if (name.find('\\') != std::string_view::npos) {
        return fail(entry_error(name, "has a backslash in its name"));
    }
    if (name.starts_with('/')) return fail(entry_error(name, "is an absolute path"));
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
        return fail(entry_error(name, "has a drive prefix"));
    }
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= name.size()) {
        auto end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        auto part = name.substr(start, end - start);
        if (part == "..") return fail(entry_error(name, "leaves the destination folder (\"..\")"));
        if (!part.empty() && part != ".") components.emplace_back(part);
        start = end + 1;
    }
    if (components.empty()) return std::optional<std::vector<std::string>>{};
    return std::optional(std::move(components));
}

EntryFile::~EntryFile() {
    if (fd_ >= 0) ::close(fd_);
}

Result<void, Error> EntryFile::write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(Error("write failed: " + os_error_text(errno), at_));
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return Ok{};
}

Result<void, Error> EntryFile::close() {
    int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0) {
        return fail(Error("close failed: " + os_error_text(errno), at_));
    }
    return Ok{};
}

Result<TreeWriter, Error> TreeWriter::open(const std::filesystem::path& dest,
                                           const Limits& limits) {
    std::error_code ec;
    std::filesystem::create_directories(dest, ec);
    if (ec) return fail(Error("creating the destination failed: " + os_error_text(ec), dest));
    int fd = ::open(dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail(Error("opening the destination failed: " + os_error_text(errno), dest));
    return TreeWriter(fd, dest, limits);
}

TreeWriter::TreeWriter(TreeWriter&& other) noexcept
    : root_(std::exchange(other.root_, -1)),
      dest_(std::move(other.dest_)),
      limits_(other.limits_),
      entries_(other.entries_),
      bytes_(other.bytes_) {}

TreeWriter::~TreeWriter() {
    if (root_ >= 0) ::close(root_);
}

Result<void, std::string> TreeWriter::count_entry(std::string_view name) {
    if (++entries_ > limits_.max_entries) {
        return fail(entry_error(
            name, fmt::format("passes the cap of {} entries per archive", limits_.max_entries)));
    }
    return Ok{};
}

Result<void, std::string> TreeWriter::check_declared(std::string_view name,
                                                     std::uint64_t size) const {
    if (size > limits_.max_unpacked_bytes - bytes_) {
        return fail(entry_error(
            name, fmt::format("passes the cap of {} unpacked bytes", limits_.max_unpacked_bytes)));
    }
    return Ok{};
}

Result<void, std::string> TreeWriter::count_bytes(std::string_view name, std::uint64_t bytes) {
    QV_TRY_VOID(check_declared(name, bytes));
    bytes_ += bytes;
    return Ok{};
}

std::filesystem::path TreeWriter::place(const std::vector<std::string>& components,
                                        std::size_t depth) const {
    std::filesystem::path at = dest_;
    for (std::size_t i = 0; i < depth; ++i) at /= components[i];
    return at;
}

Error TreeWriter::disk_failure(const std::vector<std::string>& components, std::size_t depth,
                               std::string_view action) const {
    const int code = errno;
    return Error(fmt::format("archive entry {:?}: {} failed: {}", joined(components), action,
                             os_error_text(code)),
                 place(components, depth));
}

Result<int, Error> TreeWriter::open_dirs(const std::vector<std::string>& components,
                                         std::size_t skip_last) {
    int dir = ::dup(root_);
    if (dir < 0) return fail(disk_failure(components, 0, "opening the destination"));
    for (std::size_t i = 0; i + skip_last < components.size(); ++i) {
        const char* part = components[i].c_str();
        if (::mkdirat(dir, part, 0755) != 0 && errno != EEXIST) {
            // The folder it is made in is named: that is the one that refused it.
            auto error = disk_failure(components, i, "creating a folder");
            ::close(dir);
            return fail(std::move(error));
        }
        int next = ::openat(dir, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            auto error = disk_failure(components, i + 1, "opening a folder");
            ::close(dir);
            return fail(std::move(error));
        }
        ::close(dir);
        dir = next;
    }
    return dir;
}

Result<void, Error> TreeWriter::make_dir(const std::vector<std::string>& components) {
    int dir = QV_TRY(open_dirs(components, 0));
    ::close(dir);
    return Ok{};
}

Result<EntryFile, Error> TreeWriter::create_file(const std::vector<std::string>& components,
                                                 std::uint32_t mode) {
    int dir = QV_TRY(open_dirs(components, 1));
    const char* name = components.back().c_str();
    // Whatever had the name goes first (a link goes as a link, never followed), so the new file
    // is our own and takes the entry's mode through the umask like any new file. Only the
    // executable bits travel; the rest is an ordinary user file.
    if (::unlinkat(dir, name, 0) != 0 && errno != ENOENT) {
        auto error = disk_failure(components, components.size(), "replacing the file");
        ::close(dir);
        return fail(std::move(error));
    }
    mode_t perm = 0644 | (mode & 0111);
    int fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, perm);
    if (fd < 0) {
        auto error = disk_failure(components, components.size() - 1, "creating the file");
        ::close(dir);
        return fail(std::move(error));
    }
    ::close(dir);
    return EntryFile(fd, place(components, components.size()));
}

}  // namespace quorvane::archive
