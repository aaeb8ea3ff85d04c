#pragma once

#include "qor/map/object_xfer.h"

#include <cstddef>
#include <span>
#include <vector>

namespace qor::map {

// Which objects carry which: the flat object list says it by counts, each
// carried object's own load following it directly (depth first).
struct ObjectNode {
    std::size_t index = 0; // position in the flat object list
    std::vector<ObjectNode> carried;

    bool operator==(const ObjectNode&) const = default;
};

// How deep carried objects may nest. Real maps go a few levels deep; the bound
// keeps a crafted map from exhausting the stack.
inline constexpr std::size_t maxInventoryDepth = 64;

// The top-level objects of the first `count` records with what they carry.
// Throws FormatError when a count runs past the last record or the nesting
// is deeper than maxInventoryDepth; std::invalid_argument when count is more
// than the list holds.
std::vector<ObjectNode> nestInventories(std::span<const ObjectXfer> list, std::size_t count);

} // namespace qor::map
