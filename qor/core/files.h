#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace qor {

// The whole content of a file. When the path cannot be opened as spelled it
// is resolved with resolveIgnoringCase and tried again. Errors are
// std::system_error (generic category, the failed call's errno) reading
// "cannot open <path>: <reason>" or "cannot read <path>: <reason>", with the
// path as the caller gave it.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path);

// As readFile, reading at most one byte more than maxBytes: a longer file is
// refused with std::system_error EFBIG "cannot read <path> (more than <the
// limit>): <reason>", a regular file whose size says so before anything is
// read. Only a regular file (or a link to one) is read, here and by
// readFile: a device or FIFO is refused (EINVAL, "cannot open <path> (not a
// regular file)") without waiting on it.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path, std::uint64_t maxBytes);

// A regular file (or a link to one) kept open for reads at given offsets,
// from several threads at once. Opened without waiting, as readFile opens:
// a FIFO or device is refused at once (EINVAL, "cannot open <path> (not a
// regular file)"), a folder with EISDIR; a path not found as spelled is
// resolved with resolveIgnoringCase. Other errors: std::system_error
// "cannot open <path>: <reason>", the path as the caller gave it.
class RegularFile {
public:
    explicit RegularFile(const std::filesystem::path& path);
    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The size when it was opened.
    std::uint64_t size() const { return size_; }
    // Fills buffer with count bytes at offset; false when they are not all
    // within that size or the read fails.
    bool readAt(std::uint64_t offset, void* buffer, std::size_t count) const;

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// The most that is read whole of a map (the largest a host may send), a
// map's sidecar or a game table: far above any stock file, far below what
// would take the machine's memory.
inline constexpr std::uint64_t kMaxGameFileBytes = std::uint64_t{64} << 20;

// Replaces the file with the given bytes. They are written to a temporary
// file in the same folder, which then takes the file's place, so a failure
// never leaves a truncated file where a good one stood; the folder must
// exist. A symbolic link is followed: the file it names is replaced and the
// link stays. Errors: std::system_error "cannot create <path>: <reason>" or
// "cannot write <path>: <reason>" (EISDIR when the path is a folder).
void writeFile(const std::filesystem::path& path, const void* data, std::size_t size);

// The one way the tree replaces a file: a temporary file beside the file
// that will be replaced (symbolic links followed), written, flushed to disk,
// and then renamed over it by commit. Dropped without a commit, the
// temporary file is removed and the old file stays as it was. The temporary
// files that writers killed before their rename left in the folder (those of
// processes that are gone) are removed when it is next written (a folder of
// hundreds of files at most once a minute). Errors are std::system_error as
// for writeFile.
class ReplacementFile {
public:
    explicit ReplacementFile(const std::filesystem::path& path);
    // As above with a temporary file of the caller's naming, which must be
    // in the target's folder: a file already there (a killed writer's) is
    // truncated and used, a link there is refused rather than followed.
    ReplacementFile(const std::filesystem::path& path, const std::filesystem::path& temporary);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    void write(const void* data, std::size_t size);
    // For writers that go back to fill in a header: the open descriptor.
    int descriptor() const { return fd_; }
    // Flushes and closes the temporary file; commit does it when not done.
    void finish();
    // The temporary file takes the place of the target.
    void commit();

    const std::filesystem::path& path() const { return path_; }
    // The file that commit replaces: the path, or the file its links name.
    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& temporary() const { return temporary_; }

private:
    void open(int flags);
    [[noreturn]] void abandon(int error, const char* words);

    std::filesystem::path path_;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    bool committed_ = false;
};

// The file a path names once its symbolic links are followed (a link to a
// missing file gives that file's path). Never throws for file system trouble.
std::filesystem::path followLinks(const std::filesystem::path& path);

// Two names match when they have the same length and equal bytes after 'A' to
// 'Z' are lowered; no other byte is folded.
bool namesMatchIgnoringCase(std::string_view a, std::string_view b);

// The existing spelling of path, matching each missing element against the
// folder listing without regard to letter case; the path as given when some
// element has no match. Never throws for file system trouble.
std::filesystem::path resolveIgnoringCase(const std::filesystem::path& path);

// base joined with each element of relative, each spelled as on disk where a
// match exists and as given otherwise. Never throws for file system trouble.
std::filesystem::path resolveIgnoringCaseUnder(const std::filesystem::path& base,
                                               const std::filesystem::path& relative);

// True for one plain file name: not empty, not "." or "..", and no byte below
// 0x20, '/', ':', '\\' or 0x7F.
bool isPlainFileName(std::string_view name);
inline bool isPlainFileName(const char* text, std::size_t length) {
    return isPlainFileName(std::string_view(text, length));
}

} // namespace qor
