#pragma once
// A file written piece by piece into a temporary file beside its target and renamed over the
// target only when the writer commits: until then the target (or the previous file of that
// name) is untouched, and a writer that gives up or fails leaves nothing behind.
#include <filesystem>
#include <string_view>
#include <system_error>

#include "common/result.hpp"

namespace quorvane {

// The permission bits of a file put in place of one whose mode is `existing_mode`: the same bits,
// with reading and writing for the owner always.
unsigned replacement_mode(unsigned existing_mode);

class StagedFile {
public:
    // Creates "<target name>.part-XXXXXX" (unique) in the target's folder, which must exist.
    // The new file takes replacement_mode of an existing target file, else 0644.
    static Result<StagedFile, std::error_code> create(const std::filesystem::path& target);

    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    ~StagedFile();  // discards unless committed

    // Writes all of `bytes`; a write that takes no bytes fails with "failed to write whole
    // buffer".
    Result<void, std::error_code> write(std::string_view bytes);
    // Closes the file, reporting a failure of the last writes.
    Result<void, std::error_code> close();
    // Closes if needed and renames the file over the target.
    Result<void, std::error_code> commit();
    // Removes the temporary file.
    void discard();

    const std::filesystem::path& temp_path() const { return temp_; }
    const std::filesystem::path& target() const { return target_; }

private:
    StagedFile(std::filesystem::path target, std::filesystem::path temp, int fd)
        : target_(std::move(target)), temp_(std::move(temp)), fd_(fd) {}

    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    bool pending_ = true;  // the temporary file exists and is ours to remove
};

// True for a name a staged file takes ("<target name>.part-XXXXXX"): what a writer that was
// killed before it could commit or discard leaves behind.
bool is_staged_file_name(std::string_view name);

}  // namespace quorvane
