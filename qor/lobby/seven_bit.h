#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Bytes carried in a text line seven bits at a time: every byte but the last
// has bit 7 set, so none is a line end, a space or zero.
namespace qor::lobby {

std::vector<std::uint8_t> packSevenBit(const std::uint8_t* bytes, std::size_t count);

// Exactly `size` bytes: the payload bits of the text, least significant
// first; missing bits are zero and extra input is ignored.
std::vector<std::uint8_t> unpackSevenBit(const std::uint8_t* text, std::size_t count, std::size_t size);

} // namespace qor::lobby
