#pragma once

// A monster generator's own fields: its four event handlers, when it spawns,
// its running counts and the spawn rate and limit of each template slot.
// The templates themselves have a list editor of their own.

#include "mapedit/fields/field_desc.h"

#include <cstdint>
#include <vector>

namespace qor::mapedit {

// Appends the fields a generator record of `version` stores: the limits
// from version 62, the spawn mode from version 63.
void generatorFields(std::vector<FieldDesc>& fields, std::uint16_t version);

} // namespace qor::mapedit
