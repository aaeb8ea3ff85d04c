#include "mapedit/check/map_checker.h"

#include "mapedit/document/map_document.h"
#include "mapedit/document/write_document.h"
#include "qor/map/map_writer.h"
#include "qor/things/thing_db.h"
#include "script/compile.h"
#include "script/object_file.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

namespace qor::mapedit {

namespace {

std::string number(std::uint64_t value) {
    return std::to_string(value);
}

// The stock game reads each section only up to a version.
struct VersionLimit {
    std::string_view section;
    std::uint16_t limit;
};

} // namespace

std::string signedNumber(std::uint32_t value) {
    return std::to_string(static_cast<std::int32_t>(value));
}

void MapChecker::addError(std::string where, std::string text) {
    issues_.push_back({0, std::move(where), std::move(text)});
}

void MapChecker::addWarning(std::string where, std::string text) {
    issues_.push_back({1, std::move(where), std::move(text)});
}

bool MapChecker::hasErrors() const {
    for (const Issue& i : issues_)
        if (i.severity == 0)
            return true;
    return false;
}

void MapChecker::checkVersions() {
    const std::pair<VersionLimit, std::uint16_t> versions[] = {
        {{"MapInfo", 3}, doc_.info.version},
        {{"WallMap", 7}, doc_.wallMapVersion},
        {{"FloorMap", 4}, doc_.floorMapVersion},
        {{"WayPoints", 4}, doc_.wayPoints.version},
        {{"Polygons", 4}, doc_.polygons.version},
        {{"SecretWalls", 2}, doc_.secretWalls.version},
        {{"WindowWalls", 2}, doc_.windowWalls.version},
        {{"DestructableWalls", 1}, doc_.destructableWalls.version},
        {{"ScriptData", 1}, doc_.scriptData.version},
        {{"ObjectData", 1}, doc_.objectDataVersion},
    };
    auto test = [&](const VersionLimit& v, std::uint16_t version) {
        if (version > v.limit)
            addError(std::string(v.section),
                     "version " + number(version) + " (the game reads up to " + number(v.limit) + ")");
    };
    for (const auto& [limit, version] : versions)
        test(limit, version);
    // The writer adds a FloorMap section once the map has a floor; without
    // either the game refuses the file.
    if (std::find(doc_.sections.begin(), doc_.sections.end(), "FloorMap") == doc_.sections.end() &&
        doc_.tiles.tileCount() == 0)
        addError("FloorMap", "the map has none, so the game can't load it (paint a floor)");
    if (doc_.objectToc)
        test({"ObjectTOC", 1}, doc_.objectToc->version);

    const std::pair<std::string_view, std::uint16_t> fromOne[] = {
        {"ScriptObject", doc_.scriptObject.version},
        {"AmbientData", doc_.ambientData.version},
        {"DebugData", doc_.debugData.version},
    };
    for (const auto& [section, version] : fromOne) {
        bool listed = false;
        for (const std::string& s : doc_.sections)
            listed = listed || s == section;
        if (listed && version == 0)
            addError(std::string(section), "version 0 (the game reads 1 and up)");
    }
}

void MapChecker::checkWalls() {
    for (const auto& [cell, wall] : doc_.walls) {
        const std::string where = "wall " + number(cell.x) + "," + number(cell.y);
        if (cell.x == 255)
            addError(where, "x 255 ends the wall list");
        if ((cell.x + cell.y) % 2 != 0)
            addWarning(where, "x + y is odd: the game's wall lookups never find it");
        if (wall.material >= things_.walls.size()) {
            addError(where, "material " + number(wall.material) + " is not in thing.bin");
            continue;
        }
        const things::WallRecord& type = things_.walls[wall.material];
        const unsigned shape = wall.facing & 0x7Fu;
        if (shape > 14 || type.directions[shape].empty())
            addWarning(where, "direction " + number(shape) + " has no image in " + type.name);
    }

    auto listed = [&](std::string_view section, std::uint32_t x, std::uint32_t y) {
        if (x > 255 || y > 255 ||
            !doc_.walls.contains(Cell{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)}))
            addWarning(std::string(section), "entry at " + signedNumber(x) + "," + signedNumber(y) + " has no wall");
    };
    for (const map::SecretWall& w : doc_.secretWalls.walls)
        listed("SecretWalls", w.x, w.y);
    for (const map::WallCell& w : doc_.destructableWalls.walls)
        listed("DestructableWalls", w.x, w.y);
    for (const map::WallCell& w : doc_.windowWalls.walls)
        listed("WindowWalls", w.x, w.y);
}

