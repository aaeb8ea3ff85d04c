#include "qor/net/player_input.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"

#include <array>
#include <string>

namespace qor::net {

std::size_t controlValueSize(std::uint8_t code) {
    if ((code >= 1 && code <= 5) || code == 26)
        return 1;
    if (code == 27 || code == 28)
        return 4;
    return 0;
}

std::vector<std::uint8_t> encodePlayerInput(const std::vector<ControlEntry>& entries) {
    ByteWriter w;
    for (const ControlEntry& e : entries) {
        if (e.code > kLastControlCode)
            throw FormatError("player input: unknown control code " + std::to_string(e.code));
        w.putU32(e.code);
        const std::size_t size = controlValueSize(e.code);
        if (size == 1)
            w.putU8(static_cast<std::uint8_t>(e.value & 0xFF));
        else if (size == 4)
            w.putU32(static_cast<std::uint32_t>(e.value));
        // Checked as it grows, so a huge list stops early.
        if (w.bytes.size() >= 256)
            throw FormatError("player input: entries don't fit in one message");
    }
    return std::move(w.bytes);
}

void decodePlayerInput(const std::uint8_t* data, std::size_t size, std::vector<ControlEntry>& out) {
    out.clear();
    ByteReader r(data, size, "player input");
    // The smallest entry is 4 bytes: the list never outgrows the bytes present.
    out.reserve(size / 4);
    while (!r.atEnd()) {
        const std::uint8_t code = static_cast<std::uint8_t>(r.u32() & 0xFF);
        if (code > kLastControlCode)
            r.fail("unknown control code " + std::to_string(code));
        ControlEntry e{code, 0};
        const std::size_t valueSize = controlValueSize(code);
        if (valueSize == 1)
            e.value = r.u8();
        else if (valueSize == 4)
            e.value = static_cast<std::int32_t>(r.u32());
        out.push_back(e);
    }
}

std::vector<ControlEntry> decodePlayerInput(const std::uint8_t* data, std::size_t size) {
    std::vector<ControlEntry> out;
    decodePlayerInput(data, size, out);
    return out;
}

} // namespace qor::net
