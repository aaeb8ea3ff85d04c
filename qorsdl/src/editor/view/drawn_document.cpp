#include "qorsdl/src/editor/view/drawn_document.h"

namespace qorsdl::editor {

bool drawsEveryLayer(const Layers& layers) {
    return layers.floor && layers.edges && layers.walls && layers.objects;
}

qor::mapedit::MapDocument withoutHiddenLayers(const qor::mapedit::MapDocument& doc, const Layers& layers) {
    qor::mapedit::MapDocument copy = doc;
    if (!layers.floor) {
        copy.tiles = qor::mapedit::TileGrid{};
        copy.floorOrder.clear();
        copy.keptPairs.clear();
    } else if (!layers.edges) {
        for (std::size_t i = 0; i < qor::mapedit::TileGrid::cellCount; ++i) {
            qor::mapedit::TileCell& cell = copy.tiles[i];
            if (cell.odd)
                cell.odd->edges.clear();
            if (cell.even)
                cell.even->edges.clear();
        }
        // Entries kept as read would write the edges back.
        copy.keptPairs.clear();
    }
    if (!layers.walls) {
        copy.walls.clear();
        copy.wallOrder.clear();
        copy.secretWalls.walls.clear();
        copy.destructableWalls.walls.clear();
        copy.windowWalls.walls.clear();
    }
    if (!layers.objects)
        copy.objects.clear();
    return copy;
}

} // namespace qorsdl::editor
