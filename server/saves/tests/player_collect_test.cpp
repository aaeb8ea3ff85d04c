#include "server/saves/player_collect.h"
#include "server/saves/inventory_host.h"
#include "server/saves/player_sections.h"

#include "server/world/fight.h"
#include "server/world/host_client.h"
#include "server/world/player_record.h"
#include "server/world/world.h"

#include "qor/player/game_data_section.h"
#include "qor/player/host_sections.h"
#include "qor/player/identity_sections.h"
#include "qor/player/inventory_section.h"
#include "qor/player/list_sections.h"
#include "qor/things/thing_db.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace qor::server {
namespace {

qor::things::ThingDb collectThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("RedPotion", "FOOD", {"EXTENT = CIRCLE 4", "SUBCLASS = HEALTH_POTION"});
    b.addTypeOfClass("InfinitePainWand", "WEAPON", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("SilverKey", "KEY", {"EXTENT = CIRCLE 4"});
    return b.parsed();
}

class OrderedWindow : public HostClient {
public:
    InventoryLayout layout;
    InventoryLayout playerGui() override { return layout; }
};

struct CollectTest : ::testing::Test {
    qor::things::ThingDb things = collectThings();
    World world;
    std::minstd_rand rng{1};

    ServerObject& hero(std::uint32_t flags, std::uint8_t characterClass = 1) {
        world.flags = flags;
        world.mapName = "Village";
        ServerObject& p = *world.createObject(things, "Hero", 100, 100);
        resetPlayerRecord(world, p, characterClass, flags, 1);
        p.playerData->playerName = u"Jack";
        p.playerData->slot = 31;
        return p;
    }
    ServerObject& carry(ServerObject& p, const char* type) {
        ServerObject& item = *world.createObject(things, type, 0, 0);
        item.holderId = p.id;
        p.inventory.push_back(item.id);
        return item;
    }
    Fight fight() { return Fight{world, rng, 500, &things, nullptr}; }
    std::optional<qor::player::PlayerFile> collect(ServerObject& p) {
        Fight f = fight();
        return collectPlayerFile(f, p);
    }
    static std::vector<std::uint32_t> ids(const qor::player::PlayerFile& file) {
        std::vector<std::uint32_t> out;
        for (const auto& s : file.sections)
            out.push_back(s.id);
        return out;
    }
};

TEST_F(CollectTest, ASoloFileHoldsTheNineSectionsWithTheUnitsNumbersSpellsGuideAndJournal) {
    ServerObject& p = hero(0x800, 1);
    p.maxHealth = 100;
    p.health = 40;
    p.experience = 1234.5f;
    p.facing = 77;
    p.playerData->maxMana = 90;
    p.playerData->mana = 30;
    p.playerData->spellLevels[27] = 2;
    p.playerData->spellLevels[9] = 1;
    p.playerData->guideEntries[3] = 1;
    p.playerData->journal = {{"first", 1}, {"second", 4}};
    p.enchantments = 1u << 26 | 1u << 1 | 1u << 30;
    p.enchantFrames[26] = 300;
    p.enchantPower[26] = 3;
    world.chapter = 4;
    world.nextScriptId = 1000000077;
    const auto file = collect(p);
    ASSERT_TRUE(file);
    EXPECT_EQ(ids(*file), (std::vector<std::uint32_t>{2, 3, 4, 8, 5, 6, 9, 10, 11}));
    EXPECT_EQ(file->find(11)->data.size(), 8u);

    const auto attrib = qor::player::readAttrib(file->find(2)->data.data(), file->find(2)->data.size());
    EXPECT_EQ(attrib.characterKind, 1u);
    EXPECT_EQ(attrib.name, u"Jack");
    const auto status = qor::player::readStatus(file->find(3)->data.data(), file->find(3)->data.size());
    ASSERT_TRUE(status.body);
    EXPECT_EQ(status.body->maxHealth, 100);
    EXPECT_EQ(status.body->health, 40);
    EXPECT_EQ(status.body->mana, 30);
    EXPECT_EQ(status.body->experience, 1234.5f);
    EXPECT_EQ(status.body->lateWord, 77);
    const auto book = qor::player::readSpellbook(file->find(5)->data.data(), file->find(5)->data.size());
    ASSERT_TRUE(book.entries);
    ASSERT_EQ(book.entries->size(), 2u);
    EXPECT_EQ((*book.entries)[0].name, "SPELL_CHARM");
    EXPECT_EQ((*book.entries)[1].name, "SPELL_FIREBALL");
    EXPECT_EQ((*book.entries)[1].level, 2u);
    const auto guide = qor::player::readFieldGuide(file->find(8)->data.data(), file->find(8)->data.size());
    ASSERT_TRUE(guide.names);
    EXPECT_EQ(guide.names->size(), 1u);
    const auto journal = qor::player::readJournal(file->find(9)->data.data(), file->find(9)->data.size());
    ASSERT_TRUE(journal.entries);
    EXPECT_EQ((*journal.entries)[0].name, "second");
    const auto ench = qor::player::readEnchantment(file->find(6)->data.data(), file->find(6)->data.size(), true);
    ASSERT_TRUE(ench.entries);
    ASSERT_EQ(ench.entries->size(), 2u); // the crown is never saved
    EXPECT_EQ((*ench.entries)[0].name, "ENCHANT_MOONGLOW");
    EXPECT_EQ((*ench.entries)[1].name, "ENCHANT_SHIELD");
    EXPECT_EQ((*ench.entries)[1].shieldValue, 100u); // no lasting shield spell
    EXPECT_EQ((*ench.entries)[1].framesLeft, 300);
    const auto game = qor::player::readGameData(file->find(10)->data.data(), file->find(10)->data.size());
    EXPECT_EQ(game.nextExtent, 1000000077u);
    EXPECT_EQ(game.mapName(), "Village");
    EXPECT_EQ(game.mapNameBytes.size(), 14u);
    EXPECT_EQ(game.lastByte, 4);
}

TEST_F(CollectTest, ArenaAndQuestVariantsAndTheNameAndLifeLimits) {
    {
        ServerObject& p = hero(0x2000);
        const auto file = collect(p);
        ASSERT_TRUE(file);
        EXPECT_TRUE(file->find(10)->data.empty());
        for (std::uint32_t id : {3u, 5u, 6u, 8u, 9u})
            EXPECT_EQ(file->find(id)->data.size(), 3u) << id; // version and a clear presence byte
    }
    {
        ServerObject& p = hero(0x3000);
        const auto file = collect(p);
        ASSERT_TRUE(file);
        EXPECT_TRUE(file->find(10)->data.empty());
        EXPECT_GT(file->find(5)->data.size(), 3u);
        EXPECT_EQ(file->find(6)->data.size(), 3u);
    }
    EXPECT_FALSE(collect(hero(0x1000)));
    EXPECT_FALSE(collect(hero(0x100)));
    ServerObject& p = hero(0x800);
    p.playerData->playerName = std::u16string(24, u'a');
    EXPECT_TRUE(collect(p));
    p.playerData->playerName = std::u16string(25, u'a');
    EXPECT_FALSE(collect(p));
    p.playerData->playerName = u"Jack";
    p.playerData->extraLives = 1; // no "MaxExtraLives": the limit is 0
    EXPECT_FALSE(collect(p));
}

TEST_F(CollectTest, AWarriorStoresFourCooldownsWhileTheChargeRunsElseFive) {
    ServerObject& p = hero(0x800, 0);
    p.playerData->abilityCooldowns = {10, 20, 30, 40, 50};
    auto cooldowns = [&] {
        const auto file = collect(p);
        const auto e = qor::player::readEnchantment(file->find(6)->data.data(), file->find(6)->data.size());
        return e.cooldowns->cooldowns;
    };
    EXPECT_EQ(cooldowns(), (std::vector<std::int32_t>{10, 20, 30, 40, 50}));
    world.runningAbilities.push_back({1, p.id, 900, 1});
    EXPECT_EQ(cooldowns(), (std::vector<std::int32_t>{20, 30, 40, 50}));
}

TEST_F(CollectTest, TheHostPlayersWindowOrdersTheItemsWhenItListsThemAll) {
    ServerObject& p = hero(0x800);
    const std::uint32_t a = carry(p, "RedPotion").id, b = carry(p, "RedPotion").id, c = carry(p, "SilverKey").id;
    OrderedWindow window;
    world.hostClient = &window;
    auto order = [&] {
        Fight f = fight();
        const auto data = collectInventory(f, p);
        if (!data)
            return std::vector<std::uint32_t>{0};
        const auto inv = qor::player::readInventory(data->data(), data->size(), things);
        std::vector<std::uint32_t> out;
        for (const auto& item : inv.body->items)
            out.push_back(item.typeName == "SilverKey" ? 3u : 1u);
        return out;
    };
    window.layout.order = {static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b)};
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{3, 1, 1}));
    window.layout.order.push_back(static_cast<std::uint16_t>(a)); // four ids for three items
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{1, 1, 3}));
    window.layout.order = {static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(a), 0x7000};
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{0})); // an item the window names is missing
    world.flags = 0x1800;                                // a quest character leaves the key out
    window.layout.order.clear();
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{1, 1}));
}

