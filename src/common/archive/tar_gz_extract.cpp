// Gzip-compressed tar: zlib undoes the gzip layer and checks each member's CRC-32 and length
// (libarchive's own gzip filter leaves the trailer unchecked); libarchive reads the tar inside.
#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>
#include <zlib.h>
#include <array>
#include <cerrno>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "common/archive/readers.hpp"
#include "common/os_error.hpp"

namespace quorvane::archive {

namespace {

using ReaderPtr = std::unique_ptr<struct archive, decltype(&archive_read_free)>;

// The decompressed gzip stream, handed to libarchive block by block. Concatenated members are
// read on; bytes after the last member that do not start another one are ignored, as gzip does.
class GzipStream {
public:
    GzipStream(int fd, std::uint64_t cap) : fd_(fd), cap_(cap) { inflateInit2(&z_, 15 + 16); }
    ~GzipStream() { inflateEnd(&z_); }
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;

    // The next decompressed block; empty at the end of the stream.
    Result<std::span<const std::uint8_t>, std::string> next() {
        for (;;) {
            if (done_) return std::span<const std::uint8_t>{};
            if (z_.avail_in == 0 && !input_ended_) QV_TRY_VOID(read_input());
            if (member_ended_) {
                if (z_.avail_in == 0 || z_.next_in[0] != 0x1f) {
                    done_ = true;
                    continue;
                }
                inflateReset(&z_);
                member_ended_ = false;
            }
            if (z_.avail_in == 0 && input_ended_)
                return fail(std::string("gzip data is truncated"));
            z_.next_out = out_.data();
            z_.avail_out = static_cast<uInt>(out_.size());
            int r = inflate(&z_, Z_NO_FLUSH);
            if (r == Z_STREAM_END) {
                member_ended_ = true;
            } else if (r != Z_OK && r != Z_BUF_ERROR) {
                return fail(fmt::format("gzip data is damaged: {}",
                                        z_.msg != nullptr ? z_.msg : "inflate failed"));
            }
            std::size_t produced = out_.size() - z_.avail_out;
            total_ += produced;
            if (total_ > cap_) return fail(std::string("gzip data unpacks beyond the size cap"));
            if (produced > 0) return std::span<const std::uint8_t>(out_).first(produced);
        }
    }

    // Reads what the tar reader left (its end blocks, padding) so that every member's trailer
    // is checked.
    Result<void, std::string> finish() {
        for (;;) {
            auto block = QV_TRY(next());
            if (block.empty()) return Ok{};
        }
    }

    std::string error;

private:
    Result<void, std::string> read_input() {
        for (;;) {
            ssize_t n = ::read(fd_, in_.data(), in_.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return fail("reading the archive failed: " + os_error_text(errno));
            z_.next_in = in_.data();
            z_.avail_in = static_cast<uInt>(n);
            input_ended_ = n == 0;
            return Ok{};
        }
    }

    int fd_;
    std::uint64_t cap_;
    z_stream z_{};
    std::vector<std::uint8_t> in_ = std::vector<std::uint8_t>(65536);
    std::vector<std::uint8_t> out_ = std::vector<std::uint8_t>(65536);
    std::uint64_t total_ = 0;
    bool input_ended_ = false;
    bool member_ended_ = false;
    bool done_ = false;
};

la_ssize_t read_block(struct archive* a, void* data, const void** buffer) {
    auto* stream = static_cast<GzipStream*>(data);
    auto block = stream->next();
    if (!block) {
        stream->error = block.error();
        archive_set_error(a, EIO, "%s", stream->error.c_str());
        return -1;
    }
    *buffer = block->data();
    return static_cast<la_ssize_t>(block->size());
}

std::string entry_error(std::string_view name, std::string_view what) {
    return fmt::format("archive entry {:?}: {}", name, what);
}

Result<void, Error> write_file(struct archive* a, struct archive_entry* entry,
                               std::string_view name, const std::vector<std::string>& components,
                               TreeWriter& out, const GzipStream& stream) {
    std::uint64_t declared = static_cast<std::uint64_t>(archive_entry_size(entry));
    QV_TRY_VOID(out.check_declared(name, declared));
    auto file = QV_TRY(out.create_file(components, archive_entry_perm(entry)));
    std::array<std::uint8_t, 65536> buffer;
    std::uint64_t written = 0;
    for (;;) {
        la_ssize_t n = archive_read_data(a, buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            return fail(entry_error(name, stream.error.empty() ? reader_error(a) : stream.error));
        }
        auto bytes = std::span<const std::uint8_t>(buffer).first(static_cast<std::size_t>(n));
        QV_TRY_VOID(out.count_bytes(name, bytes.size()));
        QV_TRY_VOID(file.write(bytes));
        written += bytes.size();
    }
    if (written != declared) {
        return fail(entry_error(
            name, fmt::format("unpacked {} bytes, its header says {}", written, declared)));
    }
    return file.close();
}

}  // namespace

Result<void, Error> extract_tar_gz_file(int fd, TreeWriter& out, const Limits& limits) {
    // Room for the tar headers and padding of every entry the caps allow.
    GzipStream stream(fd, limits.max_unpacked_bytes + limits.max_entries * 8192 + (1u << 20));
    ReaderPtr reader(archive_read_new(), &archive_read_free);
    if (!reader) return fail(std::string("cannot start the tar reader"));
    archive_read_support_format_tar(reader.get());
    auto failure = [&]() -> std::string {
        return stream.error.empty() ? reader_error(reader.get()) : stream.error;
    };
    if (archive_read_open(reader.get(), &stream, nullptr, read_block, nullptr) != ARCHIVE_OK) {
        return fail(failure());
    }
    for (;;) {
        struct archive_entry* entry = nullptr;
        int r = archive_read_next_header(reader.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) return fail(failure());
        const char* raw_name = archive_entry_pathname(entry);
        if (raw_name == nullptr) {
            return fail("a tar entry's name cannot be read: " + reader_error(reader.get()));
        }
        std::string_view name = raw_name;
        QV_TRY_VOID(out.count_entry(name));
        auto components = QV_TRY(entry_components(name));
        // Hard links, like symbolic links and devices, are never made.
        if (!components || archive_entry_hardlink(entry) != nullptr) continue;
        auto type = archive_entry_filetype(entry);
        if (type == AE_IFDIR) {
            QV_TRY_VOID(out.make_dir(*components));
        } else if (type == AE_IFREG) {
            QV_TRY_VOID(write_file(reader.get(), entry, name, *components, out, stream));
        }
    }
    QV_TRY_VOID(stream.finish());
    return Ok{};
}

}  // namespace quorvane::archive
