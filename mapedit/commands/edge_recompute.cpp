#include "mapedit/commands/edge_recompute.h"

#include "mapedit/commands/auto_edge.h"

namespace qor::mapedit {

EdgeOptions recomputeEdgeOptions(const FloorToolState& state) {
    EdgeOptions options;
    options.wallBlock = true;
    options.sideSeed = state.seed;
    return options;
}

Edit recomputeEdgesEdit(const MapDocument& doc, const things::ThingDb& things, const FloorTools& tools,
                        const Selection& selection) {
    std::set<FloorCell> cells = selection.tiles;
    if (cells.empty())
        for (int y = -1; y <= 254; ++y)
            for (int x = y & 1; x <= 255; x += 2)
                if (doc.tileAt(x, y))
                    cells.insert(FloorCell{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    return autoEdge(doc, things, tools.rules, recomputeEdgeOptions(tools.state), cells, tools.state.handEdited);
}

} // namespace qor::mapedit