TEST_F(CollectTest, QuestCarryLimitsCountPotionsAndStaffs) {
    ServerObject& p = hero(0x1800);
    for (int i = 0; i < 9; ++i)
        carry(p, "RedPotion");
    EXPECT_TRUE(withinCarryLimits(world, things, p));
    ServerObject& tenth = carry(p, "RedPotion");
    EXPECT_FALSE(withinCarryLimits(world, things, p));
    Fight f = fight();
    EXPECT_FALSE(collectInventory(f, p));
    tenth.flags |= object_flag::DESTROYED;
    EXPECT_TRUE(withinCarryLimits(world, things, p));
    carry(p, "InfinitePainWand");
    EXPECT_FALSE(withinCarryLimits(world, things, p)); // no "ForceOfNatureStaffLimit": 0
}

TEST_F(CollectTest, TheSentBytesReadBackEqualThroughTheUploadCopy) {
    ServerObject& p = hero(0x800);
    p.playerData->spellLevels[27] = 3;
    carry(p, "RedPotion");
    Fight f = fight();
    const auto file = collectPlayerFile(f, p);
    ASSERT_TRUE(file);
    const std::vector<std::uint8_t> sent = encodePlayerSections(*file);
    const auto back = splitPlayerSections(sent.data(), sent.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sections, file->sections);
}

} // namespace
} // namespace qor::server

