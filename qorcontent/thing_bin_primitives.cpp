#include "qorcontent/thing_bin_primitives.h"

#include <stdexcept>
#include <string>

namespace videotools::content {

void putShortText(qor::ByteWriter& out, std::string_view text) {
    if (text.size() > 255)
        throw std::length_error("thing.bin: a text longer than 255 bytes: " + std::string(text.substr(0, 40)) + "...");
    out.putU8(static_cast<std::uint8_t>(text.size()));
    out.putBytes(text.data(), text.size());
}

void putLongText(qor::ByteWriter& out, std::string_view text) {
    if (text.size() > 65535)
        throw std::length_error("thing.bin: a description longer than 65535 bytes");
    out.putU16(static_cast<std::uint16_t>(text.size()));
    out.putBytes(text.data(), text.size());
}

void putTag(qor::ByteWriter& out, std::string_view tagName) {
    char stored[4] = {' ', ' ', ' ', ' '};
    for (std::size_t i = 0; i < 4 && i < tagName.size(); ++i)
        stored[3 - i] = tagName[i];
    out.putBytes(stored, 4);
}

void putAlignedCount(qor::ByteWriter& out, std::uint64_t count) {
    out.bytes.resize((out.bytes.size() + 7) / 8 * 8, 0);
    out.putU32(static_cast<std::uint32_t>(count));
    out.putU32(static_cast<std::uint32_t>(count >> 32));
}

} // namespace videotools::content
