#include "qor/map/object_nesting.h"

#include "qor/core/format_error.h"

#include <algorithm>
#include <stdexcept>

namespace qor::map {

namespace {

struct Nester {
    std::span<const ObjectXfer> list;
    std::size_t count;
    std::size_t next = 0;

    void fill(ObjectNode& node, std::size_t depth) {
        const auto& details = list[node.index].header.details;
        if (!details)
            return;
        // Room for the carried objects at once, never more than the objects left.
        node.carried.reserve(std::min<std::size_t>(details->inventoryCount, count - next));
        for (unsigned i = 0; i < details->inventoryCount; ++i) {
            if (next >= count)
                throw FormatError("ObjectData: inventory count runs past the last object");
            if (depth >= maxInventoryDepth)
                throw FormatError("ObjectData: inventories nested too deeply");
            ObjectNode child;
            child.index = next++;
            fill(child, depth + 1);
            node.carried.push_back(std::move(child));
        }
    }
};

} // namespace

std::vector<ObjectNode> nestInventories(std::span<const ObjectXfer> list, std::size_t count) {
    if (count > list.size())
        throw std::invalid_argument("nestInventories: count is larger than the list");
    Nester n{list, count};
    std::vector<ObjectNode> top;
    while (n.next < count) {
        ObjectNode node;
        node.index = n.next++;
        n.fill(node, 0);
        top.push_back(std::move(node));
    }
    return top;
}

} // namespace qor::map
