#include "qor/map/debug_data.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/map/map_file.h"

namespace qor::map {

std::string readDebugString(ByteReader& r) {
    auto length = static_cast<std::int32_t>(r.u32());
    if (length <= 0)
        r.fail("bad debug string length");
    auto b = r.take(static_cast<std::uint32_t>(length));
    if (b.back() != 0)
        r.fail("debug string is not NUL-terminated");
    return std::string(reinterpret_cast<const char*>(b.data()), b.size() - 1);
}

void putDebugString(ByteWriter& w, std::string_view text) {
    w.putU32(static_cast<std::uint32_t>(text.size() + 1));
    std::string withNul(text);
    withNul.push_back('\0');
    w.putBytes(withNul.data(), withNul.size());
}

DebugData readDebugData(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes, "DebugData");
    DebugData d;
    d.version = r.u16();
    // Each pair takes at least 10 bytes, so a huge count runs out of data on
    // its own; nothing is allocated for it up front.
    std::uint32_t count = r.u32();
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key = readDebugString(r);
        std::string value = readDebugString(r);
        d.pairs.emplace_back(std::move(key), std::move(value));
    }
    r.expectEnd();
    return d;
}

void putDebugData(ByteWriter& w, const DebugData& d) {
    std::uint32_t count = checkCount32(d.pairs.size(), "DebugData");
    w.putU16(d.version);
    w.putU32(count);
    for (const auto& [key, value] : d.pairs) {
        putDebugString(w, key);
        putDebugString(w, value);
    }
}

std::vector<std::uint8_t> writeDebugData(const DebugData& d) {
    ByteWriter w;
    putDebugData(w, d);
    return std::move(w.bytes);
}

DebugData MapFile::debugData() const {
    return readSection("DebugData", readDebugData);
}

} // namespace qor::map