namespace qor::server {
namespace {

TEST_F(CollectTest, AQuestCollectionLeavesOutWhatQuestsDoNotCarryAndThePlayerKeepsAll) {
    world.gameData = nullptr;
    ServerObject& p = hero(0x1800);
    for (int i = 0; i < 12; ++i)
        carry(p, "RedPotion");
    for (int i = 0; i < 3; ++i)
        carry(p, "InfinitePainWand");
    p.playerData->spellLevels[27] = 5;
    Fight f = fight();
    const auto file = collectQuestPlayerFile(f, p);
    // Twelve potions break the carry limit before the filter: the filter
    // leaves nine, and no "ForceOfNatureStaffLimit" keeps no staff.
    ASSERT_TRUE(file);
    const auto inv = qor::player::readInventory(file->find(4)->data.data(), file->find(4)->data.size(), things);
    ASSERT_TRUE(inv.body);
    EXPECT_EQ(inv.body->items.size(), 9u);
    EXPECT_EQ(p.inventory.size(), 15u);
    EXPECT_EQ(p.playerData->spellLevels[27], 5);
    const auto book = qor::player::readSpellbook(file->find(5)->data.data(), file->find(5)->data.size());
    ASSERT_TRUE(book.entries);
    for (const auto& e : *book.entries)
        EXPECT_LE(e.level, 3u);
}

} // namespace
} // namespace qor::server
