#include "modes/mapgen/map_sections.h"

#include "qor/core/format_error.h"
#include "qor/map/ambient_data.h"
#include "qor/map/debug_data.h"
#include "qor/map/map_info.h"
#include "qor/map/map_intro.h"
#include "qor/map/polygons.h"
#include "qor/map/script_data.h"
#include "qor/map/script_object.h"
#include "script/object_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace qor::mapgen {

namespace {

template <std::size_t N>
void putText(std::array<char, N>& field, std::string_view text) {
    field.fill(0);
    std::memcpy(field.data(), text.data(), std::min(text.size(), N - 1));
}

} // namespace

map::MapFile mapSections(const MapWriter& writer, const MapHeader& header) {
    const auto& teleporters = writer.teleporters();
    for (const auto& [extent, partner] : teleporters)
        if (partner != 0 && !teleporters.contains(partner))
            throw FormatError(fmt::format(
                "mapgen: the teleporter {} leads to {}, which isn't a teleporter written here", extent, partner));

    map::MapFile file;
    file.magic = map::MapFile::currentMagic;
    file.crc = 0;
    file.minWallX = writer.wallStore().baseX;
    file.minWallY = writer.wallStore().baseY;

    map::MapInfo info;
    info.version = 2;
    putText(info.title, header.title);
    putText(info.author, header.author);
    putText(info.date, "generated");
    info.gameTypes = header.gameFlags;
    info.minPlayers = header.minPlayers;
    info.maxPlayers = header.maxPlayers;

    map::ScriptObject script;
    script.version = 1;
    if (writer.script().holdsCode())
        script.bytes = script::writeProgram(assembleScript(writer.script()));

    map::DestructableWalls destructable;
    destructable.version = 1;
    map::DebugData debug;
    debug.version = 1;
    map::WindowWalls windows;
    windows.version = 2;
    map::AmbientData ambient;
    ambient.version = 1;
    ambient.red = ambient.green = ambient.blue = writer.ambient;
    map::Polygons polygons;
    polygons.version = 4;
    map::MapIntro intro;
    intro.version = 1;
    map::ScriptData scriptData;
    scriptData.version = 1;

    const auto add = [&](const char* name, std::vector<std::uint8_t> bytes) {
        file.sections.push_back({name, std::move(bytes), 0});
    };
    add("MapInfo", map::writeMapInfo(info));
    add("WallMap", map::writeWallMap(writer.wallStore()));
    add("FloorMap", map::writeFloorMap(writer.floorStore()));
    add("SecretWalls", map::writeSecretWalls(writer.secretWalls()));
    add("DestructableWalls", map::writeDestructableWalls(destructable));
    add("WayPoints", map::writeWayPoints(writer.waypoints()));
    add("DebugData", map::writeDebugData(debug));
    add("WindowWalls", map::writeWindowWalls(windows));
    add("GroupData", map::writeGroupData(writer.groups()));
    add("ScriptObject", map::writeScriptObject(script));
    add("AmbientData", map::writeAmbientData(ambient));
    add("Polygons", map::writePolygons(polygons));
    add("MapIntro", map::writeMapIntro(intro));
    add("ScriptData", map::writeScriptData(scriptData));
    add("ObjectTOC", map::writeObjectToc(writer.typeTable()));
    add("ObjectData", map::writeObjectData(writer.records()));
    return file;
}

} // namespace qor::mapgen
