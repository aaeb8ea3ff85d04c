#pragma once

// A records file on disk: read line by line without holding a line past
// its bound, rewritten whole through a temporary file beside it, and locked
// against the other writers of the same file while a filing merges and
// rewrites it.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::server {

// The longest line a records file may hold; a longer one is skipped whole
// without being kept in memory.
inline constexpr std::size_t kMaxRecordLine = 16 * 1024;

// Calls line for every line of the file (lines end at "\n"; the last one
// may lack it), in file order, skipping those longer than kMaxRecordLine.
// False when the file cannot be opened; a read error ends the lines there.
bool readRecordLines(const std::filesystem::path& path, const std::function<void(std::string_view)>& line);

// Replaces the file with text: written to the path with ".new" appended,
// then renamed over the file when every byte was written and the temporary
// file closed. Any failure leaves the old file as it was and the temporary
// file beside it; nothing is reported. Nothing happens for an empty path.
void replaceRecordFile(const std::filesystem::path& path, std::string_view text);

// Rewrites the file with one line per record, in order, each line made by
// lineOf and ended by "\n" (see replaceRecordFile).
template <class Record, class LineOf>
void writeRecordLines(const std::filesystem::path& path, const std::vector<Record>& records, LineOf lineOf) {
    if (path.empty())
        return;
    std::string text;
    for (const Record& r : records) {
        text += lineOf(r);
        text += '\n';
    }
    replaceRecordFile(path, text);
}

// An advisory lock on the file's path with ".lock" appended, held from
// construction to destruction, so that the processes and records objects
// filing into one file take turns between a merge's read and its rename.
// A lock that cannot be had (no folder, no rights) is simply not held: the
// filing goes on, as it would without other writers.
class RecordFileLock {
public:
    explicit RecordFileLock(const std::filesystem::path& path);
    ~RecordFileLock();
    RecordFileLock(const RecordFileLock&) = delete;
    RecordFileLock& operator=(const RecordFileLock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace qor::server
