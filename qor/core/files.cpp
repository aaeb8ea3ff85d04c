#include "qor/core/files.h"

#include "qor/core/ascii_case.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qor {

namespace {

[[noreturn]] void fail(int error, const char* words, const fs::path& path) {
    throw std::system_error(error, std::generic_category(), words + path.string());
}

// "cannot read <path> (more than 64 MiB): File too large": the limit is named
// so that the reader of the message knows what the file broke.
[[noreturn]] void failTooLarge(const fs::path& path, std::uint64_t maxBytes) {
    constexpr std::uint64_t mebibyte = std::uint64_t{1} << 20;
    const std::string limit = maxBytes >= mebibyte && maxBytes % mebibyte == 0
                                  ? std::to_string(maxBytes / mebibyte) + " MiB"
                                  : std::to_string(maxBytes) + (maxBytes == 1 ? " byte" : " bytes");
    throw std::system_error(EFBIG, std::generic_category(),
                            "cannot read " + path.string() + " (more than " + limit + ")");
}

// Opened without blocking (a FIFO would wait for a writer for ever) and
// only when it is a regular file, or a link to one: a device or FIFO may
// never end. Returns -1 with errno set; EINVAL for what is neither a regular
// file nor a folder.
int openForReading(const fs::path& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fd;
    struct stat info {};
    const bool stated = ::fstat(fd, &info) == 0;
    // A folder opens and its read fails (EISDIR), as callers expect.
    if (!stated || (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))) {
        const int error = stated ? EINVAL : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// A file system status that cannot be read counts as missing.
bool existsQuietly(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    return !ec && status.type() != fs::file_type::not_found && status.type() != fs::file_type::none;
}

// The first entry of folder's listing whose name matches name, in the order
// the file system yields them.
std::optional<fs::path> findInListing(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return std::nullopt;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return std::nullopt;
        fs::path entry = it->path().filename();
        if (namesMatchIgnoringCase(entry.native(), name))
            return entry;
    }
    return std::nullopt;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

std::string temporaryName(const std::string& fileName) {
    static std::atomic<unsigned> counter{0};
    // Short enough to stay within the file system's name limit.
    const std::string stem = fileName.substr(0, 180);
    return "." + stem + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
}

// The process id in a name temporaryName made (".<name>.<pid>.<n>.tmp").
std::optional<long> temporaryOwner(const std::string& name) {
    constexpr std::string_view suffix = ".tmp";
    if (name.size() < 1 + suffix.size() || name[0] != '.' || !name.ends_with(suffix))
        return std::nullopt;
    const std::string body = name.substr(0, name.size() - suffix.size());
    const std::size_t counterDot = body.rfind('.');
    if (counterDot == std::string::npos || counterDot == 0)
        return std::nullopt;
    const std::size_t pidDot = body.rfind('.', counterDot - 1);
    if (pidDot == std::string::npos || pidDot == 0)
        return std::nullopt;
    const std::string counter = body.substr(counterDot + 1);
    const std::string pid = body.substr(pidDot + 1, counterDot - pidDot - 1);
    const auto digits = [](const std::string& t) {
        return !t.empty() && t.size() <= 18 &&
               std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(counter) || !digits(pid))
        return std::nullopt;
    return std::stol(pid);
}

// The sweep lists the whole folder: a large folder (a mod's store of many
// keys, each written on its own) is swept at most once a minute, not at
// every write; a small one at every write.
constexpr std::size_t kLargeFolderEntries = 256;
constexpr auto kLargeFolderSweepInterval = std::chrono::minutes(1);

struct LargeFolders {
    std::mutex mutex;
    std::map<std::string, std::chrono::steady_clock::time_point> swept; // the last sweep of each
};

LargeFolders& largeFolders() {
    static LargeFolders* folders = new LargeFolders;
    return *folders;
}

bool largeFolderSweptLately(const fs::path& folder) {
    LargeFolders& large = largeFolders();
    std::lock_guard lock(large.mutex);
    const auto it = large.swept.find(folder.string());
    return it != large.swept.end() && std::chrono::steady_clock::now() - it->second < kLargeFolderSweepInterval;
}

void noteSweep(const fs::path& folder, std::size_t entries) {
    LargeFolders& large = largeFolders();
    std::lock_guard lock(large.mutex);
    if (entries < kLargeFolderEntries) {
        large.swept.erase(folder.string());
        return;
    }
    if (large.swept.size() >= 1024)
        large.swept.clear();
    large.swept[folder.string()] = std::chrono::steady_clock::now();
}

// Temporary files that a writer killed before its rename left in folder:
// those of processes that are gone. A live process's (this one's too) may
// be in the middle of a write and stay.
void sweepStaleTemporaries(const fs::path& folder) {
    if (largeFolderSweptLately(folder))
        return;
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    if (ec)
        return;
    std::size_t entries = 0;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        ++entries;
        const std::string name = it->path().filename().string();
        const std::optional<long> owner = temporaryOwner(name);
        if (!owner || *owner <= 0 || *owner == static_cast<long>(::getpid()))
            continue;
        if (::kill(static_cast<pid_t>(*owner), 0) == 0 || errno != ESRCH)
            continue;
        std::error_code typeEc;
        if (it->is_regular_file(typeEc) && !typeEc)
            ::unlink(it->path().c_str());
    }
    noteSweep(folder, entries);
}

} // namespace

