#pragma once

// The names a list field offers: spells, abilities, field-guide creatures,
// modifiers that fit an item, AI actions, sound sets and thing types. Built
// afresh on each call from the context's tables; a missing table gives an
// empty list.

#include "mapedit/fields/field_desc.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::mapedit {

// Kinds TypeName to SoundSet give names, every other kind none. `typeName`
// (the item's thing type) and `slot` (0 effectiveness, 1 material, 2 primary
// and 3 or more secondary enchantment, negative an enchantment for either
// position) are read for Modifier only.
std::vector<std::string> fieldChoices(FieldKind kind, const FieldContext& context, std::string_view typeName,
                                      std::int32_t slot);

} // namespace qor::mapedit
