#include "mapedit/commands/new_document.h"

#include "mapedit/commands/cp1252.h"

#include "qor/things/thing_db.h"

#include <algorithm>
#include <cstring>

namespace qor::mapedit {

namespace {

// The middle of the map in world units: 128 cells of 23.
constexpr float mapMiddle = 2944.0f;

} // namespace

NewMapOptions newMapOptions(const things::ThingDb& things) {
    NewMapOptions options;
    for (std::size_t i = 0; i < things.floors.size() && i <= 255; ++i)
        if (things.floors[i].name.find("Grass") != std::string::npos) {
            options.baseFloor = static_cast<std::uint8_t>(i);
            break;
        }
    return options;
}

std::int32_t tileVariation(const things::ThingDb& things, std::size_t floor, int x, int y) {
    if (floor >= things.floors.size())
        return 0;
    const int c = things.floors[floor].columns;
    const int r = things.floors[floor].rows;
    if (c == 0 || r == 0)
        return 0;
    const int row = ((-((x - y) / 2)) % r + r) % r;
    const int column = (((x + y) / 2) % c + c) % c;
    return c * row + column;
}

MapDocument newDocument(const things::ThingDb& things, const NewMapOptions& options) {
    MapDocument doc = MapDocument::blank();
    const std::string title = toCp1252Capped(options.title, doc.info.title.size() - 1);
    doc.info.title.fill(0);
    std::memcpy(doc.info.title.data(), title.data(), title.size());
    doc.info.gameTypes = options.gameTypes;

    if (options.flooredArea > 0 && options.baseFloor < things.floors.size()) {
        const int a = std::min(options.flooredArea, 254);
        const int lo = (128 - a / 2) * 23;
        const int hi = (128 + (a + 1) / 2) * 23;
        // The centres inside [lo, hi) on both axes: 23x + 12 and 23y + 35.
        for (int y = -1; y <= 254; ++y) {
            const int cy = 23 * y + 35;
            if (cy < lo || cy >= hi)
                continue;
            for (int x = (y & 1) != 0 ? 1 : 0; x <= 255; x += 2) {
                const int cx = 23 * x + 12;
                if (cx < lo || cx >= hi)
                    continue;
                map::FloorTile tile;
                tile.tile = options.baseFloor;
                tile.variation = static_cast<std::uint16_t>(tileVariation(things, options.baseFloor, x, y));
                doc.setTile(x, y, std::move(tile));
            }
        }
    }

    if (options.playerStart && things.find("PlayerStart") != nullptr) {
        DocObject start;
        start.typeName = "PlayerStart";
        start.recordVersion = 0x3C;
        start.header.version = 0x40;
        start.header.extent = 0;
        start.header.scriptId = 0;
        start.header.x = mapMiddle;
        start.header.y = mapMiddle;
        start.header.detailsFlag = 1;
        start.header.details.emplace();
        start.header.details->flags = 0x1000000u;
        start.xfer = map::xfer::Default{};
        doc.addObject(std::move(start));
    }

    if (options.defaultAmbient) {
        doc.ambientData.red = 165;
        doc.ambientData.green = 161;
        doc.ambientData.blue = 140;
    }
    return doc;
}

} // namespace qor::mapedit
