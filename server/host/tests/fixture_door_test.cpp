// The fixture's wooden door is a door of the world: hosted on Arena2 it is
// an object, with its wall cell, not scenery kept aside that no client is
// sent and nothing bumps into.

#include "server/host/tests/fixture_folder_host.h"

#include "server/combat/damage.h"
#include "server/world/fight.h"
#include "server/world/simulation.h"

#include "script/compile.h"
#include "script/object_file.h"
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
class PlacedDoorTest : public FixtureFolderHostTest {
protected:
    static constexpr std::uint32_t kEnabled = 0x01000000;
    // A new map of open floor with a start and, two cells east of it, a
    // door of `type` placed as the editor places it: on the 23-pixel grid,
    // hung at angle 8.
    // With a script, the door is named "Gate" and an Ogre "Boss" stands
    // far to the south.
    void hostPlacedDoor(std::string_view type, std::string_view script = {}) {
        things = qor::testdata::fixtureThingDb();
        const qor::things::ThingType* t = things.find(type);
        ASSERT_NE(t, nullptr);
        qor::testdata::MapBuilder b;
        b.writeEmptySections = true;
        b.addObject("PlayerStart", 1, 2944, 2944).version = 60;
        auto& placed = b.addObject(std::string(type), 2, 2990, 2944);
        placed.version = 60;
        if (!script.empty()) {
            placed.details = qor::map::ObjectDetails{};
            placed.details->flags = t->flagBits() | kEnabled;
            placed.details->scriptName = "Gate";
        }
        placed.data = qor::testdata::MapBuilder::kindData(qor::map::xfer::Door{8, 0, 8}, 60, t->classBits(),
                                                          t->subclassBits(), placed);
        if (!script.empty()) {
            const qor::things::ThingType* ogreType = things.find("Ogre");
            ASSERT_NE(ogreType, nullptr);
            auto& ogre = b.addObject("Ogre", 3, 2944, 3100);
            ogre.version = 64;
            ogre.details = qor::map::ObjectDetails{};
            ogre.details->flags = ogreType->flagBits() | kEnabled;
            ogre.details->scriptName = "Boss";
            qor::map::xfer::Monster record;
            record.health = 50;
            ogre.data =
                qor::testdata::MapBuilder::kindData(record, 64, ogreType->classBits(), ogreType->subclassBits(), ogre);
            const qor::script::CompileResult compiled = qor::script::compile(script, {});
            for (const auto& p : compiled.problems)
                ADD_FAILURE() << p.pos.line << ": " << p.message;
            ASSERT_TRUE(compiled.program);
            b.script = qor::script::writeProgram(*compiled.program);
        }
        qor::testdata::installTestKeyTable();
        const qor::StockKeys keys(qor::testdata::testKeyTable());
        const auto images = qor::map::packMapImages(qor::map::encodeMap(b.build(), things), keys);
        hostFolderMap(qor::map::saveMapFiles(folder / "placed", "DoorT", images, "test"));
    }
};

TEST_F(PlacedDoorTest, AWoodenDoorPlacedOnOpenFloorSwingsOpenWhenAPlayerWalksIntoIt) {
    hostPlacedDoor("WoodenDoor");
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

// Each door kind of the folder, walked into by a joined player pushing east
// from the start as his input pushes him: the host swings it, and his client
// is told the door's angle as one of its 32 directions (what it draws the
// door's picture and its leaf's shadow by), first shut, then swinging. The
// door's fine angle (0 to 255), read modulo 32, drew a swinging door shut and
// threw its shadow the wrong way: the player seemed to walk through a shut
// door that never moved.
TEST_F(PlacedDoorTest, APlayerPushingIntoEachDoorKindSwingsItAndHisClientIsToldItsSwing) {
    for (const char* type : {"WoodenDoor", "CryptDoor"}) {
        SCOPED_TRACE(type);
        clients.clear();
        hostPlacedDoor(type);
        TestClient& c = join(u"Hal");
        arrive(c);
        ServerObject* hal = host->playerObject(hosted(c)->peer);
        ServerObject* door = find(type);
        ASSERT_TRUE(hal && door);
        const std::uint8_t shut = door->doorCurrentSwing;
        ASSERT_EQ(shut, 8);
        std::uint8_t widest = 0;
        for (int i = 0; i < 60; ++i) {
            hal->pushX = 8;
            hal->pushY = 0;
            host->world().queueContact(*hal);
            turn();
            widest = std::max<std::uint8_t>(widest, static_cast<std::uint8_t>((door->doorCurrentSwing - shut) & 31));
        }
        EXPECT_NE(widest, 0) << "the player walked through the shut door";
        // The door's notices follow the update stream of the client's frames.
        const std::uint16_t code = door->networkNumber();
        const Bytes notice{0xB2, static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8)};
        std::vector<std::uint8_t> told;
        for (const Bytes& p : c.payloads)
            for (auto at = p.begin(); p.end() - at > 3;) {
                at = std::search(at, p.end() - 1, notice.begin(), notice.end());
                if (at == p.end() - 1)
                    break;
                told.push_back(at[3]);
                at += 4;
            }
        ASSERT_FALSE(told.empty()) << "the client was never told the door's angle";
        EXPECT_EQ(told.front(), shut);
        for (std::uint8_t angle : told)
            EXPECT_LT(angle, 32) << "told the fine angle, not the swing";
        EXPECT_TRUE(std::any_of(told.begin(), told.end(), [&](std::uint8_t a) { return a != shut; }))
            << "the client never saw the door swing";
    }
}

