// The thumbnails' disk cache: one file whose name carries a key of the game
// files the pictures come from, holding every thumbnail of the run that
// wrote it as runs of opaque pixels. Nothing here reports an error: a file
// that can't be read, is damaged or can't be written simply isn't used.

#include "qorsdl/src/editor/thumbnails/thing_thumbnails.h"

#include "qor/content/pack_registry.h"
#include "qor/core/files.h"
#include "qor/things/thing_db.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <system_error>

namespace qorsdl::editor {

namespace {

constexpr std::uint64_t kKeyStart = 0x14650fb0739d0383ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;
constexpr std::array<char, 4> kMagic{'Q', 'X', 'T', 'H'};
constexpr std::uint32_t kPixels = kThumbSide * kThumbSide;

std::uint64_t fold(std::uint64_t hash, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * kFnvPrime;
    return hash;
}

std::uint64_t foldU64(std::uint64_t hash, std::uint64_t value) {
    std::array<std::uint8_t, 8> le{};
    for (std::size_t i = 0; i < 8; ++i)
        le[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return fold(hash, le.data(), le.size());
}

bool readU32(std::istream& in, std::uint32_t& value) {
    std::array<unsigned char, 4> b{};
    if (!in.read(reinterpret_cast<char*>(b.data()), 4))
        return false;
    value = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
    return true;
}

bool readU16(std::istream& in, std::uint32_t& value) {
    std::array<unsigned char, 2> b{};
    if (!in.read(reinterpret_cast<char*>(b.data()), 2))
        return false;
    value = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8;
    return true;
}

void writeU32(std::ostream& out, std::uint32_t v) {
    const std::array<char, 4> b{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                                static_cast<char>(v >> 24)};
    out.write(b.data(), 4);
}

void writeU16(std::ostream& out, std::uint32_t v) {
    const std::array<char, 2> b{static_cast<char>(v), static_cast<char>(v >> 8)};
    out.write(b.data(), 2);
}

} // namespace

bool readThumbnailCache(std::istream& in, std::uint64_t typeCount,
                        const std::function<std::uint32_t(std::uint64_t)>& lookHashOf,
                        std::map<std::uint64_t, CachedThumb>& out) {
    std::array<char, 4> magic{};
    std::uint32_t version = 0, size = 0, count = 0;
    if (!in.read(magic.data(), 4) || magic != kMagic || !readU32(in, version) || version != kThumbCacheVersion ||
        !readU32(in, size) || size != static_cast<std::uint32_t>(kThumbSide) || !readU32(in, count))
        return false;
    std::map<std::uint64_t, CachedThumb> entries;
    // A type seen once with another look is drawn again, whatever else the
    // file holds for it.
    std::set<std::uint64_t> stale;
    std::vector<char> skipped;
    for (std::uint32_t e = 0; e < count; ++e) {
        std::uint32_t type = 0, lookHash = 0, spans = 0;
        if (!readU32(in, type) || !readU32(in, lookHash) || !readU32(in, spans))
            return false;
        // Entries that can't be used are read through but not kept, so that
        // a file can't make the reader hold more than one picture a type.
        const bool known = type < typeCount;
        if (known && lookHashOf && lookHashOf(type) != lookHash)
            stale.insert(type);
        const bool keep = known && !stale.count(type);
        Thumbnail pixels;
        if (spans > 0 && keep)
            pixels.assign(kThumbBytes, 0);
        std::uint32_t position = 0;
        for (std::uint32_t s = 0; s < spans; ++s) {
            std::uint32_t skip = 0, run = 0;
            if (!readU16(in, skip) || !readU16(in, run))
                return false;
            if (position + skip + run > kPixels)
                return false;
            position += skip;
            const std::size_t bytes = std::size_t{run} * 4;
            if (keep) {
                if (!in.read(reinterpret_cast<char*>(pixels.data()) + std::size_t{position} * 4,
                             static_cast<std::streamsize>(bytes)))
                    return false;
            } else {
                skipped.resize(bytes);
                if (!in.read(skipped.data(), static_cast<std::streamsize>(bytes)))
                    return false;
            }
            position += run;
        }
        if (keep)
            entries[type] = CachedThumb{lookHash, std::move(pixels)};
        else
            entries.erase(type);
    }
    for (const std::uint64_t type : stale)
        entries.erase(type);
    out = std::move(entries);
    return true;
}

void writeThumbnailCacheHeader(std::ostream& out, std::uint32_t count) {
    out.write(kMagic.data(), 4);
    writeU32(out, kThumbCacheVersion);
    writeU32(out, static_cast<std::uint32_t>(kThumbSide));
    writeU32(out, count);
}

void writeThumbnailSpans(std::ostream& out, const Thumbnail& thumbnail) {
    if (thumbnail.size() != kThumbBytes) {
        writeU32(out, 0);
        return;
    }
    struct Span {
        std::uint32_t skip, from, count;
    };
    std::vector<Span> spans;
    std::uint32_t position = 0;
    auto alpha = [&](std::uint32_t p) { return thumbnail[std::size_t{p} * 4 + 3]; };
    while (position < kPixels) {
        std::uint32_t skip = 0;
        while (position + skip < kPixels && alpha(position + skip) == 0)
            ++skip;
        if (position + skip == kPixels) {
            spans.push_back({skip, 0, 0});
            break;
        }
        const std::uint32_t from = position + skip;
        std::uint32_t count = 0;
        while (from + count < kPixels && alpha(from + count) != 0)
            ++count;
        spans.push_back({skip, from, count});
        position = from + count;
    }
    writeU32(out, static_cast<std::uint32_t>(spans.size()));
    for (const Span& s : spans) {
        writeU16(out, s.skip);
        writeU16(out, s.count);
        out.write(reinterpret_cast<const char*>(thumbnail.data()) + std::size_t{s.from} * 4,
                  static_cast<std::streamsize>(std::size_t{s.count} * 4));
    }
}

std::uint64_t ThingThumbnails::hashFileStamp(std::uint64_t hash, const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    hash = fold(hash, name.data(), name.size());
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    hash = foldU64(hash, ec ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(size));
    const auto time = std::filesystem::last_write_time(file, ec);
    const std::int64_t nanoseconds =
        ec ? std::numeric_limits<std::int64_t>::min()
           : static_cast<std::int64_t>(
                 std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count());
    return foldU64(hash, static_cast<std::uint64_t>(nanoseconds));
}

std::uint64_t ThingThumbnails::cacheKey() const {
    constexpr std::array<std::uint8_t, 8> versionAndSize{2, 0, 0, 0, 64, 0, 0, 0};
    std::uint64_t hash = fold(kKeyStart, versionAndSize.data(), versionAndSize.size());
    // The game reads its files by any letter case; so does the key.
    hash = hashFileStamp(hash, qor::resolveIgnoringCaseUnder(gameFolder_, "thing.bin"));
    hash = hashFileStamp(hash, qor::resolveIgnoringCaseUnder(gameFolder_, "video.idx"));
    if (!hdPack_.empty())
        hash = hashFileStamp(hash, hdPack_);
    for (const std::filesystem::path& folder : qor::content::packFolders()) {
        const std::filesystem::path patch = qor::resolveIgnoringCaseUnder(folder, "thing.patch");
        std::error_code ec;
        if (std::filesystem::exists(patch, ec))
            hash = hashFileStamp(hash, patch);
    }
    return hash;
}

std::filesystem::path ThingThumbnails::cachePath() const {
    std::array<char, 40> name{};
    std::snprintf(name.data(), name.size(), "thumbs-%016llx.bin", static_cast<unsigned long long>(cacheKey()));
    return cacheFolder_ / "thumbs" / name.data();
}

std::uint32_t ThingThumbnails::lookHash(std::uint64_t type) const {
    const auto at = looks_.find(type);
    return at == looks_.end() ? 0 : at->second.hash();
}

void ThingThumbnails::loadCache() {
    if (cacheFolder_.empty())
        return;
    std::ifstream in(cachePath(), std::ios::binary);
    if (!in)
        return;
    std::map<std::uint64_t, CachedThumb> entries;
    if (!readThumbnailCache(
            in, things_.types.size(), [this](std::uint64_t type) { return lookHash(type); }, entries))
        return;
    std::lock_guard lock(mutex_);
    for (auto& [type, entry] : entries) {
        if (queuedSet_.erase(type))
            std::erase(queue_, type);
        results_[type] = std::move(entry.pixels);
    }
}

void ThingThumbnails::saveCache() {
    if (cacheFolder_.empty())
        return;
    std::map<std::uint64_t, Thumbnail> copy;
    {
        std::lock_guard lock(mutex_);
        if (!dirty_)
            return;
        dirty_ = false;
        copy = results_;
    }
    const std::filesystem::path folder = cacheFolder_ / "thumbs";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path path = cachePath();
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() >= 7 && name.starts_with("thumbs-") && it->path() != path) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return;
        writeThumbnailCacheHeader(out, static_cast<std::uint32_t>(copy.size()));
        for (const auto& [type, pixels] : copy) {
            writeU32(out, static_cast<std::uint32_t>(type));
            writeU32(out, lookHash(type));
            writeThumbnailSpans(out, pixels);
        }
        out.close();
        if (!out)
            return;
    }
    std::filesystem::rename(temporary, path, ec);
}

} // namespace qorsdl::editor