void MapChecker::checkTiles() {
    const std::size_t floors = things_.floors.size();
    const std::size_t edgeSets = things_.edges.size();
    auto tile = [&](const map::FloorTile& t, int x, int y) {
        const std::string where = "tile " + std::to_string(x) + "," + std::to_string(y);
        if (t.tile >= floors)
            addError(where, "floor " + number(t.tile) + " is not in thing.bin");
        if (t.edges.size() > 255)
            addError(where, "more than 255 edges");
        for (const map::TileEdge& e : t.edges) {
            if (e.tile >= floors)
                addError(where, "edge floor " + number(e.tile) + " is not in thing.bin");
            if (e.edge >= edgeSets) {
                addError(where, "edge " + number(e.edge) + " is not in thing.bin");
                continue;
            }
            const things::EdgeRecord& set = things_.edges[e.edge];
            const std::size_t shapes = 2 * (std::size_t{set.columns} + set.rows);
            if (e.direction >= set.images.size())
                addError(where, "edge direction " + number(e.direction) + " is past " + set.name + "'s " +
                                    number(set.images.size()) + " images (the game reads past them)");
            else if (e.direction >= shapes)
                addWarning(where, "edge direction " + number(e.direction) + " is past " + set.name + "'s " +
                                      number(shapes) + " shapes (draws another frame's image)");
        }
    };
    for (int r = 0; r < static_cast<int>(TileGrid::side); ++r)
        for (int c = 0; c < static_cast<int>(TileGrid::side); ++c) {
            const TileCell& cell = doc_.tiles[static_cast<std::size_t>(r) * TileGrid::side + c];
            if (cell.odd)
                tile(*cell.odd, 2 * c + 1, 2 * r - 1);
            if (cell.even)
                tile(*cell.even, 2 * c, 2 * r);
        }
}

void MapChecker::checkKeptPairs() {
    std::size_t repeated = 0;
    std::size_t empty = 0;
    for (const auto& [key, kept] : doc_.keptPairs) {
        const TileCell& now = doc_.tiles.cell(pairColumn(key), pairRow(key));
        if (now.odd != kept.odd || now.even != kept.even)
            continue; // edited since: written as the grid holds it
        std::size_t withTiles = 0;
        bool differs = false;
        for (const map::TilePair& entry : kept.entries) {
            if (!entry.first && !entry.second) {
                ++empty;
                continue;
            }
            ++withTiles;
            differs =
                differs || (entry.first && entry.first != kept.odd) || (entry.second && entry.second != kept.even);
        }
        if (withTiles < 2)
            continue;
        if (differs)
            addWarning("tile pair " + number(pairColumn(key)) + "," + number(pairRow(key)),
                       "two floor records for one tile pair, with different tiles; the game uses the later one (each "
                       "tile from the last record that has it), which is what the editor shows; editing the pair "
                       "stores it once");
        else
            ++repeated;
    }
    if (repeated > 0)
        addWarning("FloorMap", number(repeated) +
                                   " tile pairs have two floor records for one tile pair (the same tiles: an old "
                                   "editor's output); the game uses the later one; kept as stored until the pair is "
                                   "edited");
    if (empty > 0)
        addWarning("FloorMap", number(empty) +
                                   " floor records with no tile in them; the game skips them; kept as stored until "
                                   "the pair is edited");
}

void MapChecker::checkScript() {
    bool listed = false;
    for (const std::string& s : doc_.sections)
        listed = listed || s == "ScriptObject";
    if (!listed || doc_.scriptObject.bytes.empty())
        return;
    bool objectVariables = false;
    try {
        objectVariables = script::usesObjectVariables(script::readProgram(doc_.scriptObject.bytes));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        addError("ScriptObject", std::string("the game can't parse it: ") + e.what());
        return;
    }
    if (objectVariables)
        addWarning("ScriptObject",
                   "this map needs a QoR Core server: its script uses object variables, a QoR Core-only feature the "
                   "original game crashes on (OB-210)");
}

void MapChecker::checkTrialWrite() {
    try {
        encoded_ = map::encodeMap(writeSections(doc_, things_), things_);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        addError("map", std::string("can't be written: ") + e.what());
    }
}

std::vector<Issue> checkMap(const MapDocument& doc, const things::ThingDb& things, std::vector<std::uint8_t>& encoded) {
    MapChecker checker(doc, things);
    checker.checkVersions();
    checker.checkWalls();
    checker.checkTiles();
    checker.checkKeptPairs();
    checker.checkMarkers();
    checker.checkObjects();
    checker.checkScript();
    // Saving is refused anyway once an error is known.
    if (!checker.hasErrors())
        checker.checkTrialWrite();
    encoded = checker.takeEncoded();
    return checker.take();
}

std::vector<Issue> checkMap(const MapDocument& doc, const things::ThingDb& things) {
    std::vector<std::uint8_t> encoded;
    return checkMap(doc, things, encoded);
}

} // namespace qor::mapedit
