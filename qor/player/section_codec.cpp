#include "qor/player/section_codec.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"

#include <limits>

namespace qor::player {

void putText(ByteWriter& w, std::string_view text) {
    if (text.size() > 255)
        throw FormatError(".plr: string too long: " + std::string(text.substr(0, 32)));
    w.putU8(static_cast<std::uint8_t>(text.size()));
    w.putBytes(text.data(), text.size());
}

void putName(ByteWriter& w, std::u16string_view name) {
    if (name.size() > 255)
        throw FormatError(".plr: name too long");
    w.putU8(static_cast<std::uint8_t>(name.size()));
    for (char16_t unit : name)
        w.putU16(static_cast<std::uint16_t>(unit));
}

std::string readText(ByteReader& r) {
    return r.string(r.u8());
}

std::u16string readName(ByteReader& r) {
    const std::uint8_t count = r.u8();
    std::u16string name;
    name.reserve(count);
    for (std::uint8_t i = 0; i < count; ++i)
        name.push_back(static_cast<char16_t>(r.u16()));
    return name;
}

std::uint8_t readCharacterClass(ByteReader& r) {
    const std::uint8_t value = r.u8();
    if (value > conjurerClass)
        r.fail("unknown character class " + std::to_string(value));
    return value;
}

namespace {

[[noreturn]] void tooMany(std::string_view what) {
    throw FormatError(".plr: too many " + std::string(what));
}

} // namespace

std::uint8_t checkCount8(std::uint64_t count, std::string_view what) {
    if (count > std::numeric_limits<std::uint8_t>::max())
        tooMany(what);
    return static_cast<std::uint8_t>(count);
}

std::uint16_t checkCount16(std::uint64_t count, std::string_view what) {
    if (count > std::numeric_limits<std::uint16_t>::max())
        tooMany(what);
    return static_cast<std::uint16_t>(count);
}

std::uint32_t checkCount32(std::uint64_t count, std::string_view what) {
    if (count > std::numeric_limits<std::uint32_t>::max())
        tooMany(what);
    return static_cast<std::uint32_t>(count);
}

} // namespace qor::player
