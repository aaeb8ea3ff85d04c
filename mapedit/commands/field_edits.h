#pragma once

// Object records changed through their fields: one field set on many
// objects as one edit, and a record rewritten at the versions the game
// writes now.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"
#include "mapedit/fields/field_desc.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace qor::mapedit {

// Sets the field of that key on each listed object that has it (and where
// it is neither read-only nor changed by a command of its own). For a Flags
// field only the bits of `mask` come from the value.
Edit setFieldOnObjects(const MapDocument& doc, const std::vector<std::uint32_t>& ids, std::string_view key,
                       const FieldValue& value, const FieldContext& context, std::uint64_t mask = ~std::uint64_t{0});

// A copy of the object at the newest record and header versions, with the
// members the newer versions add set to their fresh values. FormatError for
// a record kept as raw bytes, an unknown type, or a copy the map writer
// would refuse.
DocObject bringUpToDate(const DocObject& object, const things::ThingDb& things);

} // namespace qor::mapedit
