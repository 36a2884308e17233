#include "common/archive/zip_index.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <optional>

#include <fmt/format.h>

#include "common/os_error.hpp"

namespace quorvane::archive {

namespace {

constexpr std::uint32_t eocd_signature = 0x06054b50;
constexpr std::uint32_t zip64_locator_signature = 0x07064b50;
constexpr std::uint32_t zip64_eocd_signature = 0x06064b50;
constexpr std::uint32_t central_signature = 0x02014b50;
constexpr std::uint32_t local_signature = 0x04034b50;
constexpr std::size_t eocd_size = 22;
constexpr std::size_t zip64_locator_size = 20;
constexpr std::size_t zip64_eocd_size = 56;
constexpr std::size_t central_size = 46;
constexpr std::size_t local_size = 30;

// Little-endian fields of a byte buffer, bounds-checked by the caller.
class Fields {
public:
    Fields(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t size() const { return size_; }
    std::uint64_t get(std::size_t at, unsigned width) const {
        std::uint64_t value = 0;
        for (unsigned i = 0; i < width; ++i) value |= std::uint64_t{data_[at + i]} << (8 * i);
        return value;
    }
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(get(at, 2)); }
    std::uint32_t u32(std::size_t at) const { return static_cast<std::uint32_t>(get(at, 4)); }
    std::uint64_t u64(std::size_t at) const { return get(at, 8); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

std::string corrupt(std::string_view what) {
    return fmt::format("zip file is damaged: {}", what);
}

struct Directory {
    std::uint64_t entries = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    // Where the directory should end: the end record or the Zip64 end record. Bytes put in
    // front of the archive (a self-extracting stub) shift every stated offset by the same amount.
    std::uint64_t end = 0;
};

Result<Directory, std::string> find_directory(int fd, std::uint64_t file_size) {
    if (file_size < eocd_size) return fail(corrupt("no end of central directory"));
    std::size_t tail_size =
        static_cast<std::size_t>(std::min<std::uint64_t>(file_size, 0xffff + eocd_size));
    std::vector<std::uint8_t> tail(tail_size);
    std::uint64_t tail_start = file_size - tail_size;
    QV_TRY_VOID(read_exact_at(fd, tail.data(), tail.size(), tail_start));
    Fields f(tail.data(), tail.size());
    std::size_t at = tail_size - eocd_size + 1;
    bool found = false;
    while (at-- > 0) {
        if (f.u32(at) == eocd_signature && at + eocd_size + f.u16(at + 20) <= tail_size) {
            found = true;
            break;
        }
    }
    if (!found) return fail(corrupt("no end of central directory"));
    Directory dir{f.u16(at + 10), f.u32(at + 12), f.u32(at + 16), tail_start + at};
    if (f.u16(at + 4) != 0 || f.u16(at + 6) != 0)
        return fail(std::string("split zip files are not supported"));
    bool zip64 = dir.entries == 0xffff || dir.size == 0xffffffff || dir.offset == 0xffffffff;
    std::uint64_t eocd_pos = tail_start + at;
    if (zip64 && eocd_pos >= zip64_locator_size) {
        std::uint8_t locator[zip64_locator_size];
        QV_TRY_VOID(read_exact_at(fd, locator, sizeof locator, eocd_pos - zip64_locator_size));
        Fields l(locator, sizeof locator);
        if (l.u32(0) == zip64_locator_signature) {
            // The locator states where the record is; in a shifted archive it sits instead
            // right before the locator (when it carries no extensible data).
            std::uint64_t stated = l.u64(8);
            std::uint64_t before =
                eocd_pos - std::min<std::uint64_t>(eocd_pos, zip64_locator_size + zip64_eocd_size);
            std::optional<Directory> found64;
            for (std::uint64_t pos : {stated, before}) {
                std::uint8_t record[zip64_eocd_size];
                if (pos + zip64_eocd_size > eocd_pos ||
                    !read_exact_at(fd, record, sizeof record, pos)) {
                    continue;
                }
                Fields r(record, sizeof record);
                if (r.u32(0) != zip64_eocd_signature) continue;
                found64 = Directory{r.u64(32), r.u64(40), r.u64(48), pos};
                break;
            }
            if (!found64) return fail(corrupt("bad Zip64 end record"));
            dir = *found64;
        }
    }
    if (dir.size > dir.end || dir.offset > dir.end - dir.size) {
        return fail(corrupt("central directory out of bounds"));
    }
    return dir;
}

// Values the Zip64 extra field replaces when the fixed fields hold their all-ones marker.
void apply_zip64_extra(ZipRecord& record, Fields extra, bool wide_size, bool wide_csize,
                       bool wide_offset) {
    std::size_t at = 0;
    while (at + 4 <= extra.size()) {
        std::uint16_t id = extra.u16(at);
        std::size_t len = extra.u16(at + 2);
        std::size_t body = at + 4;
        if (body + len > extra.size()) return;
        if (id == 0x0001) {
            std::size_t p = body;
            if (wide_size && p + 8 <= body + len) record.size = extra.u64(p), p += 8;
            if (wide_csize && p + 8 <= body + len) record.compressed_size = extra.u64(p), p += 8;
            if (wide_offset && p + 8 <= body + len) record.header_offset = extra.u64(p), p += 8;
            return;
        }
        at = body + len;
    }
}

}  // namespace

Result<void, std::string> read_exact_at(int fd, void* buffer, std::size_t size,
                                        std::uint64_t offset) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (size > 0) {
        ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("reading the zip file failed: " + os_error_text(errno));
        }
        if (n == 0) return fail(corrupt("unexpected end of file"));
        out += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return Ok{};
}

Result<std::vector<ZipRecord>, std::string> read_zip_index(int fd, std::uint64_t max_entries) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail("reading the zip file failed: " + os_error_text(errno));
    auto dir = QV_TRY(find_directory(fd, static_cast<std::uint64_t>(st.st_size)));
    if (dir.entries > max_entries) {
        return fail(fmt::format("zip file has {} entries, more than the cap of {}", dir.entries,
                                max_entries));
    }
    std::uint64_t shift = dir.end - dir.size - dir.offset;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(dir.size));
    QV_TRY_VOID(read_exact_at(fd, data.data(), data.size(), dir.offset + shift));
    Fields f(data.data(), data.size());
    std::vector<ZipRecord> records;
    records.reserve(static_cast<std::size_t>(dir.entries));
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < dir.entries; ++i) {
        if (at + central_size > f.size() || f.u32(at) != central_signature) {
            return fail(corrupt("bad central directory record"));
        }
        std::size_t name_len = f.u16(at + 28);
        std::size_t extra_len = f.u16(at + 30);
        std::size_t comment_len = f.u16(at + 32);
        std::size_t next = at + central_size + name_len + extra_len + comment_len;
        if (next > f.size()) return fail(corrupt("bad central directory record"));
        ZipRecord record;
        record.made_by_host = static_cast<std::uint8_t>(f.u16(at + 4) >> 8);
        record.flags = f.u16(at + 8);
        record.method = f.u16(at + 10);
        record.crc32 = f.u32(at + 16);
        record.compressed_size = f.u32(at + 20);
        record.size = f.u32(at + 24);
        record.external_attributes = f.u32(at + 38);
        record.header_offset = f.u32(at + 42);
        const auto* name = data.data() + at + central_size;
        record.name.assign(reinterpret_cast<const char*>(name), name_len);
        apply_zip64_extra(record, Fields(name + name_len, extra_len), record.size == 0xffffffff,
                          record.compressed_size == 0xffffffff, record.header_offset == 0xffffffff);
        record.header_offset += shift;
        records.push_back(std::move(record));
        at = next;
    }
    return records;
}

Result<std::uint64_t, std::string> zip_data_offset(int fd, const ZipRecord& record) {
    std::uint8_t header[local_size];
    QV_TRY_VOID(read_exact_at(fd, header, sizeof header, record.header_offset));
    Fields f(header, sizeof header);
    if (f.u32(0) != local_signature) return fail(corrupt("bad local header"));
    return record.header_offset + local_size + f.u16(26) + f.u16(28);
}

}  // namespace quorvane::archive
