#pragma once
// Unpacking of the archives the launcher downloads (Java runtimes): zip and gzip-compressed tar,
// told apart by their first bytes. Links and device entries are skipped, names that would
// leave the destination are refused, every entry's size (and, for zip, its CRC-32; for tar.gz,
// the gzip stream's) is checked, and caps bound the number of entries and the unpacked bytes.
// Executable bits of Unix entries are kept. Blocking: callers run it on the blocking pool.
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/result.hpp"

namespace quorvane::archive {

struct Limits {
    std::uint64_t max_entries = 100'000;
    std::uint64_t max_unpacked_bytes = std::uint64_t{4} << 30;
};

// Why an unpacking stopped: a fault of the archive itself (damaged, refused, past a cap), or,
// with `at` set, a failure of the disk at that folder or file (the destination's, or the
// archive file's).
struct Error {
    Error() = default;
    Error(std::string text) : text(std::move(text)) {}
    Error(std::string text, std::filesystem::path at) : text(std::move(text)), at(std::move(at)) {}

    std::string text;
    std::filesystem::path at;
};

// Unpacks `archive` into `dest` (created when missing). On failure what was written so far
// stays; callers unpack into a staging folder they throw away.
Result<void, Error> extract_archive(const std::filesystem::path& archive,
                                    const std::filesystem::path& dest, const Limits& limits = {});

}  // namespace quorvane::archive
