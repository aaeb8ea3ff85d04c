#include "server/saves/copied_sections.h"

#include "server/maps/object_sections.h"

#include "qor/map/map_file.h"
#include "script/map_script.h"

#include <algorithm>
#include <limits>
#include <string>

namespace qor::server {

qor::map::MapInfo savedMapInfo(const qor::map::MapFile& loaded) {
    qor::map::MapInfo out;
    if (loaded.section("MapInfo")) {
        const qor::map::MapInfo from = loaded.mapInfo();
        out = from;
        out.questTitle.clear();
        out.questPicture.clear();
        if (from.version > 2) {
            out.questTitle = std::string(textUpToNul(from.questTitle));
            out.questPicture = std::string(textUpToNul(from.questPicture));
        }
    }
    out.version = 3;
    return out;
}

qor::map::FloorMap savedFloorMap(const qor::map::MapFile& loaded) {
    qor::map::FloorMap out;
    out.version = qor::map::FloorMap::floorMapVersion;
    if (!loaded.section("FloorMap"))
        return out;
    std::vector<qor::map::TilePair> cells = qor::map::floorCells(loaded.floorMap());
    if (cells.empty())
        return out;
    std::uint32_t minX = std::numeric_limits<std::uint32_t>::max(), minY = minX, maxX = 0, maxY = 0;
    for (const auto& c : cells) {
        minX = std::min<std::uint32_t>(minX, c.x);
        minY = std::min<std::uint32_t>(minY, c.y);
        maxX = std::max<std::uint32_t>(maxX, c.x);
        maxY = std::max<std::uint32_t>(maxY, c.y);
    }
    out.baseX = minX;
    out.baseY = minY;
    out.width = maxX - minX + 1;
    out.height = maxY - minY + 1;
    // One entry per position already; rows of y, each by x.
    std::sort(cells.begin(), cells.end(), [](const qor::map::TilePair& a, const qor::map::TilePair& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    out.pairs = std::move(cells);
    return out;
}

qor::map::DebugData savedDebugData(const qor::map::MapFile& loaded) {
    qor::map::DebugData out;
    out.version = 1;
    if (!loaded.section("DebugData"))
        return out;
    const qor::map::DebugData from = loaded.debugData();
    out.pairs.reserve(from.pairs.size());
    for (auto it = from.pairs.rbegin(); it != from.pairs.rend(); ++it)
        out.pairs.emplace_back(std::string(textUpToNul(it->first)), std::string(textUpToNul(it->second)));
    return out;
}

qor::map::ScriptObject savedScriptObject(const qor::map::MapFile& loaded) {
    qor::map::ScriptObject out;
    out.version = 1;
    if (loaded.section("ScriptObject"))
        out.bytes = qor::script::readMapScript(loaded).bytes;
    return out;
}

qor::map::AmbientData savedAmbientData(const qor::map::MapFile& loaded) {
    qor::map::AmbientData out{1, 25, 25, 25};
    if (loaded.section("AmbientData")) {
        const qor::map::AmbientData from = loaded.ambientData();
        out.red = from.red;
        out.green = from.green;
        out.blue = from.blue;
    }
    return out;
}

qor::map::MapIntro savedMapIntro(const qor::map::MapFile& loaded, bool keepIntro) {
    qor::map::MapIntro out;
    out.version = 1;
    out.storedLength = 0;
    if (keepIntro && loaded.section("MapIntro"))
        out.text = loaded.mapIntro().text;
    return out;
}

} // namespace qor::server
