#include "mapedit/session/annotate_edit.h"

#include <variant>

namespace qor::mapedit {

void annotateFromInverse(Edit& edit, const Edit& inverse) {
    const std::size_t n = edit.ops.size();
    if (n == 0 || inverse.ops.size() < n)
        return;
    for (std::size_t i = 0; i < n; ++i) {
        const Op& back = inverse.ops[n - 1 - i];
        if (auto* w = std::get_if<WaypointsOp>(&edit.ops[i])) {
            const auto* wb = std::get_if<WaypointsOp>(&back);
            const std::size_t m = w->changes.size();
            if (!wb || m == 0 || wb->changes.size() != m)
                continue;
            for (std::size_t j = 0; j < m; ++j) {
                WaypointChange& c = w->changes[j];
                c.created = c.waypoint.has_value() && !wb->changes[m - 1 - j].waypoint.has_value();
            }
        } else if (auto* p = std::get_if<PolygonsOp>(&edit.ops[i])) {
            if (const auto* pb = std::get_if<PolygonsOp>(&back)) {
                p->base = map::Polygons{pb->version, pb->points, pb->polygons};
                p->baseIds = pb->ids;
            }
        } else if (auto* g = std::get_if<GroupsOp>(&edit.ops[i])) {
            if (const auto* gb = std::get_if<GroupsOp>(&back)) {
                map::GroupData before;
                before.version = gb->version;
                before.groups = gb->groups;
                g->base = std::move(before);
                g->baseIds = gb->ids;
            }
        }
    }
}

} // namespace qor::mapedit