std::vector<std::uint8_t> readFile(const fs::path& path) {
    return readFile(path, std::numeric_limits<std::uint64_t>::max());
}

namespace {

// openForReading of path, or of its spelling found without regard to letter
// case; throws "cannot open <path>..." naming the path as given.
int openResolvingCase(const fs::path& path) {
    int fd = openForReading(path);
    if (fd >= 0)
        return fd;
    int error = errno;
    const fs::path resolved = resolveIgnoringCase(path);
    if (resolved != path) {
        fd = openForReading(resolved);
        if (fd >= 0)
            return fd;
        error = errno;
    }
    if (error == EINVAL)
        throw std::system_error(error, std::generic_category(),
                                "cannot open " + path.string() + " (not a regular file)");
    fail(error, "cannot open ", path);
}

} // namespace

std::vector<std::uint8_t> readFile(const fs::path& path, std::uint64_t maxBytes) {
    const int fd = openResolvingCase(path);
    // A regular file's size is known before a byte is read: one far past the
    // limit (a sparse file of gigabytes) is refused at once.
    const bool bounded = maxBytes != std::numeric_limits<std::uint64_t>::max();
    struct stat info {};
    if (bounded && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        ::close(fd);
        failTooLarge(path, maxBytes);
    }
    std::vector<std::uint8_t> bytes;
    std::size_t chunk = 64 * 1024;
    for (;;) {
        // At most one byte past the limit is read: enough to know it is passed.
        const std::uint64_t left = !bounded ? chunk : maxBytes + 1 - static_cast<std::uint64_t>(bytes.size());
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, left));
        if (want == 0) {
            ::close(fd);
            failTooLarge(path, maxBytes);
        }
        const std::size_t used = bytes.size();
        bytes.resize(used + want);
        const ssize_t n = ::read(fd, bytes.data() + used, want);
        if (n < 0) {
            if (errno == EINTR) {
                bytes.resize(used);
                continue;
            }
            const int error = errno;
            ::close(fd);
            fail(error, "cannot read ", path);
        }
        bytes.resize(used + std::size_t(n));
        if (n == 0)
            break;
        if (chunk < 16 * 1024 * 1024)
            chunk *= 2;
    }
    ::close(fd);
    if (bytes.size() > maxBytes)
        failTooLarge(path, maxBytes);
    bytes.shrink_to_fit();
    return bytes;
}

RegularFile::RegularFile(const fs::path& path) : path_(path) {
    fd_ = openResolvingCase(path);
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        // A folder passes openForReading, which leaves its refusal to read.
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd_);
        fd_ = -1;
        fail(error, "cannot open ", path);
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
}

