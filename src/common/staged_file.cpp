/*
 * Writes a file under a temporary name and puts it in place with one rename. StagedFile::create
 * opens the temporary file, write fills it, and commit closes and renames it. fd_ and pending_
 * record what is left to clean up, so discard, which the destructor also runs, can be called at
 * any point.
 */
#include "common/staged_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace quorvane {

namespace {

// Gives a write that stores nothing its own message, as there is no errno value for it.
class WriteZeroCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "write zero"; }
    std::string message(int) const override { return "failed to write whole buffer"; }
};

std::error_code write_zero() {
    // Static because an error_code keeps a pointer to its category.
    static const WriteZeroCategory category;
    return {1, category};
}

std::error_code last_error() {
    return {errno, std::system_category()};
}

// Room for the suffix within the usual 255-byte name limit.
constexpr std::size_t max_stem = 200;
constexpr std::string_view staged_mark = ".part-";
// mkostemp fills this many letters and digits in.
constexpr std::size_t unique_letters = 6;

}  // namespace

// For example, 0555 becomes 0755. The mask drops the file type bits that st_mode also carries.
unsigned replacement_mode(unsigned existing_mode) {
    // The run bits of a runtime's programs carry over; a mode that shuts the owner out does
    // not, since a file is often replaced precisely because it could not be read.
    return (existing_mode & 07777) | S_IRUSR | S_IWUSR;
}

Result<StagedFile, std::error_code> StagedFile::create(const std::filesystem::path& target) {
    std::string name = target.filename().string().substr(0, max_stem);
    // Placed in the target's own folder because rename cannot cross file systems.
    std::string temp =
        (target.parent_path() / (name + std::string(staged_mark) + "XXXXXX")).string();
    // mkostemp overwrites the six X in temp itself, so temp then holds the real name.
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail(last_error());
    // mkostemp makes the file 0600; the result is an ordinary file of the player's.
    mode_t mode = 0644;
    struct stat st {};
    // lstat does not follow a symbolic link, so a link as target gets the default mode, and the
    // rename replaces the link itself.
    if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        mode = replacement_mode(st.st_mode);
    }
    ::fchmod(fd, mode);
    return StagedFile(target, temp, fd);
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      fd_(std::exchange(other.fd_, -1)),
      pending_(std::exchange(other.pending_, false)) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    if (this != &other) {
        // Drops this object's own unfinished file before its path is overwritten.
        discard();
        target_ = std::move(other.target_);
        temp_ = std::move(other.temp_);
        fd_ = std::exchange(other.fd_, -1);
        pending_ = std::exchange(other.pending_, false);
    }
    return *this;
}

StagedFile::~StagedFile() {
    discard();
}

Result<void, std::error_code> StagedFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(last_error());
        }
        if (n == 0) return fail(write_zero());
        // write may take fewer bytes than asked, so the rest goes round again.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return Ok{};
}

Result<void, std::error_code> StagedFile::close() {
    if (fd_ < 0) return Ok{};
    // fd_ is cleared before the result is known, so a failed close is not repeated on a number
    // that may have been reused.
    int rc = ::close(std::exchange(fd_, -1));
    if (rc != 0 && errno != EINTR) return fail(last_error());
    return Ok{};
}

Result<void, std::error_code> StagedFile::commit() {
    QV_TRY_VOID(close());
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail(last_error());
    // Reached only after the rename; on an earlier failure pending_ stays true and the destructor
    // removes the file.
    pending_ = false;
    return Ok{};
}

void StagedFile::discard() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (pending_) {
        ::unlink(temp_.c_str());
        pending_ = false;
    }
}

bool is_staged_file_name(std::string_view name) {
    // Requires at least one character before the mark: "a.part-Ab12Cd" has 13 characters and
    // passes, ".part-Ab12Cd" has 12 and does not. It also keeps the subtractions below from
    // wrapping.
    if (name.size() <= staged_mark.size() + unique_letters) return false;
    const std::string_view tail = name.substr(name.size() - unique_letters);
    const std::string_view mark =
        name.substr(name.size() - unique_letters - staged_mark.size(), staged_mark.size());
    return mark == staged_mark && std::all_of(tail.begin(), tail.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
           });
}

}  // namespace quorvane
