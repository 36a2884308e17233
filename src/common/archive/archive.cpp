#include "common/archive/archive.hpp"

#include <archive.h>
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "common/archive/readers.hpp"
#include "common/os_error.hpp"

namespace quorvane::archive {

std::string reader_error(struct archive* a) {
    const char* text = archive_error_string(a);
    std::string_view message = text != nullptr ? text : "unknown archive reader error";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.remove_suffix(1);
    }
    return std::string(message);
}

Result<void, Error> extract_archive(const std::filesystem::path& archive,
                                    const std::filesystem::path& dest, const Limits& limits) {
    int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(Error("opening the archive failed: " + os_error_text(errno), archive));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    unsigned char magic[2] = {};
    ssize_t n = ::pread(fd, magic, sizeof magic, 0);
    if (n < 0) return fail(Error("reading the archive failed: " + os_error_text(errno), archive));
    bool zip = n == 2 && magic[0] == 'P' && magic[1] == 'K';
    bool gzip = n == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
    if (!zip && !gzip) return fail(std::string("unknown archive format (neither zip nor gzip)"));
    auto out = QV_TRY(TreeWriter::open(dest, limits));
    return zip ? extract_zip_file(fd, out, limits) : extract_tar_gz_file(fd, out, limits);
}

}  // namespace quorvane::archive
