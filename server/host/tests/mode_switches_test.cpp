// The switches a game mode sets for the host's players and creatures
// (characters of every class, things kept on death, alert monsters, the
// manifest's pickup and respawn wishes): each acts in the world, and holds
// on every map of the game, not only the first.

#include "server/host/game_host.h"

#include "server/world/handler_atom.h"

#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"
#include "qor/net/message_codec.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace qor::server::test {
namespace {

qor::things::ThingDb switchThings() {
    qor::testdata::ThingDbBuilder b;
    for (const char* player : {"NewPlayer", "PlayerFemale"})
        b.addTypeOfClass(player, "PLAYER + COMPLEX", {"EXTENT = CIRCLE 10", "SPEED = 3", "CARRYCAPACITY = 200"});
    b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("Apple", "FOOD", {"SUBCLASS = APPLE", "EXTENT = CIRCLE 4", "WEIGHT = 1"});
    b.addTypeOfClass("LeatherHelm", "ARMOR", {"SUBCLASS = HELMET", "EXTENT = CIRCLE 4", "WEIGHT = 2"});
    b.addTypeOfClass("StreetShirt", "ARMOR", {"SUBCLASS = SHIRT", "EXTENT = CIRCLE 4"});
    b.addTypeOfClass("StreetPants", "ARMOR", {"SUBCLASS = PANTS", "EXTENT = CIRCLE 4"});
    b.addTypeOfClass("StreetSneakers", "ARMOR", {"SUBCLASS = SHOES", "EXTENT = CIRCLE 4"});
    b.addFloor("Plain");
    b.addWall("Stone", 1, 20);
    return b.parsed();
}

constexpr const char* kGameData =
    "XPTable = 0 0 100 300 700\nBaseHealth = 50\nBaseMana = 20\n"
    "WarriorMaxHealth = 150\nWizardMaxHealth = 75\nConjurerMaxHealth = 100\n"
    "WarriorMaxMana = 0\nWizardMaxMana = 150\nConjurerMaxMana = 125\n"
    "WarriorMaxStrength = 125\nConjurerMaxStrength = 80\n";

qor::testdata::MapBuilder switchMap() {
    qor::testdata::MapBuilder b;
    for (std::uint8_t x = 0; x < 30; ++x)
        for (std::uint8_t y = 0; y < 30; ++y)
            b.addFloor(x, y, 0);
    b.addObject("PlayerStart", 1, 300, 300).version = 60;
    b.addObject("PlayerStart", 2, 360, 300).version = 60;
    return b;
}

class ModeSwitchesTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = switchThings();
    qor::things::GameData gameData{kGameData};
    qor::testdata::TempFolder folder{"qor-mode-switches"};
    std::unique_ptr<GameHost> host;

    std::filesystem::path writeMap(const std::string& name) {
        std::filesystem::create_directories(folder / name);
        const auto path = folder / name / (name + ".map");
        qor::map::writeMapFile(path, switchMap().build(), things, qor::testdata::testKeyTable());
        return path;
    }
    void start(const std::function<void(GameHost::Options&)>& set) {
        writeMap("second");
        GameHost::Options o;
        o.gameName = "switches";
        o.maxPlayers = 8;
        o.seed = 5;
        o.keys = qor::StockKeys(qor::testdata::testKeyTable());
        o.gameData = &gameData;
        set(o);
        host = std::make_unique<GameHost>(things, writeMap("first"), o);
    }
    // A player of the class joined on `peer` and in play; his unit.
    ServerObject& join(std::uint8_t peer, std::uint8_t playerClass) {
        qor::net::ClientAccept a;
        qor::net::setText(a.playerName, u"Player" + std::u16string(1, static_cast<char16_t>(u'A' + peer)), 24);
        a.playerClass = playerClass;
        const auto bytes = qor::net::encodeToBytes(a);
        host->handleClientMessages(peer, bytes.data(), bytes.size());
        const std::uint8_t arrival[2] = {0xAD, 0xC0};
        host->handleClientMessages(peer, arrival, 2);
        ServerObject* unit = host->world().objectById(host->clients.at(peer).objectId);
        EXPECT_NE(unit, nullptr);
        return *unit;
    }
    void steps(int n) {
        const std::uint8_t alive = 0xBE;
        for (int i = 0; i < n; ++i) {
            for (const auto& [peer, c] : host->clients)
                host->handleClientMessages(peer, &alive, 1);
            host->simulation().step();
        }
    }
    void changeMap() {
        host->requestMapChange(std::string("second"));
        for (int i = 0; i < 10 && host->mapName != "second.map"; ++i)
            steps(1);
        ASSERT_EQ(host->mapName, "second.map");
    }
    ServerObject& give(ServerObject& unit, const char* type) {
        ServerObject* item = host->world().createObject(things, type, unit.x, unit.y);
        EXPECT_NE(item, nullptr);
        EXPECT_TRUE(host->simulation().pickUp(unit, *item)) << type;
        return *item;
    }
    int carried(const ServerObject& unit, std::string_view type) {
        int n = 0;
        for (std::uint32_t id : unit.inventory)
            if (const ServerObject* o = host->world().objectById(id);
                o && !o->deleted && !o->destroyed() && o->holderId == unit.id && atomName(o->typeAtom) == type)
                ++n;
        return n;
    }
    void killAndRespawn(ServerObject& unit) {
        Fight f = host->simulation().fight(host->world().frame);
        host->world().killObject(f, unit, 10000);
        ASSERT_TRUE(unit.flags & object_flag::DEAD);
        host->world().respawnPlayer(f, unit, false);
    }
};

