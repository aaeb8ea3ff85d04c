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

std::array<float, 2> floorCentre(const qor::mapedit::MapDocument& doc) {
    double sumX = 0, sumY = 0;
    std::size_t count = 0;
    for (std::size_t row = 0; row < qor::mapedit::TileGrid::side; ++row)
        for (std::size_t column = 0; column < qor::mapedit::TileGrid::side; ++column) {
            const qor::mapedit::TileCell& cell = doc.tiles[row * qor::mapedit::TileGrid::side + column];
            if (!cell.odd && !cell.even)
                continue;
            sumX += 46.0 * static_cast<double>(column) + 23;
            sumY += 46.0 * static_cast<double>(row) + 23;
            ++count;
        }
    if (count == 0)
        return {0, 0};
    return {static_cast<float>(sumX / static_cast<double>(count)),
            static_cast<float>(sumY / static_cast<double>(count))};
}

} // namespace qorsdl::editor
