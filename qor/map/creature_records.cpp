#include "qor/map/creature_records.h"

namespace qor::map::xfer {

Monster readMonster(ByteReader& r, std::uint16_t, XferTypeBits) {
    Monster m;
    readUndecoded(r, m);
    return m;
}

Npc readNpc(ByteReader& r, std::uint16_t, XferTypeBits) {
    Npc n;
    readUndecoded(r, n);
    return n;
}

void putMonster(ByteWriter& w, const Monster& rec, std::uint16_t, XferTypeBits) { putUndecoded(w, rec); }

void putNpc(ByteWriter& w, const Npc& rec, std::uint16_t, XferTypeBits) { putUndecoded(w, rec); }

} // namespace qor::map::xfer
