#include "qor/map/map_file.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/crypto/cipher.h"

#include <algorithm>
#include <utility>

namespace qor::map {

namespace {

// Takes the bytes up to the next multiple of 8 from the start of the data and
// insists that they are zero.
void skipZeroPadding(ByteReader& r) {
    std::uint64_t misalign = r.position % 8;
    if (misalign == 0)
        return;
    auto pad = r.take(8 - misalign);
    if (std::any_of(pad.begin(), pad.end(), [](std::uint8_t b) { return b != 0; }))
        r.fail("non-zero alignment padding");
}

void padToEight(ByteWriter& w) {
    w.bytes.resize((w.bytes.size() + 7) / 8 * 8, 0);
}

} // namespace

MapFile::MapFile(const std::uint8_t* data, std::uint64_t size) {
    ByteReader r(data, size, "map header");
    magic = r.u32();
    if (magic == currentMagic) {
        skipZeroPadding(r);
        crc = r.u32();
        skipZeroPadding(r);
    } else if (magic != olderMagic) {
        r.fail("unknown map magic");
    }
    minWallX = r.u32();
    minWallY = r.u32();
    for (;;) {
        std::uint8_t n = r.u8();
        if (n == 0) {
            skipZeroPadding(r);
            if (!r.atEnd())
                r.fail("data after the end marker");
            return;
        }
        auto raw = r.take(n);
        auto firstNul = std::find(raw.begin(), raw.end(), std::uint8_t{0});
        if (firstNul != raw.end() - 1)
            r.fail("malformed section name");
        Section s;
        s.name.assign(reinterpret_cast<const char*>(raw.data()), n - 1u);
        skipZeroPadding(r);
        std::uint64_t length = r.u64();
        if (length > r.remaining())
            r.fail("section '" + s.name + "' is larger than the file");
        s.offset = r.position;
        auto body = r.take(length);
        s.data.assign(body.begin(), body.end());
        sections.push_back(std::move(s));
    }
}

MapFile MapFile::load(const std::filesystem::path& path, const StockKeys& keys) {
    std::vector<std::uint8_t> bytes = readFile(path, kMaxGameFileBytes);
    if (bytes.size() % 8 != 0) {
        FormatError e(path.string() + ": size is not a multiple of the cipher block");
        e.within({FormatContext::Kind::file, path.string(), {}, {}});
        throw e;
    }
    gameFileCipher(kMapKey, keys).decipher(bytes.data(), bytes.size());
    try {
        MapFile map(bytes.data(), bytes.size());
        map.source = path.string();
        return map;
    } catch (FormatError& e) {
        e.within({FormatContext::Kind::file, path.string(), {}, {}});
        throw;
    }
}

const MapFile::Section* MapFile::section(std::string_view name) const {
    for (const auto& s : sections)
        if (s.name.size() == name.size() && s.name == name)
            return &s;
    return nullptr;
}

MapFile::Section* MapFile::section(std::string_view name) {
    return const_cast<Section*>(std::as_const(*this).section(name));
}

const MapFile::Section& MapFile::requiredSection(std::string_view name) const {
    if (const Section* s = section(name))
        return *s;
    FormatError e("map has no " + std::string(name) + " section");
    addContext(e);
    throw e;
}

void MapFile::addContext(FormatError& error) const {
    if (!source.empty())
        error.within({FormatContext::Kind::file, source, {}, {}});
}

void MapFile::addContext(FormatError& error, const Section& s) const {
    error.within({FormatContext::Kind::section, s.name, {}, {}}, s.offset);
    addContext(error);
}

std::vector<std::uint8_t> MapFile::bytes() const {
    ByteWriter w;
    w.putU32(magic);
    if (magic == currentMagic) {
        padToEight(w);
        w.putU32(crc);
        padToEight(w);
    }
    w.putU32(minWallX);
    w.putU32(minWallY);
    for (const auto& s : sections) {
        if (s.name.size() + 1 >= 256)
            throw FormatError("map section name too long: " + s.name);
        w.putU8(static_cast<std::uint8_t>(s.name.size() + 1));
        w.putBytes(s.name.data(), s.name.size());
        w.putU8(0);
        padToEight(w);
        std::uint64_t length = s.data.size();
        w.putU32(static_cast<std::uint32_t>(length));
        w.putU32(static_cast<std::uint32_t>(length >> 32));
        w.putBytes(s.data.data(), s.data.size());
    }
    w.putU8(0);
    padToEight(w);
    return std::move(w.bytes);
}

} // namespace qor::map