TEST_F(ModeSwitchesTest, EachSwitchHoldsOnTheFirstMapAndAfterAChangeOfMap) {
    struct Case {
        const char* name;
        std::function<void(GameHost::Options&)> set;
        std::uint8_t World::*field;
    };
    const Case cases[] = {
        {"multiclass", [](GameHost::Options& o) { o.multiclass = true; }, &World::allClassPlayers},
        {"keepThingsOnDeath", [](GameHost::Options& o) { o.keepThingsOnDeath = true; }, &World::keepCarried},
        {"pickup anyClass", [](GameHost::Options& o) { o.pickupAnyClass = 1; }, &World::anyClassPickup},
        {"mapRespawns false", [](GameHost::Options& o) { o.noMapRespawns = 1; }, &World::noMapRespawns},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.set);
        EXPECT_EQ(host->world().*c.field, 1);
        join(1, 0);
        steps(3);
        changeMap();
        EXPECT_EQ(host->world().*c.field, 1);
        // The switch stays its own: a game without it has none of them.
        start([](GameHost::Options&) {});
        EXPECT_EQ(host->world().*c.field, 0);
    }
    // Alert monsters leave the creatures' sight as it is: no creature sees
    // behind it, on the first map or the next.
    start([](GameHost::Options& o) { o.monstersAlert = true; });
    EXPECT_EQ(host->world().allRoundSight, 0);
    join(1, 0);
    changeMap();
    EXPECT_EQ(host->world().allRoundSight, 0);
    // The manifest's duplicates wish is set on the world once the mode starts.
    start([](GameHost::Options&) {});
    host->world().allowDuplicates = 1;
    join(1, 0);
    changeMap();
    EXPECT_EQ(host->world().allowDuplicates, 1);
}

TEST_F(ModeSwitchesTest, AMulticlassGameMakesEveryJoinerACharacterOfEveryClass) {
    start([](GameHost::Options& o) { o.multiclass = true; });
    ServerObject& warrior = join(1, 0);
    ServerObject& conjurer = join(2, 2);
    ASSERT_TRUE(warrior.playerData && conjurer.playerData);
    EXPECT_EQ(warrior.playerData->allClasses, 1);
    EXPECT_EQ(warrior.playerData->characterClass, 0) << "the class the player chose stays his";
    // The conjurer's mana: a warrior of every class casts.
    EXPECT_GT(warrior.playerData->maxMana, 0);
    EXPECT_EQ(warrior.playerData->maxMana, conjurer.playerData->maxMana);
    changeMap();
    steps(3);
    // The next map's world holds the player anew.
    const ServerObject* carriedWarrior = host->world().objectById(host->clients.at(1).objectId);
    ASSERT_TRUE(carriedWarrior && carriedWarrior->playerData);
    EXPECT_EQ(carriedWarrior->playerData->allClasses, 1) << "carried to the next map";

    start([](GameHost::Options&) {});
    ServerObject& plain = join(1, 0);
    ASSERT_TRUE(plain.playerData);
    EXPECT_EQ(plain.playerData->allClasses, 0);
    EXPECT_EQ(plain.playerData->maxMana, 0);
}

TEST_F(ModeSwitchesTest, ThingsKeptOnDeathStayWithThePlayerThroughHisRespawn) {
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "kept" : "dropped");
        start([kept](GameHost::Options& o) { o.keepThingsOnDeath = kept; });
        ServerObject& unit = join(1, 0);
        steps(3);
        give(unit, "Apple");
        give(unit, "LeatherHelm");
        const int shirts = carried(unit, "StreetShirt");
        host->world().clientMessages.clear();
        killAndRespawn(unit);
        EXPECT_EQ(carried(unit, "Apple"), kept ? 1 : 0);
        EXPECT_EQ(carried(unit, "LeatherHelm"), kept ? 1 : 0);
        if (kept) {
            EXPECT_EQ(carried(unit, "StreetShirt"), shirts) << "no second starting outfit";
            // The respawn tells the clients the kit was kept (last byte 0).
            bool keptRespawn = false;
            for (const OutgoingMessage& m : host->world().clientMessages)
                if (m.bytes.size() == 9 && m.bytes[0] == 0xE9)
                    keptRespawn = m.bytes[8] == 0;
            EXPECT_TRUE(keptRespawn);
        }
    }
}

// The options window's first switch (the dead come back by themselves) is
// kept by the world from map to map of a deathmatch.
TEST_F(ModeSwitchesTest, TheFirstHostSwitchHoldsAfterAChangeOfMap) {
    start([](GameHost::Options&) {});
    join(1, 0);
    GameHost::HostSwitches s = host->hostSwitches();
    s.newElimination = 1;
    host->applyHostSwitches(s);
    changeMap();
    EXPECT_EQ(host->world().autoRespawn, 1);
    EXPECT_EQ(host->hostSwitches().newElimination, 1);
}

} // namespace
} // namespace qor::server::test
