#pragma once

#include "qor/core/core_fwd.h"

#include <string>

namespace qor::map::xfer {

// An item's four modifier names (empty when unused), stored as four string8s.
struct ModifierNames {
    std::string effectiveness;
    std::string material;
    std::string enchantment1;
    std::string enchantment2;

    bool operator==(const ModifierNames&) const = default;
};

ModifierNames readModifierNames(ByteReader& r);
// A name as putString8; an empty name as one put of the single byte 0.
void putModifierNames(ByteWriter& w, const ModifierNames& m);

} // namespace qor::map::xfer
