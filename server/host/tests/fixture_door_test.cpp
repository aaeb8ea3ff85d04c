// The fixture's wooden door is a door of the world: hosted on Arena2 it is
// an object, with its wall cell, not scenery kept aside that no client is
// sent and nothing bumps into.

#include "server/host/tests/fixture_folder_host.h"

#include "testdata/map_builder.h"

#include "qor/map/map_writer.h"
#include "qor/map/xfer_fixtures.h"

#include <algorithm>
#include <string>

namespace qor::server::test {
namespace {

class FixtureDoorTest : public FixtureFolderHostTest {
protected:
    void SetUp() override { hostFolderMap("Arena2"); }
};

TEST_F(FixtureDoorTest, TheWoodenDoorIsAnObjectWithItsWallCell) {
    World& w = host->world();
    const ServerObject* door = nullptr;
    for (const auto& [id, o] : w.objects)
        if (atomName(o.typeAtom) == "WoodenDoor" && !o.deleted)
            door = &o;
    ASSERT_NE(door, nullptr) << "the map's WoodenDoor was not placed";
    EXPECT_TRUE(door->classes & object_class::DOOR);
    EXPECT_FALSE(door->flags & object_flag::NO_COLLIDE);
    EXPECT_TRUE(w.doorCell(door->id).has_value());
    EXPECT_TRUE(std::none_of(w.staticObjects.begin(), w.staticObjects.end(),
                             [](const auto& s) { return s.typeName == "WoodenDoor"; }));
}

} // namespace
} // namespace qor::server::test

namespace qor::server::test {
namespace {

// A wooden door placed as the editor places it, on a new map of open floor:
// on the 23-pixel grid, hung at angle 8, with nothing but a start beside it.
// Hosted, it is a door of the world, and a player walking across its leaf
// swings it open instead of walking through it untouched.
TEST_F(FixtureFolderHostTest, AWoodenDoorPlacedOnOpenFloorSwingsOpenWhenAPlayerWalksIntoIt) {
    things = qor::testdata::fixtureThingDb();
    const qor::things::ThingType* type = things.find("WoodenDoor");
    ASSERT_NE(type, nullptr);
    qor::testdata::MapBuilder b;
    b.writeEmptySections = true;
    b.addObject("PlayerStart", 1, 2944, 2944).version = 60;
    auto& placed = b.addObject("WoodenDoor", 2, 2990, 2944);
    placed.version = 60;
    placed.data = qor::testdata::MapBuilder::kindData(qor::map::xfer::Door{8, 0, 8}, 60, type->classBits(),
                                                      type->subclassBits(), placed);
    qor::testdata::installTestKeyTable();
    const qor::StockKeys keys(qor::testdata::testKeyTable());
    const auto images = qor::map::packMapImages(qor::map::encodeMap(b.build(), things), keys);
    const std::filesystem::path file = qor::map::saveMapFiles(folder / "placed", "DoorT", images, "test");
    hostFolderMap(file);
    ServerObject* hal = arriveAs(u"Hal");
    ServerObject* door = find("WoodenDoor");
    ASSERT_TRUE(hal && door);
    ASSERT_TRUE(door->classes & object_class::DOOR);
    const std::uint8_t shut = door->doorCurrentSwing;
    // He walks south across the leaf, a step a frame.
    for (int i = 0; i < 40; ++i) {
        const float x = door->x + 16, y = door->y - 20 + static_cast<float>(i);
        hal->x = hal->newX = hal->frameStartX = x;
        hal->y = hal->newY = hal->frameStartY = y;
        hal->vx = 0;
        hal->vy = 1;
        host->world().moveObject(*hal, nullptr, x, y);
        turn();
    }
    EXPECT_NE(door->doorCurrentSwing, shut) << "the player walked through the shut door";
}

} // namespace
} // namespace qor::server::test
