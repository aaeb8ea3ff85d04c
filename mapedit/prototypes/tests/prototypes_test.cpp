#include "mapedit/prototypes/prototypes.h"

#include "mapedit/document/read_document.h"
#include "mapedit/document/thing_types.h"
#include "mapedit/document/unseen_objects.h"
#include "mapedit/document/write_document.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include "server/maps/object_sections.h"
#include "server/world/rounding_scope.h"
#include "server/world/world.h"

#include "qor/core/format_error.h"
#include "qor/map/map_file.h"
#include "qor/map/object_xfer.h"
#include "qor/map/xfer_registry.h"
#include "qor/tables/game_data.h"
#include "qor/tables/modifier_db.h"
#include "qor/tables/monster_db.h"
#include "qor/things/thing_db.h"

#include <gtest/gtest.h>

#include <random>

namespace qor::mapedit {
namespace {

// The fixture folder's tables, as the object tools read them.
struct FixtureTables {
    things::ThingDb things = testdata::fixtureThingDb();
    things::GameData gameData{"BaseHealth = 100\nBaseMana = 100\nBaseSpeed = 30000\n"};
    things::ModifierDb modifiers{
        "WEAPON_DEFINITIONS\nEND\nARMOR_DEFINITIONS\nEND\n"
        "EFFECTIVENESS\nEND\nMATERIAL\nEND\nENCHANTMENT\nEND\n"};
    std::string monsterText = testdata::fixtureMonsterTable();
    things::MonsterDb monsters{monsterText.data(), monsterText.size(), true};
};

FixtureTables& tables() {
    static FixtureTables t;
    return t;
}

// What the host's own world writes for a new object of the type at (0, 0),
// read back the way the editor keeps records.
DocObject hostRecord(std::string_view type, const things::MonsterDb* monsters) {
    FixtureTables& t = tables();
    std::minstd_rand rng;
    server::World w;
    w.flags = 0x200000;
    w.gameData = &t.gameData;
    w.monsters = monsters;
    w.modifierTable = &t.modifiers;
    w.thingDb = &t.things;
    w.rng = &rng;
    std::vector<std::uint8_t> bytes;
    {
        server::RoundingScope rounding(true);
        server::ServerObject* o = w.spawnObject(t.things, type, 0, 0, 0);
        EXPECT_NE(o, nullptr) << type;
        if (!o)
            return {};
        bytes = server::objectRecordOf(w, t.things, &t.modifiers, 0, *o);
    }
    const map::ObjectXfer x(bytes);
    const map::XferTypeInfo info = requireType(t.things, type);
    DocObject d;
    d.typeName = std::string(type);
    d.recordVersion = x.version;
    d.header = x.header;
    d.header.extent = 0;
    d.header.scriptId = 0;
    d.xfer = map::readXfer(info.kind, x.version, x.data.data(), x.data.size(), info.bits(), x.headerSize());
    return d;
}

std::string errorOf(Prototypes& p, std::string_view type) {
    try {
        p.newObject(type, 0, 0);
    } catch (const FormatError& e) {
        return e.what();
    }
    return "";
}

const char* const paletteTypes[] = {"Ogre",      "WoodenDoor", "PressurePlate", "RedPotion",   "InvisibleLight",
                                    "StaffLong", "TreeAspen",  "TreeConifer",   "BarrelOfWebs"};

TEST(Prototypes, MakeWhatTheHostsWorldWrites) {
    FixtureTables& t = tables();
    Prototypes p(t.things, &t.modifiers, &t.monsters, t.gameData);
    for (const char* type : paletteTypes) {
        const DocObject made = p.newObject(type, 0, 0);
        EXPECT_EQ(made, hostRecord(type, &t.monsters)) << type;
        EXPECT_EQ(made.header.extent, 0u);
        EXPECT_EQ(made.header.scriptId, 0u);
        EXPECT_EQ(made.carrier, 0u);
        EXPECT_EQ(made.tocId, 0u);
        EXPECT_TRUE(made.pad.empty());
        EXPECT_TRUE(p.world().objects.empty()) << type;
        EXPECT_TRUE(p.world().newObjectIds.empty()) << type;
    }
    EXPECT_TRUE(std::holds_alternative<map::xfer::Door>(p.newObject("WoodenDoor", 0, 0).xfer));
    EXPECT_TRUE(std::holds_alternative<map::xfer::Trigger>(p.newObject("PressurePlate", 0, 0).xfer));
}

TEST(Prototypes, ASecondObjectDiffersOnlyInItsPlace) {
    FixtureTables& t = tables();
    Prototypes p(t.things, &t.modifiers, &t.monsters, t.gameData);
    const DocObject first = p.newObject("Ogre", 0, 0);
    const std::uint32_t nextId = p.world().nextObjectId;
    DocObject second = p.newObject("Ogre", 1483.5f, 200.25f);
    EXPECT_EQ(second.header.x, 1483.5f);
    EXPECT_EQ(second.header.y, 200.25f);
    EXPECT_EQ(p.world().nextObjectId, nextId); // the world was not asked again
    second.header.x = second.header.y = 0;
    EXPECT_EQ(second, first);
    EXPECT_TRUE(p.world().objects.empty());
}

TEST(Prototypes, CreaturesTakeMonsterBinsSoloNumbers) {
    FixtureTables& t = tables();
    auto health = [](const DocObject& o) {
        const auto& m = std::get<map::xfer::Monster>(o.xfer);
        return std::pair<int, float>{m.health, m.startHealth};
    };
    Prototypes solo(t.things, &t.modifiers, &t.monsters, t.gameData);
    const auto withTable = health(solo.newObject("Ogre", 0, 0));
    EXPECT_EQ(withTable.first, 30);
    Prototypes without(t.things, &t.modifiers, nullptr, t.gameData);
    const DocObject plain = without.newObject("Ogre", 0, 0);
    EXPECT_EQ(plain, hostRecord("Ogre", nullptr));
    EXPECT_NE(health(plain).first, 30);
    EXPECT_NE(health(plain).first, 50);
}

TEST(Prototypes, RefuseTypesTheDatabaseLacksAndKeepNothingForThem) {
    FixtureTables& t = tables();
    Prototypes p(t.things, nullptr, nullptr, t.gameData);
    EXPECT_EQ(errorOf(p, "Nope"), "map editor: object type Nope is not in thing.bin");
    EXPECT_THROW(p.defaultFlags("Nope"), FormatError);
    EXPECT_EQ(errorOf(p, "Nope"), "map editor: object type Nope is not in thing.bin");
    EXPECT_TRUE(p.world().objects.empty());
}

TEST(Prototypes, DefaultFlagsAreAuthoringBitsOnly) {
    FixtureTables& t = tables();
    Prototypes p(t.things, &t.modifiers, &t.monsters, t.gameData);
    for (const char* type : paletteTypes) {
        const std::uint32_t flags = p.defaultFlags(type);
        EXPECT_EQ(flags & ~authoringFlagMask, 0u) << type;
        EXPECT_EQ(flags, p.defaultFlags(type));
    }
    EXPECT_TRUE(p.world().objects.empty());
    EXPECT_EQ(&p.things(), &t.things);
}

// A Bear and an Ogre placed on the fixture's Workshop as the editor places
// them, the map written as the editor saves it and loaded by the host's map
// load: both are live creatures of the hosted world, and the placement finds
// nothing the game would leave out.
TEST(Prototypes, CreaturesPlacedOnTheWorkshopAreLiveInTheHostedMap) {
    FixtureTables& t = tables();
    testdata::TempFolder folder;
    testdata::writeFixtureGame(folder.path());
    const StockKeys keys(testdata::testKeyTable());
    MapDocument doc = readDocument(map::MapFile::load(folder / "maps/Workshop/Workshop.map", keys), t.things);
    Prototypes p(t.things, &t.modifiers, &t.monsters, t.gameData);
    for (const auto& [type, x] : {std::pair{"Bear", 1400.0f}, std::pair{"Ogre", 1440.0f}}) {
        DocObject o = p.newObject(type, x, 1500);
        EXPECT_EQ(unseenInGame(o, t.things), std::nullopt) << type;
        doc.addObject(std::move(o));
    }

    std::minstd_rand rng;
    server::World w;
    w.rng = &rng;
    {
        server::RoundingScope rounding(true);
        w.readMapSections(writeSections(doc, t.things), t.things, 0x100, &t.gameData, &t.modifiers, &t.monsters, 0, 100,
                          {});
    }
    for (const auto& [type, x] : {std::pair{"Bear", 1400.0f}, std::pair{"Ogre", 1440.0f}}) {
        const server::ServerObject* placed = nullptr;
        for (const auto& [id, o] : w.objects)
            if (server::atomName(o.typeAtom) == type && o.x == x && o.y == 1500)
                placed = &o;
        ASSERT_NE(placed, nullptr) << type << " was left out of the hosted map";
        EXPECT_TRUE(placed->monsterData) << type << " is no creature in the hosted map";
        EXPECT_TRUE(placed->classes & server::object_class::COMPLEX) << type << " is never sent to the players";
        EXPECT_GT(placed->health, 0) << type;
    }
}

} // namespace
} // namespace qor::mapedit
