// Zip: libarchive decodes every method it has (stored, deflate, bzip2, LZMA, xz, zstd) and checks
// each entry's CRC-32 and size; Deflate64 entries go to our own decoder, found through the
// central directory we read ourselves.
#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>
#include <algorithm>
#include <array>
#include <memory>

#include <fmt/format.h>

#include "common/archive/inflate64.hpp"
#include "common/archive/readers.hpp"
#include "common/archive/zip_index.hpp"

namespace quorvane::archive {

namespace {

using ReaderPtr = std::unique_ptr<struct archive, decltype(&archive_read_free)>;

std::string entry_error(std::string_view name, std::string_view what) {
    return fmt::format("archive entry {:?}: {}", name, what);
}

std::string_view without_trailing_slash(std::string_view name) {
    while (name.ends_with('/')) name.remove_suffix(1);
    return name;
}

// libarchive walks the entries in the order of their local headers and keeps one entry per
// header; the index is lined up the same way so that each entry meets its record.
std::vector<const ZipRecord*> in_header_order(const std::vector<ZipRecord>& records) {
    std::vector<const ZipRecord*> order;
    order.reserve(records.size());
    for (const auto& r : records) order.push_back(&r);
    std::stable_sort(order.begin(), order.end(), [](const ZipRecord* a, const ZipRecord* b) {
        return a->header_offset < b->header_offset;
    });
    auto same_header = [](const ZipRecord* a, const ZipRecord* b) {
        return a->header_offset == b->header_offset;
    };
    order.erase(std::unique(order.begin(), order.end(), same_header), order.end());
    return order;
}

Result<void, Error> check_result(const ZipRecord& record, std::uint64_t size, std::uint32_t crc) {
    if (size != record.size) {
        return fail(entry_error(
            record.name, fmt::format("unpacked {} bytes, its header says {}", size, record.size)));
    }
    if (crc != record.crc32) {
        return fail(entry_error(
            record.name,
            fmt::format("bad CRC-32 {:08x}, its header says {:08x}", crc, record.crc32)));
    }
    return Ok{};
}

Result<void, Error> copy_from_reader(struct archive* a, const ZipRecord& record, EntryFile& file,
                                     TreeWriter& out) {
    std::array<std::uint8_t, 65536> buffer;
    std::uint64_t written = 0;
    for (;;) {
        la_ssize_t n = archive_read_data(a, buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) return fail(entry_error(record.name, reader_error(a)));
        auto bytes = std::span<const std::uint8_t>(buffer).first(static_cast<std::size_t>(n));
        QV_TRY_VOID(out.count_bytes(record.name, bytes.size()));
        QV_TRY_VOID(file.write(bytes));
        written += bytes.size();
    }
    // libarchive has checked the CRC-32 and the size; the size is checked once more against the
    // index, the record the unpacked-size cap was measured on.
    if (written != record.size) return check_result(record, written, record.crc32);
    return Ok{};
}

Result<void, Error> inflate_deflate64(int fd, const ZipRecord& record, EntryFile& file,
                                      TreeWriter& out) {
    std::uint64_t offset = QV_TRY(zip_data_offset(fd, record));
    std::uint64_t remaining = record.compressed_size;
    InflateSource source = [&](std::span<std::uint8_t> buffer) -> Result<std::size_t, std::string> {
        auto n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), remaining));
        if (n == 0) return std::size_t{0};
        QV_TRY_VOID(read_exact_at(fd, buffer.data(), n, offset));
        offset += n;
        remaining -= n;
        return n;
    };
    uLong crc = crc32(0L, Z_NULL, 0);
    std::optional<Error> sink_error;
    InflateSink sink = [&](std::span<const std::uint8_t> bytes) -> Result<void, std::string> {
        if (auto counted = out.count_bytes(record.name, bytes.size()); !counted) {
            sink_error = counted.error();
        } else if (auto written = file.write(bytes); !written) {
            sink_error = written.error();
        }
        if (sink_error) return fail(sink_error->text);
        crc = crc32_z(crc, bytes.data(), bytes.size());
        return Ok{};
    };
    auto produced = inflate_stream(InflateMode::deflate64, source, sink);
    if (!produced) {
        if (sink_error) return fail(std::move(*sink_error));
        return fail(entry_error(record.name, "Deflate64 data is damaged: " + produced.error()));
    }
    return check_result(record, *produced, static_cast<std::uint32_t>(crc));
}

std::string mismatch() {
    return "zip file is damaged: its entries do not match its central directory";
}

Result<void, Error> extract_entry(struct archive* a, int fd, const ZipRecord& record,
                                  const std::vector<std::string>& components,
                                  struct archive_entry* entry, TreeWriter& out) {
    auto type = archive_entry_filetype(entry);
    if (type == AE_IFDIR) return out.make_dir(components);
    // Links, devices and the like are never made.
    if (type != AE_IFREG) return Ok{};
    if (record.encrypted()) return fail(entry_error(record.name, "is encrypted"));
    QV_TRY_VOID(out.check_declared(record.name, record.size));
    auto file = QV_TRY(out.create_file(components, record.unix_mode()));
    if (record.method == zip_method_deflate64) {
        QV_TRY_VOID(inflate_deflate64(fd, record, file, out));
    } else {
        QV_TRY_VOID(copy_from_reader(a, record, file, out));
    }
    return file.close();
}

}  // namespace

Result<void, Error> extract_zip_file(int fd, TreeWriter& out, const Limits& limits) {
    auto records = QV_TRY(read_zip_index(fd, limits.max_entries));
    auto order = in_header_order(records);
    ReaderPtr reader(archive_read_new(), &archive_read_free);
    if (!reader) return fail(std::string("cannot start the zip reader"));
    archive_read_support_format_zip_seekable(reader.get());
    if (archive_read_open_fd(reader.get(), fd, 65536) != ARCHIVE_OK) {
        return fail(reader_error(reader.get()));
    }
    std::size_t next = 0;
    for (;;) {
        struct archive_entry* entry = nullptr;
        int r = archive_read_next_header(reader.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        // A warning here is about the name's conversion to the locale; the name comes from the
        // index anyway.
        if (r < ARCHIVE_WARN) return fail(reader_error(reader.get()));
        if (next == order.size()) return fail(mismatch());
        const ZipRecord& record = *order[next++];
        QV_TRY_VOID(out.count_entry(record.name));
        auto components = QV_TRY(entry_components(record.name));
        // libarchive takes the name from the local header (and rewrites some); a name that
        // differs from the directory's means a damaged or doctored file.
        const char* name = archive_entry_pathname(entry);
        if (name != nullptr &&
            without_trailing_slash(name) != without_trailing_slash(record.name)) {
            return fail(mismatch());
        }
        if (components)
            QV_TRY_VOID(extract_entry(reader.get(), fd, record, *components, entry, out));
    }
    if (next != order.size()) return fail(mismatch());
    return Ok{};
}

}  // namespace quorvane::archive
