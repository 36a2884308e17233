#pragma once
// The central directory of a zip file, read on its own: libarchive decodes the entries it has a
// method for but tells neither an entry's method nor where its data lies, and those are what a
// Deflate64 entry needs to reach our own decoder. Entry names come from here too, as the raw
// bytes the archive holds, whatever the process locale.
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace quorvane::archive {

struct ZipRecord {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t size = 0;
    // Of the entry's local header, from the start of the file.
    std::uint64_t header_offset = 0;
    std::uint8_t made_by_host = 0;
    std::uint32_t external_attributes = 0;

    bool encrypted() const { return (flags & 1u) != 0; }
    // The Unix permission bits when the entry was made on Unix, else nothing.
    std::uint32_t unix_mode() const {
        return made_by_host == 3 ? (external_attributes >> 16) & 07777u : 0u;
    }
};

inline constexpr std::uint16_t zip_method_deflate64 = 9;

// The records of the file open as `fd`, in central-directory order. More than `max_entries`
// records fail before any is read.
Result<std::vector<ZipRecord>, std::string> read_zip_index(int fd, std::uint64_t max_entries);

// Where the entry's compressed bytes begin (after its local header).
Result<std::uint64_t, std::string> zip_data_offset(int fd, const ZipRecord& record);

// Reads exactly `size` bytes at `offset`; a short read is an error.
Result<void, std::string> read_exact_at(int fd, void* buffer, std::size_t size,
                                        std::uint64_t offset);

}  // namespace quorvane::archive
