#include "modes/coop/messages/coop_wire.h"

#include <algorithm>
#include <stdexcept>

namespace qor::coop {

std::vector<std::uint8_t> frameMessage(std::uint8_t kind, std::span<const std::uint8_t> payload) {
    // A cut length would make the receiver read the next message as this
    // one's tail: refuse rather than send it.
    if (payload.size() > kMaxPayload)
        throw std::length_error("co-op message payload of " + std::to_string(payload.size()) + " bytes");
    std::vector<std::uint8_t> out;
    out.reserve(kHeaderSize + payload.size());
    out.push_back(kCoopCode);
    out.push_back(kind);
    putU16(out, static_cast<std::uint16_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

void putU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putShortText(std::vector<std::uint8_t>& out, std::string_view text, std::size_t limit) {
    const std::size_t n = std::min({text.size(), limit, std::size_t{255}});
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

CoopHeader decodeHeader(std::span<const std::uint8_t> message) {
    CoopHeader h;
    if (message.size() < kHeaderSize || message[0] != kCoopCode)
        return h;
    const std::size_t n = static_cast<std::size_t>(message[2]) | static_cast<std::size_t>(message[3]) << 8;
    if (message.size() - kHeaderSize < n)
        return h;
    h.kind = message[1];
    h.payload = message.data() + kHeaderSize;
    h.length = n;
    h.valid = true;
    return h;
}

std::uint8_t PayloadReader::u8() {
    if (left() < 1) {
        valid = false;
        return 0;
    }
    return bytes[pos++];
}

std::uint16_t PayloadReader::u16() {
    if (left() < 2) {
        valid = false;
        return 0;
    }
    const auto v = static_cast<std::uint16_t>(bytes[pos] | bytes[pos + 1] << 8);
    pos += 2;
    return v;
}

std::span<const std::uint8_t> PayloadReader::rest() {
    if (!valid)
        return {};
    auto r = bytes.subspan(pos);
    pos = bytes.size();
    return r;
}

std::string readShortText(PayloadReader& reader) {
    const std::size_t n = reader.u8();
    if (reader.left() < n) {
        reader.valid = false;
        return {};
    }
    std::string text(reinterpret_cast<const char*>(reader.bytes.data() + reader.pos), n);
    reader.pos += n;
    return text;
}

} // namespace qor::coop
