#include "modes/store/store_files.h"

#include "qor/core/crc32.h"
#include "qor/core/files.h"

#include <fmt/format.h>

#include <ctime>
#include <memory>
#include <system_error>

namespace qor::modes::script {

namespace fs = std::filesystem;

namespace {

void putU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

fs::path withSuffix(const fs::path& path, const std::string& suffix) {
    fs::path out = path;
    out += suffix;
    return out;
}

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    return fmt::format("{:04d}{:02d}{:02d}{:02d}{:02d}{:02d}", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                       utc.tm_hour, utc.tm_min, utc.tm_sec);
}

} // namespace

std::vector<std::uint8_t> buildStoreImage(const std::vector<std::uint8_t>& value) {
    std::vector<std::uint8_t> image{'Q', 'X', 'S', 'V'};
    image.reserve(kStoreHeaderBytes + value.size());
    putU16(image, 1);
    putU16(image, 0);
    putU32(image, static_cast<std::uint32_t>(value.size()));
    putU32(image, qor::crc32Update(0xFFFFFFFFu, value.data(), value.size()));
    image.insert(image.end(), value.begin(), value.end());
    return image;
}

StoreFileRead readStoreFile(const fs::path& path) {
    StoreFileRead result;
    // Opened without waiting: a FIFO or a file past the bound reads as
    // damaged, one that can't be opened as absent.
    std::vector<std::uint8_t> bytes;
    try {
        bytes = qor::readFile(path, kMaxStoreFileBytes);
    } catch (const std::system_error& e) {
        if (e.code() != std::errc::file_too_large && e.code() != std::errc::invalid_argument &&
            e.code() != std::errc::is_a_directory)
            return result;
    }
    result.status = StoreFileRead::Damaged;
    if (bytes.size() < kStoreHeaderBytes || bytes[0] != 'Q' || bytes[1] != 'X' || bytes[2] != 'S' || bytes[3] != 'V') {
        result.reason = fmt::format("not a store file (or over {} KB)", kMaxStoreValueBytes / 1024);
    } else if (bytes[4] != 1 || bytes[5] != 0) {
        result.reason = "a store file of another version";
    } else if (u32At(bytes, 8) != bytes.size() - kStoreHeaderBytes) {
        result.reason = "its size is wrong (cut short?)";
    } else if (u32At(bytes, 12) !=
               qor::crc32Update(0xFFFFFFFFu, bytes.data() + kStoreHeaderBytes, bytes.size() - kStoreHeaderBytes)) {
        result.reason = "its CRC is wrong (damaged)";
    } else {
        result.status = StoreFileRead::Present;
        result.value.assign(bytes.begin() + kStoreHeaderBytes, bytes.end());
    }
    return result;
}

std::string setAsideDamaged(const fs::path& path) {
    // Set-aside files are never deleted: a second damaged file in the same
    // second takes the next free number instead of replacing the first.
    const std::string base = ".bad-" + utcStamp();
    fs::path aside = withSuffix(path, base);
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(aside, ec)) && n < 1000; ++n)
        aside = withSuffix(path, base + "-" + std::to_string(n));
    fs::rename(path, aside, ec);
    if (ec)
        return " (it couldn't be set aside)";
    return "; set aside as " + aside.filename().string();
}

std::string writeTemporary(const fs::path& path, const std::vector<std::uint8_t>& image, StoreTemporary& temporary) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    try {
        temporary = std::make_unique<qor::ReplacementFile>(path);
        temporary->write(image.data(), image.size());
        temporary->finish();
    } catch (const std::system_error& e) {
        temporary.reset();
        return "can't write " + path.string() + ": " + e.code().message();
    }
    return {};
}

std::string replaceFromTemporary(const fs::path& path, StoreTemporary& temporary) {
    if (!temporary)
        return "can't replace " + path.string() + ": nothing was written";
    try {
        temporary->commit();
    } catch (const std::system_error& e) {
        temporary.reset();
        return "can't replace " + path.string() + ": " + e.code().message();
    }
    temporary.reset();
    return {};
}

void discardTemporary(StoreTemporary& temporary) {
    temporary.reset();
}

void removeStoreFile(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

} // namespace qor::modes::script
