#pragma once
// Where unpacked entries go: a destination folder that an archive can never write outside of.
// Entry names are checked before anything is made, every folder on the way is opened relative
// to its parent without following links, and files are created with O_NOFOLLOW, so neither a
// hostile name nor a link already in the folder can redirect a write.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/archive/archive.hpp"
#include "common/result.hpp"

namespace quorvane::archive {

// The folder components of an entry name, or nothing for a name that names no file (empty,
// "." or "./"). Names with a ".." component, absolute names, drive prefixes, backslashes and
// NUL bytes are refused with a text that names the entry.
Result<std::optional<std::vector<std::string>>, std::string> entry_components(
    std::string_view name);

// An open file being written at `at`; closed when it goes.
class EntryFile {
public:
    EntryFile(int fd, std::filesystem::path at) : fd_(fd), at_(std::move(at)) {}
    EntryFile(EntryFile&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)), at_(std::move(other.at_)) {}
    EntryFile& operator=(EntryFile&&) = delete;
    ~EntryFile();

    Result<void, Error> write(std::span<const std::uint8_t> bytes);
    // Closes the file, reporting a failed close (a late write error).
    Result<void, Error> close();

private:
    int fd_;
    std::filesystem::path at_;
};

class TreeWriter {
public:
    // Creates the destination with its parents and opens it. Failures of the destination's disk
    // name the folder or file they met (see Error).
    static Result<TreeWriter, Error> open(const std::filesystem::path& dest, const Limits& limits);
    TreeWriter(TreeWriter&& other) noexcept;
    TreeWriter& operator=(TreeWriter&&) = delete;
    ~TreeWriter();

    // Counts one archive entry against the entry cap, whatever becomes of it.
    Result<void, std::string> count_entry(std::string_view name);
    // Refuses an entry whose declared size alone would pass the size cap, before any byte.
    Result<void, std::string> check_declared(std::string_view name, std::uint64_t size) const;
    // Counts bytes about to be written against the size cap, so a header that lies about its
    // size is stopped at the cap too.
    Result<void, std::string> count_bytes(std::string_view name, std::uint64_t bytes);

    Result<void, Error> make_dir(const std::vector<std::string>& components);
    // Creates the file anew (whatever had its name is removed first), its folders first;
    // `mode` brings the entry's permission bits, of which only the executable ones are kept.
    Result<EntryFile, Error> create_file(const std::vector<std::string>& components,
                                         std::uint32_t mode);

private:
    TreeWriter(int root, std::filesystem::path dest, Limits limits)
        : root_(root), dest_(std::move(dest)), limits_(limits) {}
    // Opens (creating when missing) the folders of `components`, the last `skip_last` left out.
    Result<int, Error> open_dirs(const std::vector<std::string>& components, std::size_t skip_last);
    // Where the first `depth` parts of `components` lie on disk.
    std::filesystem::path place(const std::vector<std::string>& components,
                                std::size_t depth) const;
    // The failure of `action` on the entry `components`, met at its first `depth` parts.
    Error disk_failure(const std::vector<std::string>& components, std::size_t depth,
                       std::string_view action) const;

    int root_;
    std::filesystem::path dest_;
    Limits limits_;
    std::uint64_t entries_ = 0;
    std::uint64_t bytes_ = 0;
};

}  // namespace quorvane::archive
