#pragma once
// The two archive kinds behind extract_archive, each reading an archive file already open.
#include <string>

#include "common/archive/archive.hpp"
#include "common/archive/tree_writer.hpp"
#include "common/result.hpp"

namespace quorvane::archive {

Result<void, Error> extract_zip_file(int fd, TreeWriter& out, const Limits& limits);
Result<void, Error> extract_tar_gz_file(int fd, TreeWriter& out, const Limits& limits);

// libarchive's text for the last failure of `a`.
std::string reader_error(struct archive* a);

}  // namespace quorvane::archive
