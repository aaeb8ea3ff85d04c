// The map check over maps that store what only a careful reader keeps: none
// of them is refused, and the floor entries the game merges or skips are
// named.

#include "check_fixture.h"

#include "mapedit/document/read_document.h"
#include "qor/map/map_file.h"
#include "testdata/fixture_game.h"
#include "testdata/quirk_maps.h"

#include <map>

namespace {

using namespace qor::mapedit;

TEST(QuirkMapsCheck, NoneIsRefusedAndKeptFloorEntriesAreNamed) {
    const std::map<std::string, std::string> floorWarnings = {
        {"floor pair twice, equal tiles", "FloorMap"},
        {"floor pair twice, different tiles", "tile pair 3,1"},
        {"floor entry without a tile", "FloorMap"},
    };
    const qor::things::ThingDb db = qor::testdata::fixtureThingDb();
    for (const auto& q : qor::testdata::quirkMaps(db)) {
        SCOPED_TRACE(q.name);
        const MapDocument doc = readDocument(qor::map::MapFile(q.bytes.data(), q.bytes.size()), db);
        std::vector<std::string> floor;
        for (const Issue& i : checkMap(doc, db)) {
            EXPECT_EQ(i.severity, 1) << i.where << ": " << i.text;
            if (i.where == "FloorMap" || i.where.starts_with("tile pair"))
                floor.push_back(i.where);
        }
        const auto wanted = floorWarnings.find(q.name);
        EXPECT_EQ(floor, wanted == floorWarnings.end() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{wanted->second});
    }
}

} // namespace
