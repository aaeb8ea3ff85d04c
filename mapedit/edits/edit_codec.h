#pragma once

// The op format ("QXOP"): the binary form of an edit in the edit session's
// messages and on the clipboard. Objects travel as stock object records and
// the whole-section kinds as stock section bodies, through the map format's
// own codecs. The writer writes format 3, and format 4 for an edit whose wall
// changes carry a cell's further secret, breakable and window entries; the
// reader takes 1 to 4.

#include "mapedit/edits/edit.h"
#include "qor/core/core_fwd.h"
#include "qor/things/things_fwd.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor::mapedit {

inline constexpr std::uint8_t editFormat = 4;

// FormatError "map editor op: string too long" for a string past 65535
// bytes, and the thing database's or a section writer's refusals.
std::vector<std::uint8_t> encodeEdit(const Edit& edit, const things::ThingDb& things);

// FormatError (labelled "map editor op") for malformed input.
Edit decodeEdit(const std::uint8_t* data, std::size_t size, const things::ThingDb& things);

// A u32 count that can't exceed the bytes left after it (every element
// takes at least one byte): "count past the end" otherwise.
std::uint32_t readCount(ByteReader& r);

} // namespace qor::mapedit
