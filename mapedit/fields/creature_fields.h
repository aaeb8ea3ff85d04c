#pragma once

// The fields NPCs and monsters share, then those only one of them has.

#include "mapedit/fields/kind_fields.h"
#include "qor/map/xfer_creatures.h"

namespace qor::mapedit {

// Written once over the record type; `unusedFlag` is fixed by each caller
// and decides nothing the record type does not already decide.
template <class Creature>
void creatureFields(FieldList& out, std::uint16_t version, bool unusedFlag);

extern template void creatureFields<map::xfer::Npc>(FieldList&, std::uint16_t, bool);
extern template void creatureFields<map::xfer::Monster>(FieldList&, std::uint16_t, bool);

void npcOnly(FieldList& out);
// Which fields depends on the optional parts the object's monster record
// holds now; an object of another kind gets none.
void monsterOnly(FieldList& out, const DocObject& object, std::uint16_t version);

} // namespace qor::mapedit
