#include "modes/records/record_file.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::server {

namespace {

std::filesystem::path withSuffix(const std::filesystem::path& path, const char* suffix) {
    std::filesystem::path p = path;
    p += suffix;
    return p;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool readRecordLines(const std::filesystem::path& path, const std::function<void(std::string_view)>& line) {
    if (path.empty())
        return false;
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat st {};
    // Only a plain file: a folder, a device or a pipe holds no records.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string current;
    bool tooLong = false;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        std::string_view chunk(buffer, static_cast<std::size_t>(n));
        while (!chunk.empty()) {
            const std::size_t end = chunk.find('\n');
            const std::string_view piece = chunk.substr(0, end);
            if (!tooLong) {
                if (current.size() + piece.size() > kMaxRecordLine) {
                    tooLong = true;
                    current.clear();
                } else {
                    current.append(piece);
                }
            }
            if (end == std::string_view::npos)
                break;
            if (!tooLong)
                line(current);
            current.clear();
            tooLong = false;
            chunk.remove_prefix(end + 1);
        }
    }
    ::close(fd);
    if (!tooLong && !current.empty())
        line(current);
    return true;
}

void replaceRecordFile(const std::filesystem::path& path, std::string_view text) {
    if (path.empty())
        return;
    const std::filesystem::path temporary = withSuffix(path, ".new");
    int fd = -1;
    do {
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
    bool written = writeAll(fd, text.data(), text.size());
    // On disk before it takes the old file's place, so that a crash leaves
    // the old file or the new one, never an empty one.
    if (written && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        written = false;
    if (::close(fd) != 0)
        written = false;
    if (!written)
        return;
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
}

RecordFileLock::RecordFileLock(const std::filesystem::path& path) {
    if (path.empty())
        return;
    const std::filesystem::path lock = withSuffix(path, ".lock");
    do {
        fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0)
        return;
    int locked = -1;
    do {
        locked = ::flock(fd_, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

RecordFileLock::~RecordFileLock() {
    // Closing the descriptor releases the lock. The lock file stays: taking
    // it away would let a waiting writer lock a file a newcomer no longer sees.
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace qor::server
