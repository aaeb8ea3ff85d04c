// The fixture's wooden door is a door of the world: hosted on Arena2 it is
// an object, with its wall cell, not scenery kept aside that no client is
// sent and nothing bumps into.

#include "server/host/tests/fixture_folder_host.h"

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
