// Sentries, elevators, pits and movers: machinery the game runs while the
// map plays, with the running state it writes back.

#include "qorsdl/src/editor/fields/kind_fields.h"

namespace qor::mapedit {

namespace xf = map::xfer;

void kindFields(FieldList&, std::uint16_t, const xf::Sentry&) {}
void kindFields(FieldList&, std::uint16_t, const xf::Elevator&) {}
void kindFields(FieldList&, std::uint16_t, const xf::Hole&) {}
void kindFields(FieldList&, std::uint16_t, const xf::Mover&) {}

} // namespace qor::mapedit
