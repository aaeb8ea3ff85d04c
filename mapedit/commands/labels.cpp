#include "mapedit/commands/labels.h"

namespace qor::mapedit {

std::string waypointLabel(std::uint32_t id) {
    return "waypoint " + std::to_string(id);
}

std::string polygonLabel(const MapDocument& doc, std::size_t index) {
    const auto& polygons = doc.polygons.polygons;
    if (index < polygons.size() && !polygons[index].name.empty())
        return "polygon " + polygons[index].name;
    return "polygon " + std::to_string(index + 1);
}

Edit makeEdit(std::string label, const Op& op) {
    Edit edit;
    edit.label = std::move(label);
    edit.ops.push_back(op);
    return edit;
}

std::string countedNoun(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

} // namespace qor::mapedit
