#include "qor/map/script_data.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/endian.h"

#include <cstddef>
#include <optional>

namespace qor::map {

namespace {

std::uint16_t u16At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return loadLe16(b.data() + at);
}

std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return loadLe32(b.data() + at);
}

// The number of global words when the state is laid out as the script host
// writes it: the first count c whose marker is 1 and whose timer count makes
// the sizes add up.
std::optional<std::size_t> globalWordCount(const std::vector<std::uint8_t>& state) {
    const std::uint64_t b = state.size();
    for (std::uint64_t c = 0; 10 + 4 * c <= b; ++c) {
        std::uint16_t marker = u16At(state, 4 * c);
        std::uint64_t timers = u32At(state, 4 * c + 6);
        if (marker == 1 && b == (c + 5 * timers) * 4 + 10)
            return c;
    }
    return std::nullopt;
}

} // namespace

ScriptData readScriptData(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes, "ScriptData");
    ScriptData d;
    d.version = r.u16();
    d.hasState = r.u8();
    if (d.hasState != 0) {
        auto rest = r.take(r.remaining());
        d.state.assign(rest.begin(), rest.end());
    }
    r.expectEnd();
    return d;
}

void putScriptData(ByteWriter& w, const ScriptData& d) {
    w.putU16(d.version);
    w.putU8(d.hasState);
    if (d.hasState == 0)
        return;
    const auto& s = d.state;
    std::optional<std::size_t> globals = s.size() > 9 ? globalWordCount(s) : std::nullopt;
    if (!globals) {
        w.putBytes(s.data(), s.size());
        return;
    }
    std::size_t at = 4 * *globals;
    w.putBytes(s.data(), at); // a put also when there are no globals
    w.putU16(u16At(s, at));
    w.putU32(u32At(s, at + 2));
    w.putU32(u32At(s, at + 6));
    for (at += 10; at < s.size(); at += 4)
        w.putU32(u32At(s, at));
}

std::vector<std::uint8_t> writeScriptData(const ScriptData& d) {
    ByteWriter w;
    putScriptData(w, d);
    return std::move(w.bytes);
}

} // namespace qor::map
