#pragma once

// The pieces every character-file section is made of: texts with a u8
// length, UTF-16 names with a u8 unit count, the class byte and the counts of
// lists, each checked against the width it is stored in.

#include "qor/core/core_fwd.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qor::player {

// Character classes as the class byte stores them.
enum CharacterClass : std::uint8_t {
    warriorClass = 0,
    wizardClass = 1,
    conjurerClass = 2,
};

// u8 length, then the bytes. FormatError ".plr: string too long: " and the
// first 32 bytes for a text of 256 bytes or more.
void putText(ByteWriter& w, std::string_view text);
// u8 unit count, then each unit as u16. FormatError ".plr: name too long"
// for 256 units or more.
void putName(ByteWriter& w, std::u16string_view name);

std::string readText(ByteReader& r);
std::u16string readName(ByteReader& r);
// The class byte; "unknown character class N" above 2.
std::uint8_t readCharacterClass(ByteReader& r);

// The count, or FormatError ".plr: too many " followed by `what`: 8-bit
// counts below 256, 16-bit ones at most 65535, 32-bit ones below 2^32.
std::uint8_t checkCount8(std::uint64_t count, std::string_view what);
std::uint16_t checkCount16(std::uint64_t count, std::string_view what);
std::uint32_t checkCount32(std::uint64_t count, std::string_view what);

} // namespace qor::player
