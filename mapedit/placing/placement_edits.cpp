#include "mapedit/placing/placement_edits.h"

#include "qor/core/format_error.h"

#include <algorithm>
#include <cmath>

namespace qor::mapedit {

namespace {

constexpr std::uint64_t lastObjectId = 0xFFFFFFFEu;
constexpr std::uint64_t lastExtent = 0xFFFFFFFFu;

} // namespace

Edit placeEdit(const MapDocument& doc, std::vector<DocObject> objects, Selection* selection, std::string label) {
    const std::uint64_t count = objects.size();
    const std::uint64_t firstId = doc.nextObjectId;
    std::uint64_t largestExtent = 0;
    bool anyOnMap = false;
    std::uint64_t largestOrder = 0;
    for (const auto& [id, o] : doc.objects) {
        largestExtent = std::max<std::uint64_t>(largestExtent, o.header.extent);
        if (o.carrier == 0) {
            largestOrder = anyOnMap ? std::max(largestOrder, o.order) : o.order;
            anyOnMap = true;
        }
    }
    const std::uint64_t firstExtent = largestExtent + 1;
    // Ids and extents are 32-bit: the new ones must not wrap round to 0.
    if (count > 0 && (firstId == 0 || firstId + count - 1 > lastObjectId))
        throw FormatError("map editor: no free object id");
    if (count > 0 && firstExtent + count - 1 > lastExtent)
        throw FormatError("map editor: no free extent");

    Selection placed;
    AddObjectsOp op;
    op.objects.reserve(objects.size());
    std::uint64_t nextOrder = anyOnMap ? largestOrder + 1 : 0;
    std::size_t onMap = 0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        DocObject& o = objects[i];
        const auto id = static_cast<std::uint32_t>(firstId + i);
        o.header.extent = static_cast<std::uint32_t>(firstExtent + i);
        o.header.scriptId = 0;
        o.pad.clear();
        o.sizeHigh = 0;
        o.tocId = 0;
        if (o.carrier != 0) {
            if (o.carrier > i)
                throw FormatError("map editor: an item placed before its owner");
            o.carrier = op.objects[o.carrier - 1].id;
        } else {
            o.order = nextOrder++;
            placed.objects.insert(id);
            ++onMap;
        }
        op.objects.push_back({id, std::move(o)});
    }

    Edit edit;
    if (!label.empty())
        edit.label = std::move(label);
    else if (onMap == 1)
        edit.label = "Place " + op.objects.front().object.typeName;
    else
        edit.label = "Place " + std::to_string(onMap) + " objects";
    if (!op.objects.empty())
        edit.ops.push_back(std::move(op));
    if (selection)
        *selection = std::move(placed);
    return edit;
}

Edit rewriteObjects(const MapDocument& doc, const std::vector<std::pair<std::uint32_t, DocObject>>& records,
                    std::string label) {
    ReplaceObjectsOp op;
    for (const auto& [id, record] : records)
        if (doc.objects.count(id))
            op.objects.push_back({id, record});
    Edit edit;
    edit.label = std::move(label);
    if (!op.objects.empty())
        edit.ops.push_back(std::move(op));
    return edit;
}

WorldPoint snapPlacement(int mode, bool door, float x, float y, float step) {
    float s = 0;
    if (mode == 1 || door)
        s = 23.0f;
    else if (mode == 2)
        s = 11.5f;
    else if (mode == 3)
        s = std::isfinite(step) && step >= 1 ? step : 1.0f;
    else
        return {x, y};
    return {std::round(x / s) * s, std::round(y / s) * s};
}

float placementHash(std::uint32_t seed, std::uint64_t counter) {
    std::uint64_t z =
        std::uint64_t{seed} * 0x9E3779B97F4A7C15ull + counter * 0xBF58476D1CE4E5B9ull + 0x94D049BB133111EBull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z = z ^ (z >> 31);
    return static_cast<float>(z >> 40) * 0x1p-24f;
}

} // namespace qor::mapedit
