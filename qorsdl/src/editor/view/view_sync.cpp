// Patching the map view after an edit instead of rebuilding it: tiles one
// cell at a time, and only the kinds of data an edit touched.

#include "qorsdl/src/editor/view/map_drawing.h"

#include "mapedit/document/write_document.h"
#include "qor/things/thing_db.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/map_view/map_view.h"

#include <algorithm>
#include <exception>

namespace qorsdl::editor {

void MapDrawing::syncView(const qor::mapedit::Edit& edit) {
    if (!editor_.mapView || editor_.syncedViewKey == forcedRebuild)
        return;
    if (moveDrawnObjects(edit)) {
        editor_.syncedViewKey = viewKey(builtLayerGeneration_, editor_.history.revision);
        return;
    }
    bool walls = false, objects = false, ambient = false;
    std::vector<std::uint32_t> tiles;
    for (const qor::mapedit::Op& op : edit.ops) {
        switch (op.index()) {
            case 0:
                walls = true;
                break;
            case 1:
                for (const auto& change : std::get<qor::mapedit::TilesOp>(op).changes)
                    tiles.push_back(std::uint32_t{static_cast<std::uint16_t>(change.x)} |
                                    std::uint32_t{static_cast<std::uint16_t>(change.y)} << 16);
                break;
            case 2:
            case 3:
            case 4:
            case 5:
                objects = true;
                break;
            case 8:
            case 11:
                ambient = true;
                break;
            case 6:
            case 7:
            case 9:
            case 10:
            case 12:
            case 13:
            case 15:
                break;
            default:
                // The section list changed: only a rebuild shows that.
                return;
        }
    }
    syncTiles(tiles);
    if (walls)
        syncWalls();
    if (objects)
        syncObjects();
    if (ambient && editor_.mapView)
        syncAmbient();
    // The layers of the last rebuild, not the current ones: a layer switch
    // in the same frame must still rebuild.
    editor_.syncedViewKey = viewKey(builtLayerGeneration_, editor_.history.revision);
}

bool MapDrawing::moveDrawnObjects(const qor::mapedit::Edit& edit) {
    if (edit.ops.empty() || !editor_.settings.layers.objects)
        return false;
    for (const qor::mapedit::Op& op : edit.ops)
        if (!std::holds_alternative<qor::mapedit::MoveObjectsOp>(op))
            return false;
    MapView& view = *editor_.mapView;
    // A light aimed at an object takes its target's place when the objects
    // load: only a reload moves it along.
    for (const MapView::MapLight& light : view.lights_)
        if (light.cone && (light.cone->flags & qorsdl::MapLight::aimsAtTarget))
            return false;
    struct Moved {
        std::size_t index;
        float x, y;
    };
    std::vector<Moved> moved;
    for (const qor::mapedit::Op& op : edit.ops)
        for (const qor::mapedit::ObjectMove& move : std::get<qor::mapedit::MoveObjectsOp>(op).moves) {
            const auto doc = editor_.document.objects.find(move.id);
            if (doc == editor_.document.objects.end())
                return false;
            if (doc->second.carrier != 0)
                continue; // carried: not drawn
            const auto at = view.objectByExtent_.find(doc->second.header.extent);
            if (at == view.objectByExtent_.end()) {
                // Not drawn (no art): unless it lights or sounds the map.
                if (view.lightByExtent_.count(doc->second.header.extent) ||
                    view.soundLoopsByExtent_.count(doc->second.header.extent))
                    return false;
                continue;
            }
            if (view.objects_[at->second].isDoor)
                return false; // doors are gathered by place
            moved.push_back({at->second, doc->second.header.x, doc->second.header.y});
        }
    ++viewChanges_;
    for (const Moved& m : moved) {
        MapView::MapObject& o = view.objects_[m.index];
        o.x = m.x;
        o.y = m.y;
        if (const auto light = view.lightByExtent_.find(o.extent); light != view.lightByExtent_.end()) {
            view.lights_[light->second].x = m.x;
            view.lights_[light->second].y = m.y;
        }
        if (const auto loops = view.soundLoopsByExtent_.find(o.extent); loops != view.soundLoopsByExtent_.end())
            for (const std::size_t i : loops->second) {
                view.soundLoops_[i].x = m.x;
                view.soundLoops_[i].y = m.y;
            }
    }
    view.bumpRevision();
    return true;
}

void MapDrawing::syncTiles(const std::vector<std::uint32_t>& tiles) {
    // The kept floor takes the tiles the view reports changed.
    ++viewChanges_;
    if (!editor_.mapView || !editor_.settings.layers.floor)
        return;
    MapView& view = *editor_.mapView;
    const bool edges = editor_.settings.layers.edges;
    for (const std::uint32_t packed : tiles) {
        const int x = static_cast<std::int16_t>(packed & 0xFFFF);
        const int y = static_cast<std::int16_t>(packed >> 16);
        const qor::map::FloorTile* tile = editor_.document.tileAt(x, y);
        if (!tile || edges || tile->edges.empty()) {
            view.setTile(x, y, tile);
        } else {
            qor::map::FloorTile bare = *tile;
            bare.edges.clear();
            view.setTile(x, y, &bare);
        }
    }
}

void MapDrawing::syncWalls() {
    // The floor is drawn without the walls: a wall painted keeps it.
    ++viewChanges_;
    if (!editor_.mapView)
        return;
    const qor::mapedit::MapDocument& doc = editor_.document;
    std::vector<qor::map::Wall> walls;
    if (editor_.settings.layers.walls) {
        walls.reserve(doc.walls.size());
        for (const auto& [cell, wall] : doc.walls)
            walls.push_back(wall);
    }
    editor_.mapView->setWalls(walls, doc.windowWalls, doc.destructableWalls, qor::map::SecretWalls{});
}

void MapDrawing::syncObjects() {
    ++viewChanges_;
    if (!editor_.mapView)
        return;
    const qor::mapedit::MapDocument& doc = editor_.document;
    qor::mapedit::MapDocument scratch;
    scratch.sections = {"ObjectTOC", "ObjectData"};
    if (editor_.settings.layers.objects) {
        scratch.objects = doc.objects;
        scratch.nextObjectId = doc.nextObjectId;
        scratch.objectDataVersion = doc.objectDataVersion;
        scratch.objectToc = doc.objectToc;
    }
    try {
        if (!editor_.context.things)
            throw std::runtime_error("no thing database");
        const qor::map::MapFile sections = qor::mapedit::writeSections(scratch, *editor_.context.things);
        editor_.mapView->reloadObjects(sections);
    } catch (const std::exception& e) {
        editor_.setStatus(std::string("The objects can't be drawn: ") + e.what());
    }
}

void MapDrawing::syncAmbient() {
    ++viewChanges_;
    ++floorChanges_;
    if (!editor_.mapView)
        return;
    const qor::mapedit::MapDocument& doc = editor_.document;
    const bool listed = std::find(doc.sections.begin(), doc.sections.end(), "AmbientData") != doc.sections.end();
    editor_.mapView->setRegions(listed ? &doc.ambientData : nullptr, doc.polygons);
}

} // namespace qorsdl::editor
