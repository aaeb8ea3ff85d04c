#include "server/saves/map_sections.h"

#include "server/saves/copied_sections.h"
#include "server/saves/saved_markers.h"
#include "server/saves/saved_walls.h"
#include "server/world/seams/script_seams.h"
#include "server/world/world.h"

#include "qor/map/polygons.h"
#include "script/object_file.h"

#include <exception>
#include <optional>
#include <utility>

namespace qor::server {

qor::map::MapFile saveMapSections(World& world, const qor::things::ThingDb& things, const qor::map::MapFile& loaded) {
    const KeptWalls kept = keptWalls(world);
    const std::optional<std::uint8_t> magicMaterial = magicWallMaterial(things);
    // Reshaped walls are saved as they were before the Wall spell; the guard
    // gives them back their facing in play however this function is left.
    const StoredFacings facings(world);

    qor::map::MapFile out;
    out.magic = qor::map::MapFile::currentMagic;
    out.crc = 0;
    out.minWallX = static_cast<std::uint32_t>(kept.minX);
    out.minWallY = static_cast<std::uint32_t>(kept.minY);
    auto add = [&out](const char* name, std::vector<std::uint8_t> bytes) {
        out.sections.push_back({name, std::move(bytes), 0});
    };

    add("MapInfo", qor::map::writeMapInfo(savedMapInfo(loaded)));
    add("WallMap", qor::map::writeWallMap(savedWallMap(world, kept, magicMaterial)));
    add("FloorMap", qor::map::writeFloorMap(savedFloorMap(loaded)));
    add("SecretWalls", qor::map::writeSecretWalls(savedSecretWalls(kept)));
    add("DestructableWalls", qor::map::writeDestructableWalls(savedBreakableWalls(kept)));
    add("WayPoints", qor::map::writeWayPoints(savedWayPoints(world)));
    add("DebugData", qor::map::writeDebugData(savedDebugData(loaded)));
    add("WindowWalls", qor::map::writeWindowWalls(savedWindowWalls(kept)));
    add("GroupData", qor::map::writeGroupData(savedGroupData(world)));
    const qor::map::ScriptObject script = savedScriptObject(loaded);
    add("ScriptObject", qor::map::writeScriptObject(script));
    add("AmbientData", qor::map::writeAmbientData(savedAmbientData(loaded)));

    // Polygon handlers keep only names the script has: the running script's
    // when the world runs one, else the loaded map's own (none when it does
    // not parse, and then every name is left empty).
    HasScriptFunction hasFunction;
    std::optional<qor::script::Program> program;
    if (world.mapScript) {
        hasFunction = [&world](std::string_view name) { return world.seams->script->scriptHasFunction(world, name); };
    } else if (loaded.section("ScriptObject")) {
        try {
            program = qor::script::readProgram(script.bytes);
        } catch (const std::exception&) {
            program.reset();
        }
        if (program)
            hasFunction = [&program](std::string_view name) { return program->findFunction(name).has_value(); };
    }
    add("Polygons", qor::map::writePolygons(savedPolygons(world, loaded, hasFunction)));
    add("MapIntro", qor::map::writeMapIntro(savedMapIntro(loaded, (world.flags & world_flag::StaticAsObjects) != 0)));
    return out;
}

} // namespace qor::server
