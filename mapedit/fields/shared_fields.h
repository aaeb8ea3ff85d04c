#pragma once

// The fields every selected object has, so that the property panel can edit
// a selection as one: each carries the first object's description and value
// and whether any other object differs (for flags, in which bits).

#include "mapedit/fields/field_desc.h"

#include <cstdint>
#include <vector>

namespace qor::mapedit {

struct SharedField {
    FieldDesc field;             // the first object's description
    FieldValue value;            // the first object's value
    bool mixed = false;          // another object holds a different value
    std::uint64_t mixedBits = 0; // Flags only: the bits in which any differs
};

// The fields of the first id's object that every other listed object also
// lists under the same key, in the first object's order. Ids the document
// lacks are passed over, but without the first object the result is empty.
// Values compare member by member, so a NaN is never equal to itself.
std::vector<SharedField> sharedFields(const MapDocument& doc, const std::vector<std::uint32_t>& ids,
                                      const FieldContext& context);

} // namespace qor::mapedit