RegularFile::~RegularFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

bool RegularFile::readAt(std::uint64_t offset, void* buffer, std::size_t count) const {
    if (fd_ < 0 || offset > size_ || size_ - offset < count)
        return false;
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t n = ::pread(fd_, out, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        offset += static_cast<std::uint64_t>(n);
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

fs::path followLinks(const fs::path& path) {
    fs::path target = path;
    // A bound on the chain, as the system has for its own look-ups.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(target, ec) || ec)
            break;
        const fs::path next = fs::read_symlink(target, ec);
        if (ec)
            break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

ReplacementFile::ReplacementFile(const fs::path& path) : path_(path), target_(followLinks(path)) {
    sweepStaleTemporaries(target_.parent_path());
    temporary_ = target_.parent_path() / temporaryName(target_.filename().string());
    open(O_EXCL);
}

ReplacementFile::ReplacementFile(const fs::path& path, const fs::path& temporary)
    : path_(path), target_(followLinks(path)), temporary_(temporary) {
    open(O_TRUNC | O_NOFOLLOW);
}

void ReplacementFile::open(int flags) {
    struct stat old {};
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        fail(EISDIR, "cannot create ", path_);
    do {
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0)
        fail(errno, "cannot create ", path_);
    // A replaced file keeps its permissions.
    if (exists && S_ISREG(old.st_mode))
        ::fchmod(fd_, old.st_mode & 07777);
}

ReplacementFile::~ReplacementFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_)
        ::unlink(temporary_.c_str());
}

void ReplacementFile::abandon(int error, const char* words) {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    ::unlink(temporary_.c_str());
    committed_ = true; // nothing left to remove
    fail(error, words, path_);
}

void ReplacementFile::write(const void* data, std::size_t size) {
    if (fd_ < 0)
        fail(EBADF, "cannot write ", path_);
    if (!writeAll(fd_, static_cast<const std::uint8_t*>(data), size))
        abandon(errno, "cannot write ");
}

void ReplacementFile::finish() {
    if (fd_ < 0)
        return;
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
        abandon(errno, "cannot write ");
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0)
        abandon(errno, "cannot write ");
}

void ReplacementFile::commit() {
    if (committed_)
        fail(EBADF, "cannot create ", path_);
    finish();
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        abandon(errno, "cannot create ");
    committed_ = true;
}

void writeFile(const fs::path& path, const void* data, std::size_t size) {
    ReplacementFile file(path);
    file.write(data, size);
    file.commit();
}

bool namesMatchIgnoringCase(std::string_view a, std::string_view b) {
    return equalsIgnoringCase(a, b);
}

fs::path resolveIgnoringCase(const fs::path& path) {
    if (path.empty() || existsQuietly(path))
        return path;

    std::deque<std::string> pending{path.filename().native()};
    fs::path ancestor = path.parent_path();
    while (!ancestor.empty()) {
        if (existsQuietly(ancestor))
            break;
        const fs::path parent = ancestor.parent_path();
        if (parent == ancestor)
            return path; // a root that does not exist
        pending.push_front(ancestor.filename().native());
        ancestor = parent;
    }

    fs::path reached = ancestor;
    for (const std::string& name : pending) {
        const auto entry = findInListing(reached.empty() ? fs::path(".") : reached, name);
        if (!entry)
            return path;
        reached /= *entry;
    }
    return reached;
}

fs::path resolveIgnoringCaseUnder(const fs::path& base, const fs::path& relative) {
    fs::path result = base;
    for (const fs::path& element : relative) {
        fs::path candidate = result / element;
        if (existsQuietly(candidate)) {
            result = std::move(candidate);
            continue;
        }
        if (auto entry = findInListing(result, element.native()))
            result /= *entry;
        else
            result = std::move(candidate);
    }
    return result;
}

bool isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == '/' || b == ':' || b == '\\' || b == 0x7F)
            return false;
    }
    return true;
}

} // namespace qor
