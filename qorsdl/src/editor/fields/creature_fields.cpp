// Monsters and NPCs.

#include "qorsdl/src/editor/fields/kind_fields.h"

namespace qor::mapedit {

void kindFields(FieldList&, std::uint16_t, const map::xfer::Monster&) {}
void kindFields(FieldList&, std::uint16_t, const map::xfer::Npc&) {}

} // namespace qor::mapedit