// Clients know a map's doors by their map number and draw them from their
// own copy of the map, so a door a script deletes must be told gone to them
// (MSG_DESTROY_OBJECT of its map number), with its wall cell gone on the
// host: a player then walks where it stood. A client that comes after the
// deletion is told when it is ready.
TEST_F(PlacedDoorTest, AScriptsDeleteOfANamedDoorTakesItsWallCellAndTellsEveryClient) {
    hostPlacedDoor("WoodenDoor", R"(
void MapInitialize()
{
    Delete(Object("Gate"));
    Delete(Object("Gate"));
})");
    TestClient& c = join(u"Hal");
    arrive(c);
    turns(3);
    EXPECT_EQ(find("WoodenDoor"), nullptr) << "the script's Delete left the door";
    World& w = host->world();
    EXPECT_EQ(w.wallCell(130, 128), nullptr) << "the door's wall cell stayed";
    for (const auto& [cell, record] : w.wallRecords)
        EXPECT_EQ(record.doorId, 0u) << "a wall cell still names the door";
    const Bytes told{0x31, 0x02, 0x80};
    const auto destroyed = c.messagesWithCode(0x31);
    EXPECT_EQ(std::count(destroyed.begin(), destroyed.end(), told), 1) << "the client was not told the door is gone";
    // He walks east through where it stood.
    ServerObject* hal = host->playerObject(hosted(c)->peer);
    ASSERT_NE(hal, nullptr);
    const float startX = hal->x;
    for (int i = 0; i < 60; ++i) {
        hal->pushX = 8;
        hal->pushY = 0;
        w.queueContact(*hal);
        turn();
    }
    EXPECT_GT(hal->x, 3000.0f) << "stopped at x " << hal->x << " from " << startX;
}

// A guard's death deletes the door: the clients in the game are told once,
// and further deletes (the handler run again, the door already gone) change
// nothing and tell nothing.
TEST_F(PlacedDoorTest, AGuardsDeathHandlerDeletesTheDoorOnceHoweverOftenItRuns) {
    hostPlacedDoor("WoodenDoor", R"(
void MapInitialize()
{
    SetCallback(Object("Boss"), 5, OpenGate);
}
void OpenGate()
{
    Delete(Object("Gate"));
    Delete(Object("Gate"));
})");
    TestClient& c = join(u"Hal");
    arrive(c);
    turns(3);
    World& w = host->world();
    ServerObject* door = find("WoodenDoor");
    ServerObject* boss = find("Ogre");
    ASSERT_TRUE(door && boss);
    const std::uint32_t doorId = door->id;
    ASSERT_TRUE(boss->monsterData);
    EXPECT_EQ(atomName(boss->monsterData->handlers[1].atom), "OpenGate");
    ASSERT_TRUE(w.doorCell(doorId).has_value());
    EXPECT_TRUE(c.messagesWithCode(0x31).empty());
    Fight f = host->simulation().fight(w.frame);
    w.damage(f, *boss, nullptr, 0, 10000, damage_type::BLADE);
    turns(10);
    EXPECT_EQ(find("WoodenDoor"), nullptr) << "the guard died and the door stayed";
    EXPECT_FALSE(w.doorCell(doorId).has_value());
    const Bytes told{0x31, 0x02, 0x80};
    for (int round = 0; round < 2; ++round) {
        const auto destroyed = c.messagesWithCode(0x31);
        EXPECT_EQ(std::count(destroyed.begin(), destroyed.end(), told), 1);
        turns(5);
    }
    // A second player joining later is told too.
    TestClient& d = join(u"Ida");
    arrive(d);
    const auto late = d.messagesWithCode(0x31);
    EXPECT_EQ(std::count(late.begin(), late.end(), told), 1) << "a later client would still draw the door";
}

} // namespace
} // namespace qor::server::test
