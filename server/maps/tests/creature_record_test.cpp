#include "server/maps/map_records.h"
#include "server/tests/map_fixture.h"
#include "server/world/monster_data.h"
#include "server/world/server_object.h"

#include "qor/map/object_xfer.h"
#include "qor/map/xfer_creatures.h"
#include "qor/tables/sound_set_db.h"
#include "qor/things/spells.h"

#include <gtest/gtest.h>

namespace qor::server {
namespace {

using qor::testdata::MapBuilder;

qor::things::ThingDb creatureThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass(
        "Villager", "MONSTER",
        {"SUBCLASS = NPC", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate", "XFER = NPCXfer"});
    b.addTypeOfClass(
        "Trader", "MONSTER",
        {"SUBCLASS = SHOPKEEPER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate", "XFER = MonsterXfer"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate"});
    b.addTypeOfClass("GuideBook", "READABLE", {"XFER = FieldGuideXfer"});
    b.addTypeOfClass("AbilityBook", "READABLE", {"XFER = AbilityRewardXfer"});
    b.addTypeOfClass("SpellBook", "READABLE", {"XFER = SpellRewardXfer"});
    return b.parsed();
}

ServerObject fromRecord(World& world, const qor::things::ThingDb& things, const MapBuilder::Object& o) {
    ServerObject out;
    objectFromRecord(out, qor::map::ObjectXfer(MapBuilder::recordBytes(o)), o.typeName, world, things, nullptr, 0x1800,
                     {}, 200);
    return out;
}

qor::map::xfer::Npc villagerRecord() {
    qor::map::xfer::Npc n;
    n.direction = {0, -1};
    n.aggression = 0.25f;
    n.escort = "Mayor";
    n.strength = 7;
    n.speed = 0.8f;
    n.aim = 0.9f;
    n.action = "ACTION_GUARD";
    n.health = 30;
    n.healthMax = 80;
    n.experience = 12.5f;
    n.voice = "Wizard";
    n.color[2] = {10, 20, 30};
    return n;
}

TEST(CreatureRecords, AnNpcTypeGetsItsNpcRecord) {
    const auto things = creatureThings();
    World world;
    MapBuilder::Object o;
    o.typeName = "Villager";
    o.extent = 3;
    o.data = MapBuilder::kindData(villagerRecord(), o.version, 0x2, 0, o);
    const ServerObject v = fromRecord(world, things, o);
    ASSERT_TRUE(v.monsterData);
    const MonsterData& m = *v.monsterData;
    EXPECT_EQ(v.facing, 192);
    EXPECT_FLOAT_EQ(m.aggression, 0.25f);
    EXPECT_FLOAT_EQ(m.mapAggression, 0.25f);
    EXPECT_EQ(m.escortName, "Mayor");
    EXPECT_EQ(m.reserved30, 7u); // the low byte replaced, the rest of 30 is 0
    EXPECT_FLOAT_EQ(m.npcSpeedLevel, 0.8f);
    EXPECT_FLOAT_EQ(m.aimAccuracy, 0.9f);
    EXPECT_EQ(m.initialAction, aiActionByName("ACTION_GUARD"));
    EXPECT_EQ(v.health, 30);
    EXPECT_EQ(v.maxHealth, 80);
    EXPECT_FLOAT_EQ(v.experience, 12.5f);
    EXPECT_EQ(m.soundSetName, std::optional<std::string>("Wizard")); // no sound set table: kept
    EXPECT_EQ(m.colours[2], (std::array<std::uint8_t, 3>{10, 20, 30}));
}

TEST(CreatureRecords, AnNpcRecordThatDoesNotDecodeChangesNothing) {
    const auto things = creatureThings();
    World world;
    MapBuilder::Object o;
    o.typeName = "Villager";
    o.extent = 3;
    o.data = MapBuilder::kindData(villagerRecord(), o.version, 0x2, 0, o);
    o.data.resize(o.data.size() / 2); // cut in the middle
    const ServerObject cut = fromRecord(world, things, o);
    o.data.clear();
    const ServerObject empty = fromRecord(world, things, o);
    for (const ServerObject* v : {&cut, &empty}) {
        ASSERT_TRUE(v->monsterData);
        EXPECT_EQ(v->monsterData->escortName, "");
        EXPECT_EQ(v->maxHealth, empty.maxHealth);
        EXPECT_FALSE(v->monsterData->soundSetName.has_value());
    }
}

TEST(CreatureRecords, SoundSetNamesGoThroughTheSoundSetTable) {
    qor::things::SoundSetDb sets;
    sets.records.push_back({"Wizard", {}});
    struct Case {
        const qor::things::SoundSetDb* table;
        std::string name, expected;
    };
    const std::vector<Case> cases = {{&sets, "Wizard", "Wizard"}, {&sets, "Nobody", ""}, {nullptr, "Nobody", "Nobody"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.soundSets = c.table;
        ServerObject creature;
        creature.monsterData.make();
        world.setSoundSet(creature, c.name);
        EXPECT_EQ(creature.monsterData->soundSetName, std::optional<std::string>(c.expected));
    }
    World world;
    ServerObject chest; // no monster record: nothing to set
    world.setSoundSet(chest, "Wizard");
    EXPECT_FALSE(chest.monsterData);
}

TEST(CreatureRecords, ShopItemsNameTheirBooksByTheItemKind) {
    const auto things = creatureThings();
    World world;
    MapBuilder::Object o;
    o.typeName = "Trader";
    o.extent = 3;
    qor::map::xfer::Monster rec;
    qor::map::xfer::Shop shop;
    shop.shopBuy = 2.0f;
    shop.shopSell = 0.5f;
    shop.shopGreeting = "Welcome";
    auto item = [&](std::string type, std::string param) {
        qor::map::xfer::Shop::Item i;
        i.type = std::move(type);
        i.param = std::move(param);
        shop.items.push_back(i);
    };
    item("GuideBook", "Urchin");
    item("AbilityBook", "ABILITY_HARPOON");
    item("AbilityBook", "SPELL_FIREBALL"); // no ability of that name
    item("SpellBook", "SPELL_FIREBALL");
    item("Mystery", "SPELL_FIREBALL"); // a type the database lacks
    item("SpellBook", "");
    rec.shop = shop;
    o.data = MapBuilder::kindData(rec, o.version, 0x2, qor::map::xfer::shopkeeperSubclassBit, o);
    const ServerObject t = fromRecord(world, things, o);
    ASSERT_TRUE(t.shopData);
    const auto& items = t.shopData->items;
    ASSERT_EQ(items.size(), 6u);
    const std::uint32_t fireball = qor::things::spellId("SPELL_FIREBALL").value();
    struct Expected {
        std::uint32_t number;
        std::string book;
    };
    const std::vector<Expected> expected = {{0, "Urchin"}, {3, ""}, {0, ""}, {fireball, ""}, {fireball, ""}, {0, ""}};
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].number, expected[i].number);
        EXPECT_EQ(items[i].bookName, expected[i].book);
        EXPECT_EQ(items[i].modifiers, (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    }
    EXPECT_EQ(t.shopData->greeting, "Welcome");
}

} // namespace
} // namespace qor::server
