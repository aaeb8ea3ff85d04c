#include "modes/store/realm_file.h"

#include "qor/core/files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <system_error>
#include <thread>

namespace qor::modes::script {

namespace fs = std::filesystem;

namespace {

constexpr int kAttempts = 50;
// The first 16 bytes decide; a few more show whether the line goes on.
constexpr std::size_t kReadBytes = 64;

std::uint64_t readRealm(const fs::path& path) {
    // Opened without waiting: a FIFO in its place reads as no realm.
    char line[kReadBytes]{};
    std::size_t got = 0;
    try {
        const qor::RegularFile file(path);
        got = static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), kReadBytes));
        if (!file.readAt(0, line, got))
            return 0;
    } catch (const std::exception&) {
        return 0;
    }
    std::size_t length = 0;
    while (length < got && line[length] != '\n')
        ++length;
    if (length < 16)
        return 0;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        const char c = line[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        if (digit < 0)
            return 0;
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return value;
}

bool makeRealm(const fs::path& path, std::uint64_t realm) {
    std::FILE* file = std::fopen(path.c_str(), "wbx");
    if (!file)
        return false;
    char text[18];
    std::snprintf(text, sizeof text, "%016llx\n", static_cast<unsigned long long>(realm));
    const bool whole = std::fwrite(text, 1, 17, file) == 17;
    return std::fclose(file) == 0 && whole;
}

} // namespace

std::uint64_t readOrMakeRealm(const fs::path& root, const std::string& modId, std::string& error) {
    error.clear();
    const fs::path path = (root / (modId + ".realm")).lexically_normal();
    std::error_code ec;
    fs::create_directories(root, ec);
    std::random_device device("default");
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::error_code statusError;
        const fs::file_status status = fs::status(path, statusError);
        if (!statusError && fs::exists(status)) {
            if (const std::uint64_t realm = readRealm(path))
                return realm;
            // Still being written by another, or damaged.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        std::uint64_t realm = 0;
        while (realm == 0)
            realm = static_cast<std::uint64_t>(device()) << 32 | static_cast<std::uint64_t>(device());
        if (makeRealm(path, realm))
            return realm;
    }
    error = path.string() + ": the client key realm can't be made or read (a damaged file is set aside by hand)";
    return 0;
}

} // namespace qor::modes::script
