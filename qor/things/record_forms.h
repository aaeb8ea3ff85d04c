#pragma once

#include "qor/core/core_fwd.h"

#include <cstdint>
#include <string>

namespace qor::things {

// The small byte forms that the sections of "thing.bin" share. Tags and markers
// are stored with their four letters reversed ("ROLF" is the tag FLOR).

// A string of a section body: a length byte, then that many bytes.
std::string readShortString(ByteReader& reader);

// Reads four bytes and returns them reversed.
std::string readSectionTag(ByteReader& reader);

// Reads a tag that must be "END " (stored as " DNE"); fails with "expected END tag".
void expectEndTag(ByteReader& reader);

// Skips to the next multiple of 8 from the start of the data, then reads an
// unsigned 64-bit count that may not exceed the bytes left after it.
std::uint64_t readCount(ByteReader& reader);

} // namespace qor::things
