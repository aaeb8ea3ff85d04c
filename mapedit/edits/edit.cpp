#include "mapedit/edits/edit.h"

#include "mapedit/edits/overload.h"

namespace qor::mapedit {

namespace {

bool opEmpty(const Op& op) {
    return std::visit(Overload{
                          [](const WallsOp& o) { return o.changes.empty(); },
                          [](const TilesOp& o) { return o.changes.empty(); },
                          [](const AddObjectsOp& o) { return o.objects.empty(); },
                          [](const RemoveObjectsOp& o) { return o.ids.empty(); },
                          [](const ReplaceObjectsOp& o) { return o.objects.empty(); },
                          [](const MoveObjectsOp& o) { return o.moves.empty(); },
                          [](const WaypointsOp& o) { return o.changes.empty(); },
                          // Replacing a record counts as a change, even with an equal value.
                          [](const auto&) { return false; },
                      },
                      op);
}

std::uint64_t opAmount(const Op& op) {
    return std::visit(
        Overload{
            [](const WallsOp& o) -> std::uint64_t { return o.changes.size() * sizeof(WallChange); },
            [](const TilesOp& o) -> std::uint64_t {
                std::uint64_t n = o.changes.size() * sizeof(TileChange);
                for (const TileChange& c : o.changes)
                    if (c.tile)
                        n += c.tile->edges.size() * sizeof(map::TileEdge);
                return n;
            },
            [](const AddObjectsOp& o) -> std::uint64_t { return o.objects.size() * sizeof(ObjectEntry); },
            [](const ReplaceObjectsOp& o) -> std::uint64_t { return o.objects.size() * sizeof(ObjectEntry); },
            [](const RemoveObjectsOp& o) -> std::uint64_t { return o.ids.size() * 4; },
            [](const MoveObjectsOp& o) -> std::uint64_t { return o.moves.size() * sizeof(ObjectMove); },
            [](const WaypointsOp& o) -> std::uint64_t { return o.changes.size() * sizeof(WaypointChange); },
            [](const MapInfoOp&) -> std::uint64_t { return sizeof(map::MapInfo); },
            [](const AmbientOp&) -> std::uint64_t { return sizeof(map::AmbientData); },
            [](const MapIntroOp&) -> std::uint64_t { return sizeof(map::MapIntro); },
            [](const DebugDataOp&) -> std::uint64_t { return sizeof(map::DebugData); },
            [](const PolygonsOp& o) -> std::uint64_t {
                return o.points.size() * sizeof(map::PolygonPoint) + o.polygons.size() * sizeof(Polygon);
            },
            [](const GroupsOp&) -> std::uint64_t { return sizeof(map::GroupData); },
            [](const ScriptObjectOp& o) -> std::uint64_t { return o.script.bytes.size(); },
            [](const SectionsOp&) -> std::uint64_t { return sizeof(std::vector<std::string>); },
            [](const ScriptSourceOp& o) -> std::uint64_t { return o.source ? o.source->size() : 0; },
        },
        op);
}

} // namespace

bool Edit::empty() const {
    for (const Op& op : ops)
        if (!opEmpty(op))
            return false;
    return true;
}

std::uint64_t editSize(const Edit& edit) {
    std::uint64_t n = sizeof(Edit) + edit.label.size();
    for (const Op& op : edit.ops)
        n += sizeof(Op) + opAmount(op);
    return n;
}

} // namespace qor::mapedit
