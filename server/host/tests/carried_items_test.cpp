// A full house carrying full inventories across a change of map, on the
// world's shipped rules under the game host's own: 32 players, each with
// food, potions and things to wear and wield, among creatures on a map
// with walls. Every carried thing must arrive on the next map.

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

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace qor::server::test {
namespace {

qor::things::ThingDb carryThings() {
    qor::testdata::ThingDbBuilder b;
    for (const char* player : {"NewPlayer", "PlayerFemale"})
        b.addTypeOfClass(player, "PLAYER + COMPLEX", {"EXTENT = CIRCLE 10", "SPEED = 3", "CARRYCAPACITY = 200"});
    b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    b.addTypeOfClass(
        "Ghoul", "MONSTER + COMPLEX",
        {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "SPEED = 2", "CREATE = MonsterCreate"});
    b.addTypeOfClass("Apple", "FOOD", {"SUBCLASS = APPLE", "EXTENT = CIRCLE 4", "WEIGHT = 1"});
    b.addTypeOfClass("RedPotion", "FOOD", {"SUBCLASS = POTION + HEALTH_POTION", "EXTENT = CIRCLE 4", "WEIGHT = 1"});
    b.addTypeOfClass("LeatherHelm", "ARMOR", {"SUBCLASS = HELMET", "EXTENT = CIRCLE 4", "WEIGHT = 2"});
    b.addTypeOfClass("WizardRobe", "ARMOR", {"SUBCLASS = SHIRT", "EXTENT = CIRCLE 4", "WEIGHT = 2"});
    b.addTypeOfClass("Sword", "WEAPON", {"SUBCLASS = SWORD", "EXTENT = CIRCLE 4", "WEIGHT = 3"});
    b.addTypeOfClass("StreetShirt", "ARMOR", {"SUBCLASS = SHIRT", "EXTENT = CIRCLE 4"});
    b.addTypeOfClass("StreetPants", "ARMOR", {"SUBCLASS = PANTS", "EXTENT = CIRCLE 4"});
    b.addTypeOfClass("StreetSneakers", "ARMOR", {"SUBCLASS = SHOES", "EXTENT = CIRCLE 4"});
    b.addWall("Stone", 1, 20);
    b.addFloor("Plain");
    return b.parsed();
}

constexpr const char* kGameData =
    "XPTable = 0 0 100 300 700\nBaseHealth = 50\n"
    "WarriorMaxHealth = 150\nWizardMaxHealth = 75\nConjurerMaxHealth = 100\n";

// A map of 96 cells square with a wall on every fourth cell, 32 player
// starts and `creatures` creatures; `mapFlags` is its information section's
// game-type word.
// Its creatures are numbered from `creatureExtent` when that is not 0.
qor::testdata::MapBuilder carryMap(int creatures, std::uint32_t mapFlags, int cells = 96,
                                   std::uint32_t creatureExtent = 0) {
    qor::testdata::MapBuilder b;
    for (int x = 0; x < cells; ++x)
        for (int y = 0; y < cells; ++y) {
            b.addFloor(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0);
            if (x % 4 == 0 && y % 4 == 0 && x > 0 && y > 0)
                b.addWall(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 0);
        }
    std::uint32_t extent = 1;
    for (int i = 0; i < 32; ++i)
        b.addObject("PlayerStart", extent++, static_cast<float>(150 + (i % 8) * 250),
                    static_cast<float>(150 + (i / 8) * 500))
            .version = 60;
    if (creatureExtent != 0)
        extent = creatureExtent;
    for (int i = 0; i < creatures; ++i)
        b.addObject("Ghoul", extent++, static_cast<float>(120 + (i % 25) * 11 * cells / 12),
                    static_cast<float>(120 + (i / 25) * 11 * cells / 25))
            .version = 60;
    qor::map::MapInfo info;
    info.gameTypes = mapFlags;
    b.info = info;
    return b;
}

class CarriedItemsTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = carryThings();
    qor::things::GameData gameData{kGameData};
    qor::testdata::TempFolder folder{"qor-carry"};
    std::unique_ptr<GameHost> host;

    std::filesystem::path writeMap(const qor::testdata::MapBuilder& m, const std::string& name) {
        std::filesystem::create_directories(folder / name);
        const auto path = folder / name / (name + ".map");
        qor::map::writeMapFile(path, m.build(), things, qor::testdata::testKeyTable());
        return path;
    }

    // 32 players (all three classes) joined and in play on the first map.
    // With `crowded` the next map's creatures are numbered where the things
    // made while the first is played are: the carried things keep theirs.
    void startFullHouse(std::uint32_t mapFlags, int creatures = 100, int cells = 96, bool immortal = true,
                        bool crowded = false, std::uint32_t gameFlags = 0x100) {
        writeMap(carryMap(creatures, mapFlags, cells, crowded ? 16384 : 0), "second");
        GameHost::Options o;
        o.gameName = "carry";
        o.maxPlayers = 32;
        o.seed = 3;
        o.keys = qor::StockKeys(qor::testdata::testKeyTable());
        o.gameData = &gameData;
        o.pickupAnyClass = 1;
        o.gameFlags = gameFlags;
        host = std::make_unique<GameHost>(things, writeMap(carryMap(creatures, mapFlags, cells), "first"), o);
        if (immortal)
            host->setPlayersImmortal(true);
        for (std::uint8_t peer = 1; peer <= 32; ++peer) {
            qor::net::ClientAccept a;
            qor::net::setText(a.playerName, u"Carrier" + std::u16string(1, static_cast<char16_t>(u'A' + peer)), 24);
            a.playerClass = static_cast<std::uint8_t>(peer % 3);
            if (mapFlags & 0x2)
                a.questFlags = 0x80;
            const auto bytes = qor::net::encodeToBytes(a);
            host->handleClientMessages(peer, bytes.data(), bytes.size());
            const std::uint8_t arrival[2] = {0xAD, 0xC0};
            host->handleClientMessages(peer, arrival, 2);
        }
        ASSERT_EQ(host->clients.size(), 32u);
    }
    // Every player's carried things by type, counted.
    std::map<std::string, int> carriedCounts() {
        std::map<std::string, int> counts;
        for (auto& [peer, c] : host->clients)
            if (const ServerObject* unit = host->world().objectById(c.objectId))
                for (std::uint32_t id : unit->inventory)
                    if (const ServerObject* o = host->world().objectById(id); o && !o->deleted && !o->destroyed())
                        ++counts[std::string(atomName(o->typeAtom))];
        return counts;
    }
    // Each player picks up a full load: food and potions in stacks, a helm,
    // a robe and a sword, the helm and robe worn where the class may.
    int fillInventories() {
        int given = 0;
        for (auto& [peer, c] : host->clients) {
            ServerObject* unit = host->world().objectById(c.objectId);
            if (!unit)
                continue;
            for (const char* type : {"Apple", "Apple", "Apple", "RedPotion", "RedPotion", "RedPotion", "RedPotion",
                                     "LeatherHelm", "WizardRobe", "Sword"}) {
                ServerObject* item = host->world().createObject(things, type, unit->x, unit->y);
                if (item && host->simulation().pickUp(*unit, *item))
                    ++given;
            }
        }
        return given;
    }
    // World steps with every client heard from each frame, as live ones are.
    void steps(int n) {
        const std::uint8_t alive = 0xBE;
        for (int i = 0; i < n; ++i) {
            for (std::uint8_t peer = 1; peer <= 32; ++peer)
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
};

// A quest map keeps the players' kit: on a whole world (a map of 126 cells
// square with walls, 500 creatures, 32 players with full loads, 2,000
// frames of play) every carried thing arrives on the next map, also where
// the next map's own objects are numbered like the carried things.
TEST_F(CarriedItemsTest, AFullHouseKeepsEveryCarriedThingAcrossAMapChange) {
    startFullHouse(0x2 | 0x4, 500, 126, false, true);
    ASSERT_GT(fillInventories(), 32 * 8);
    steps(2000);
    ASSERT_EQ(host->clients.size(), 32u);
    const std::map<std::string, int> before = carriedCounts();
    ASSERT_EQ(before.at("Apple"), 96);
    changeMap();
    steps(30);
    EXPECT_EQ(carriedCounts(), before);
}

// A solo map in a plain game makes a co-operative world: a player lying
// dead when the map changes comes back on the next map with what he kept
// (here his worn things and his load), like the living.
TEST_F(CarriedItemsTest, ACoopPlayerDeadAtTheMapChangeKeepsWhatHeCarries) {
    startFullHouse(0x1, 100, 96, true, false, 0);
    ASSERT_TRUE(host->world().flags & world_flag::CoopTeams);
    ASSERT_GT(fillInventories(), 32 * 8);
    steps(30);
    int dead = 0;
    for (auto& [peer, c] : host->clients)
        if (ServerObject* u = host->world().objectById(c.objectId); u && dead < 3 && peer % 10 == 0) {
            u->flags |= object_flag::DEAD;
            u->health = 0;
            ++dead;
        }
    ASSERT_EQ(dead, 3);
    const std::map<std::string, int> before = carriedCounts();
    changeMap();
    steps(5);
    EXPECT_EQ(carriedCounts(), before);
    for (auto& [peer, c] : host->clients) {
        if (const ServerObject* u = host->world().objectById(c.objectId)) {
            EXPECT_FALSE(u->flags & object_flag::DEAD) << "the change brings every player back";
        }
    }
}

// An arena map without that bit dresses every player entering it in the
// starting outfit: what he carried goes (on purpose), his worn street
// clothes stay and the class kit is new.
TEST_F(CarriedItemsTest, AnArenaMapDressesEveryPlayerInTheStartingOutfit) {
    startFullHouse(0x4);
    ASSERT_GT(fillInventories(), 32 * 8);
    steps(30);
    const std::map<std::string, int> before = carriedCounts();
    changeMap();
    steps(5);
    std::map<std::string, int> after = carriedCounts();
    for (const char* gone : {"Apple", "RedPotion", "LeatherHelm", "Sword"})
        EXPECT_EQ(after.count(gone), 0u) << gone;
    EXPECT_EQ(after["StreetPants"], before.at("StreetPants"));
    EXPECT_EQ(after["StreetSneakers"], before.at("StreetSneakers"));
    EXPECT_GT(after["WizardRobe"], 0) << "the wizards' kit";
}

} // namespace
} // namespace qor::server::test
