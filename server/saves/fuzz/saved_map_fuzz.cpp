// A world loaded from arbitrary map container bytes, saved again: every
// input ends in a clean error or in sections that each read back through
// their own reader, and either way the world's walls keep their facings.
// The first input byte picks the game flags' objects bit and reshapes the
// first wall as the Wall spell would.

#include "server/saves/map_sections.h"
#include "server/world/world.h"

#include "qor/core/format_error.h"
#include "qor/map/ambient_data.h"
#include "qor/map/debug_data.h"
#include "qor/map/floor_map.h"
#include "qor/map/group_data.h"
#include "qor/map/map_file.h"
#include "qor/map/map_info.h"
#include "qor/map/map_intro.h"
#include "qor/map/polygons.h"
#include "qor/map/script_object.h"
#include "qor/map/wall_lists.h"
#include "qor/map/wall_map.h"
#include "qor/map/waypoints.h"
#include "qor/things/thing_db.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

qor::things::ThingDb makeThings() {
    qor::things::ThingDb db;
    auto add = [&](const char* name, std::initializer_list<const char*> lines) {
        auto& t = db.types.emplace_back();
        t.name = name;
        for (const char* l : lines)
            t.lines.emplace_back(l);
    };
    add("Chest", {"CLASS = OBSTACLE", "EXTENT = BOX 20 20"});
    add("Potion", {"CLASS = FOOD"});
    add("Door", {"CLASS = DOOR", "EXTENT = BOX 10 40"});
    db.walls.emplace_back().name = "Stone";
    db.walls.emplace_back().name = "MagicWallSystemUseOnly";
    db.buildIndex();
    return db;
}

std::map<std::pair<std::int32_t, std::int32_t>, std::uint8_t> facings(const qor::server::World& world) {
    std::map<std::pair<std::int32_t, std::int32_t>, std::uint8_t> out;
    for (const auto& [cell, wall] : world.wallRecords)
        out[cell] = wall.facing;
    return out;
}

void readsBack(const qor::map::MapFile& saved) {
    (void)saved.mapInfo();
    (void)saved.wallMap();
    (void)saved.floorMap();
    (void)saved.secretWalls();
    (void)saved.destructableWalls();
    (void)saved.wayPoints();
    (void)saved.debugData();
    (void)saved.windowWalls();
    (void)saved.groupData();
    (void)qor::map::readScriptObject(saved.requiredSection("ScriptObject").data);
    (void)saved.ambientData();
    (void)saved.polygons();
    (void)saved.mapIntro();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qor::things::ThingDb things = makeThings();
    if (size < 1)
        return 0;
    const std::uint8_t choice = data[0];
    qor::server::World world;
    qor::map::MapFile loaded;
    try {
        loaded = qor::map::MapFile(data + 1, size - 1);
        const std::uint32_t flags = 0x1800 | ((choice & 1) ? 0x200000u : 0u);
        world.readMapSections(loaded, things, flags, nullptr, nullptr, nullptr, 0, 100, {});
    } catch (const std::exception&) {
        return 0; // a map that does not load is not saved
    }
    if ((choice & 2) && !world.wallRecords.empty()) {
        const auto& [cell, wall] = *world.wallRecords.begin();
        world.magicWalls.push_back(
            {1, cell.first, cell.second, 1, wall.material, static_cast<std::uint8_t>(choice >> 4), 0, wall.facing, 0});
    }
    const auto before = facings(world);
    std::optional<qor::map::MapFile> saved;
    try {
        saved = qor::server::saveMapSections(world, things, loaded);
    } catch (const qor::FormatError&) {
    } catch (const std::logic_error& e) {
        // Only the polygon check's refusal is expected.
        if (std::string_view(e.what()).rfind("saveMapSections: ", 0) != 0)
            throw;
    }
    if (facings(world) != before)
        std::abort();
    // What a save wrote must read back: any error here is a finding.
    if (saved)
        readsBack(*saved);
    return 0;
}
