#include "mapedit/base/recovery_copies.h"

#include "mapedit/base/places.h"

#include "qor/core/crc32.h"
#include "qor/core/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#define QOR_RECOVERY_LOCKS 1
#endif

namespace qor::mapedit {
namespace {

namespace fs = std::filesystem;

// A record is a few short lines; anything larger is not one.
constexpr std::uint64_t kMaxRecordBytes = 64 * 1024;

void checkLine(const std::string& text) {
    if (text.find_first_of("\r\n") != std::string::npos)
        throw std::invalid_argument("a recovery copy can't record a path with a line break");
}

std::optional<RecoveryCopy> readRecord(const fs::path& record) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = qor::readFile(record, kMaxRecordBytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    RecoveryCopy copy;
    copy.record = record;
    copy.copy = fs::path(record).replace_extension(".map");
    bool hasGame = false;
    bool hasSaved = false;
    const std::string text(bytes.begin(), bytes.end());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "name") {
            copy.name = value;
        } else if (key == "map") {
            copy.map = value;
        } else if (key == "game") {
            copy.gameFolder = value;
            hasGame = true;
        } else if (key == "held") {
            copy.heldBy = value;
        } else if (key == "saved") {
            const auto r = std::from_chars(value.data(), value.data() + value.size(), copy.savedAt);
            hasSaved = r.ec == std::errc() && r.ptr == value.data() + value.size();
        }
    }
    if (!hasGame || !hasSaved)
        return std::nullopt;
    if (copy.name.empty())
        copy.name = copy.map.empty() ? "Untitled" : copy.map.stem().string();
    return copy;
}

// A claim's lock file; none for an id that is not a plain name of ours.
std::optional<fs::path> claimPath(const fs::path& folder, const std::string& id) {
    if (id.rfind("editor-", 0) != 0 || !qor::isPlainFileName(id))
        return std::nullopt;
    return folder / (id + ".lock");
}

} // namespace

RecoveryClaim::RecoveryClaim(const fs::path& folder) {
    static std::atomic<unsigned> made{0};
#ifdef QOR_RECOVERY_LOCKS
    id_ = "editor-" + std::to_string(static_cast<long long>(::getpid())) + "-" + std::to_string(made++);
    fs::create_directories(folder);
    path_ = folder / (id_ + ".lock");
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd_ < 0)
        throw std::system_error(errno, std::generic_category(), "can't make " + path_.string());
    // A file system without locks leaves the copies offered as before.
    (void)::flock(fd_, LOCK_EX | LOCK_NB);
#else
    id_ = "editor-0-" + std::to_string(made++);
    (void)folder;
#endif
}

RecoveryClaim::~RecoveryClaim() {
#ifdef QOR_RECOVERY_LOCKS
    if (fd_ >= 0) {
        std::error_code ignored;
        fs::remove(path_, ignored);
        ::close(fd_);
    }
#endif
}

bool recoveryClaimHeld(const fs::path& folder, const std::string& id) {
    const std::optional<fs::path> path = claimPath(folder, id);
    if (!path)
        return false;
#ifdef QOR_RECOVERY_LOCKS
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false; // gone with its editor
    struct stat st {};
    bool held = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
            held = errno == EWOULDBLOCK;
        else
            ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return held;
#else
    return false;
#endif
}

bool heldByRunningEditor(const fs::path& folder, const RecoveryCopy& copy) {
    return !copy.heldBy.empty() && recoveryClaimHeld(folder, copy.heldBy);
}

std::string recoveryStem(const fs::path& gameFolder, const fs::path& map, const std::string& name) {
    const std::string key = placeKey(gameFolder) + '\n' + placeKey(map);
    const std::uint32_t crc = qor::crc32(key.data(), key.size());
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(crc));
    return (qor::isPlainFileName(name) ? name : std::string("untitled")) + "-" + hex;
}

RecoveryCopy writeRecoveryCopy(const fs::path& folder, const fs::path& gameFolder, const fs::path& map,
                               const std::string& name, const std::vector<std::uint8_t>& image, std::int64_t savedAt,
                               const RecoveryClaim* claim) {
    RecoveryCopy copy;
    copy.map = map.empty() ? fs::path() : fs::path(placeKey(map));
    copy.gameFolder = placeKey(gameFolder);
    copy.name = name;
    copy.savedAt = savedAt;
    copy.heldBy = claim ? claim->id() : std::string();
    checkLine(copy.map.string());
    checkLine(copy.gameFolder.string());
    checkLine(copy.name);
    std::string stem = recoveryStem(gameFolder, map, name);
    // Another editor still running on the same map keeps its copy under the
    // map's own stem: this one's goes beside it under its own mark, so that
    // neither replaces the other's unsaved work.
    if (claim)
        if (const std::optional<RecoveryCopy> other = readRecord(folder / (stem + ".txt"));
            other && other->heldBy != claim->id() && heldByRunningEditor(folder, *other))
            stem += "-" + claim->id();
    copy.copy = folder / (stem + ".map");
    copy.record = folder / (stem + ".txt");
    fs::create_directories(folder);
    qor::writeFile(copy.copy, image.data(), image.size());
    // The record last: a copy without one is never offered half written.
    const std::string record = "name=" + copy.name + "\nmap=" + copy.map.string() +
                               "\ngame=" + copy.gameFolder.string() + "\nsaved=" + std::to_string(savedAt) + "\n" +
                               (copy.heldBy.empty() ? std::string() : "held=" + copy.heldBy + "\n");
    qor::writeFile(copy.record, record.data(), record.size());
    return copy;
}

std::vector<RecoveryCopy> listRecoveryCopies(const fs::path& folder, const fs::path& gameFolder) {
    std::vector<RecoveryCopy> found;
    const std::string game = placeKey(gameFolder);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".txt")
            continue;
        std::optional<RecoveryCopy> copy = readRecord(it->path());
        if (!copy || placeKey(copy->gameFolder) != game)
            continue;
        std::error_code missing;
        if (!fs::is_regular_file(copy->copy, missing))
            continue;
        found.push_back(std::move(*copy));
    }
    std::stable_sort(found.begin(), found.end(), [](const RecoveryCopy& a, const RecoveryCopy& b) {
        return a.savedAt != b.savedAt ? a.savedAt > b.savedAt : a.copy < b.copy;
    });
    return found;
}

std::optional<RecoveryCopy> findRecoveryCopy(const fs::path& folder, const fs::path& gameFolder, const fs::path& map) {
    for (RecoveryCopy& copy : listRecoveryCopies(folder, gameFolder))
        if (map.empty() ? copy.map.empty() : !copy.map.empty() && samePlace(copy.map, map))
            return std::move(copy);
    return std::nullopt;
}

void removeRecoveryCopy(const RecoveryCopy& copy) {
    std::error_code ignored;
    // The record first: an image left behind is never offered.
    if (!copy.record.empty())
        fs::remove(copy.record, ignored);
    if (!copy.copy.empty())
        fs::remove(copy.copy, ignored);
}

std::string recoveryTime(std::int64_t savedAt) {
    const std::time_t t = static_cast<std::time_t>(savedAt);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return "an earlier run";
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
    return text;
}

std::string recoveryQuestion(const RecoveryCopy& copy) {
    return copy.name + " has unsaved work from " + recoveryTime(copy.savedAt) + ": recover?";
}

} // namespace qor::mapedit
