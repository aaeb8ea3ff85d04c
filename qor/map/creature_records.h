#pragma once

#include "qor/map/undecoded_xfer.h"
#include "qor/map/xfer_type_info.h"

#include <cstdint>

namespace qor {
class ByteReader;
class ByteWriter;
} // namespace qor

// Object records of monsters and NPCs; their AI state is ActionData.
namespace qor::map::xfer {

// Kept as stored until their layouts are decoded.
struct Monster : UndecodedXfer {
    bool operator==(const Monster&) const = default;
};
struct Npc : UndecodedXfer {
    bool operator==(const Npc&) const = default;
};

Monster readMonster(ByteReader& r, std::uint16_t version, XferTypeBits bits);
Npc readNpc(ByteReader& r, std::uint16_t version, XferTypeBits bits);
void putMonster(ByteWriter& w, const Monster& rec, std::uint16_t version, XferTypeBits bits);
void putNpc(ByteWriter& w, const Npc& rec, std::uint16_t version, XferTypeBits bits);

} // namespace qor::map::xfer
