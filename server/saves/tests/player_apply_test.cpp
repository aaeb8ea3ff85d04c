#include "server/saves/player_apply.h"
#include "server/saves/god_mode.h"
#include "server/saves/inventory_host.h"
#include "server/saves/player_collect.h"
#include "server/saves/player_sections.h"

#include "server/maps/map_records.h"

#include "server/rules/seam_overrides.h"
#include "server/world/fight.h"
#include "server/world/host_client.h"
#include "server/world/player_record.h"
#include "server/world/world.h"

#include "qor/map/object_xfer.h"
#include "qor/map/xfer_enchantments.h"
#include "qor/map/xfer_items.h"
#include "qor/player/game_data_section.h"
#include "qor/player/host_sections.h"
#include "qor/player/identity_sections.h"
#include "qor/player/inventory_section.h"
#include "qor/player/list_sections.h"
#include "qor/tables/game_data.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/thing_db.h"
#include "testdata/map_builder.h"
#include "testdata/player_file_builder.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace qor::server {
namespace {

using qor::player::PlayerFile;
using Bytes = std::vector<std::uint8_t>;

qor::things::ThingDb applyThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("RedPotion", "FOOD", {"EXTENT = CIRCLE 4", "SUBCLASS = HEALTH_POTION"});
    b.addTypeOfClass("BluePotion", "FOOD", {"EXTENT = CIRCLE 4", "SUBCLASS = MANA_POTION"});
    b.addTypeOfClass("Apple", "FOOD", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("Sword", "WEAPON", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("Quiver", "WEAPON", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("Glyph", "TRAP", {"EXTENT = CIRCLE 4", "INIT = GlyphInit", "XFER = GlyphXfer"});
    return b.parsed();
}

constexpr const char* numbers =
    "WizardMaxHealth = 100\nWizardMaxMana = 150\nBaseHealth = 100\nBaseMana = 150\n"
    "WarriorMaxHealth = 100\nXPTable = 0 0 100 300 700\nMaxExtraLives = 3\n";

// Spells granted at the level asked for (the game host fills this for real).
struct GrantingSeams : SeamOverrides {
    bool grantSpell(World&, ServerObject& player, std::uint32_t spell, std::uint32_t, bool,
                    std::uint32_t level) override {
        if (spell < 1 || spell > 136)
            return false;
        player.playerData->spellLevels[spell] = static_cast<std::uint8_t>(level ? level : 1);
        return true;
    }
};

struct ApplyTest : ::testing::Test {
    qor::things::ThingDb things = applyThings();
    qor::things::GameData gameData{numbers};
    GrantingSeams seams;
    World world;
    std::minstd_rand rng{1};

    ApplyTest() {
        world.seams = &seams;
        world.gameData = &gameData;
        world.flags = 0x800;
        world.mapName = "Village";
    }
    ServerObject& hero(std::uint8_t characterClass = 1) {
        ServerObject& p = *world.createObject(things, "Hero", 100, 100);
        resetPlayerRecord(world, p, characterClass, world.flags, 1);
        p.playerData->playerName = u"Jack";
        p.playerData->slot = 31;
        return p;
    }
    ServerObject& carry(ServerObject& p, const char* type) {
        ServerObject& item = *world.createObject(things, type, 0, 0);
        Fight f = fight();
        seams.playerPickUp(f, p, item, false);
        return item;
    }
    Fight fight() { return Fight{world, rng, 500, &things, nullptr}; }
    PlayerFile collect(ServerObject& p) {
        Fight f = fight();
        auto file = collectPlayerFile(f, p);
        EXPECT_TRUE(file);
        return file ? *file : PlayerFile{};
    }
    bool apply(ServerObject& p, const PlayerFile& file, std::uint8_t* kind = nullptr) {
        Fight f = fight();
        return applyPlayerFile(f, p, file, kind, false, false);
    }
    std::vector<std::string> carried(const ServerObject& p) {
        std::vector<std::string> out;
        for (std::uint32_t id : p.inventory)
            if (const ServerObject* o = world.objectById(id); o && !o->destroyed())
                out.push_back(things.types[o->typeId - 1u].name);
        return out;
    }
};

TEST_F(ApplyTest, ACollectedCharacterComesBackWithItsNumbersSpellsGuideJournalEnchantmentsAndItems) {
    ServerObject& a = hero();
    a.experience = 150;
    a.health = 40;
    a.playerData->mana = 30;
    a.playerData->spellLevels[27] = 2;
    a.playerData->guideEntries[3] = 1;
    a.playerData->journal = {{"first", 1}, {"second", 4}};
    a.playerData->extraLives = 2;
    a.playerData->gauntletValue = 0x1234;
    a.enchantments = 1u << 1;
    a.enchantFrames[1] = 200;
    a.enchantPower[1] = 2;
    carry(a, "RedPotion");
    carry(a, "Apple");
    world.chapter = 4;
    const PlayerFile file = collect(a);

    ServerObject& b = hero();
    world.chapter = 0;
    std::uint8_t kind = 7;
    ASSERT_TRUE(apply(b, file, &kind));
    EXPECT_EQ(kind, 0);
    const PlayerData& pd = *b.playerData;
    EXPECT_EQ(pd.playerName, u"Jack");
    EXPECT_EQ(pd.level, 2);
    EXPECT_EQ(b.experience, 150.0f);
    EXPECT_EQ(b.maxHealth, 100);
    EXPECT_EQ(b.health, 40);
    EXPECT_EQ(pd.maxMana, 150);
    EXPECT_EQ(pd.mana, 30);
    EXPECT_EQ(pd.spellLevels[27], 2);
    EXPECT_EQ(pd.guideEntries[3], 1);
    ASSERT_EQ(pd.journal.size(), 2u);
    EXPECT_EQ(pd.journal[0].name, "first");
    EXPECT_EQ(pd.journal[1].name, "second");
    EXPECT_EQ(pd.extraLives, 2);
    EXPECT_EQ(pd.gauntletValue, 0x1234u);
    EXPECT_TRUE(b.enchantments & (1u << 1));
    EXPECT_EQ(b.enchantFrames[1], 200);
    EXPECT_EQ(carried(b), (std::vector<std::string>{"RedPotion", "Apple"}));
    EXPECT_EQ(world.chapter, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pd.fileMapName.data())), "Village");
    // The file collected again from the new player is the same file.
    EXPECT_EQ(collect(b).sections[0], file.sections[0]);
}

TEST_F(ApplyTest, AFileOfAnotherKindGivesTheKindReasonAndChangesNothing) {
    ServerObject& a = hero();
    world.flags = 0x1800;
    const PlayerFile quest = collect(a);
    world.flags = 0x800;
    ServerObject& b = hero();
    carry(b, "Apple");
    b.health = 33;
    b.playerData->spellLevels[5] = 2;
    std::uint8_t kind = 0;
    EXPECT_FALSE(apply(b, quest, &kind));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(carried(b), std::vector<std::string>{"Apple"});
    EXPECT_EQ(b.health, 33);
    EXPECT_EQ(b.playerData->spellLevels[5], 2);
}

TEST_F(ApplyTest, AnItemTheWorldRefusesTakesEveryCarriedItemAway) {
    ServerObject& a = hero();
    carry(a, "BluePotion");
    carry(a, "RedPotion");
    const PlayerFile file = collect(a);
    ServerObject& b = hero();
    world.respawnTypes["RedPotion"] = 1; // players may not pick these up
    EXPECT_FALSE(apply(b, file));
    EXPECT_TRUE(carried(b).empty());
    // In a quest game such an item is dropped and the rest applied.
    world.flags = 0x1800;
    ServerObject& c = hero();
    const PlayerFile questFile = collect(c);
    PlayerFile withItems = questFile;
    *withItems.find(4) = *file.find(4);
    ServerObject& d = hero();
    world.nextScriptId = 1000000500;
    ASSERT_TRUE(apply(d, withItems));
    EXPECT_EQ(carried(d), std::vector<std::string>{"BluePotion"});
    // A new extent in a quest game: the counter's last number.
    EXPECT_GT(world.objectById(d.inventory[0])->linkId, 1000000500u);
    EXPECT_EQ(world.objectById(d.inventory[0])->linkId, world.nextScriptId - 1);
}

// The character comes back unplaced, whether the file took or an item of it
// was refused: his next move takes the polygon he stands in without running
// the handlers of the region he stood in before; and his state goes to every
// client again.
TEST_F(ApplyTest, AnAppliedCharacterStartsUnplacedAndIsReportedAfresh) {
    ServerObject& a = hero();
    carry(a, "RedPotion");
    const PlayerFile file = collect(a);
    ServerObject& b = hero();
    b.playerData->region = 2;
    b.resendMask = 0;
    ASSERT_TRUE(apply(b, file));
    EXPECT_EQ(b.playerData->region, 0xDEADFACEu);
    // Every client is sent the unit's state again.
    EXPECT_EQ(b.resendMask, -1);
    ServerObject& c = hero();
    c.playerData->region = 3;
    world.respawnTypes["RedPotion"] = 1;
    EXPECT_FALSE(apply(c, file));
    EXPECT_EQ(c.playerData->region, 0xDEADFACEu);
}

// A carried glyph names the objects it was aimed at in the world it was
// saved in: brought back, it names none of this world's.
TEST_F(ApplyTest, ARestoredItemRefersToNothingOfTheWorldItWasSavedIn) {
    ServerObject& a = hero();
    ServerObject& glyph = carry(a, "Glyph");
    ASSERT_TRUE(glyph.glyphData);
    ASSERT_EQ(glyph.holderId, a.id);
    glyph.glyphData->target = {a.id, 77};
    glyph.referenceId = a.id;
    const PlayerFile file = collect(a);
    ServerObject& b = hero();
    ASSERT_TRUE(apply(b, file));
    ASSERT_EQ(carried(b), std::vector<std::string>{"Glyph"});
    const ServerObject& back = *world.objectById(b.inventory[0]);
    ASSERT_TRUE(back.glyphData);
    EXPECT_EQ(back.glyphData->target, (std::array<std::uint32_t, 2>{0, 0}));
    EXPECT_EQ(back.referenceId, 0u);
    EXPECT_EQ(back.holderId, b.id);
}

TEST(ResetField, ANullSourceClearsEveryKindButSixAndASourceMarksKindTwo) {
    struct Case {
        bool source;
        std::uint8_t kind;
        std::uint32_t before, after;
    };
    const ServerObject from;
    for (const Case& c : {Case{false, 0, 9, 0}, Case{false, 2, 9, 0}, Case{false, 5, 9, 0}, Case{false, 6, 9, 9},
                          Case{true, 0, 9, 0}, Case{true, 2, 9, 0xFFFFFFFFu}, Case{true, 2, 0, 0}, Case{true, 3, 9, 0},
                          Case{true, 4, 9, 9}, Case{true, 6, 9, 9}}) {
        std::uint32_t field = c.before;
        resetField(c.source ? &from : nullptr, field, c.kind);
        EXPECT_EQ(field, c.after) << "source " << c.source << " kind " << int(c.kind);
    }
}

TEST_F(ApplyTest, AQuestCharacterMayNotBringWhatQuestsDoNotCarry) {
    ServerObject& a = hero();
    carry(a, "Apple");
    const PlayerFile solo = collect(a);
    world.flags = 0x1800;
    ServerObject& c = hero();
    PlayerFile file = collect(c);
    *file.find(4) = *solo.find(4);
    ServerObject& d = hero();
    carry(d, "BluePotion");
    EXPECT_FALSE(apply(d, file));
    EXPECT_TRUE(carried(d).empty());
}

TEST_F(ApplyTest, RememberedNumbersStayWithinTheNewMaximaAndBadExperienceIsRefused) {
    ServerObject& a = hero();
    PlayerFile file = collect(a);
    auto status = qor::player::readStatus(file.find(3)->data.data(), file.find(3)->data.size());
    status.body->mana = 900;
    status.body->health = 800;
    file.find(3)->data = qor::player::writeStatusSection(status);
    ServerObject& b = hero();
    ASSERT_TRUE(apply(b, file));
    EXPECT_EQ(b.playerData->mana, 150);
    EXPECT_EQ(b.health, 100);
    for (float xp : {-1.0f, std::numeric_limits<float>::infinity()}) {
        status.body->experience = xp;
        file.find(3)->data = qor::player::writeStatusSection(status);
        EXPECT_FALSE(apply(b, file));
    }
}

TEST_F(ApplyTest, MagicWallsKeepFifteenAndOlderGameDataSetsTheChapterToZero) {
    ServerObject& a = hero();
    PlayerFile file = collect(a);
    auto game = qor::player::readGameData(file.find(10)->data.data(), file.find(10)->data.size());
    for (std::uint8_t i = 0; i < 20; ++i)
        game.magicWalls.push_back({1, {i, 7, 0, 0, 0, 1, 0, 3, 0}});
    game.lastByte = 6;
    file.find(10)->data = qor::player::writeGameDataSection(game);
    ServerObject& b = hero();
    ASSERT_TRUE(apply(b, file));
    ASSERT_EQ(world.pendingWalls.size(), 15u);
    EXPECT_EQ(world.pendingWalls[14].cellX, 14);
    EXPECT_EQ(world.chapter, 6);
    game.version = 2;
    game.magicWalls.clear();
    file.find(10)->data = qor::player::writeGameDataSection(game);
    ASSERT_TRUE(apply(b, file));
    EXPECT_EQ(world.chapter, 0);
}

TEST_F(ApplyTest, AnUploadOfTheSentBytesAndTheEntryPointsRefusals) {
    ServerObject& a = hero();
    a.experience = 320;
    a.playerData->spellLevels[27] = 3;
    carry(a, "Apple");
    const PlayerFile file = collect(a);
    const Bytes sent = encodePlayerSections(file);
    ServerObject& b = hero();
    Fight f = fight();
    std::uint8_t kind = 9;
    ASSERT_TRUE(applyPlainFile(f, b, sent.data(), sent.size(), &kind, false));
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(b.playerData->level, 3);
    EXPECT_EQ(b.playerData->spellLevels[27], 3);
    EXPECT_EQ(carried(b), std::vector<std::string>{"Apple"});

    // The client's own file goes through the upload copy first.
    Bytes whole = file.encode();
    qor::player::encipherPlayerBytes(whole, qor::testdata::testPlayerKeys());
    const Bytes upload = qor::player::decipherPlayerFile(whole.data(), whole.size(), qor::testdata::testPlayerKeys());
    ServerObject& c = hero();
    ASSERT_TRUE(applyPlainFile(f, c, upload.data(), upload.size(), nullptr, false));
    EXPECT_EQ(c.playerData->spellLevels[27], 3);
    ServerObject& d = hero();
    ASSERT_TRUE(applyEncipheredFile(f, d, whole.data(), whole.size(), nullptr, false, qor::testdata::testPlayerKeys()));
    EXPECT_EQ(d.playerData->level, 3);
    d.health = 12;
    EXPECT_FALSE(
        applyEncipheredFile(f, d, whole.data(), whole.size() - 3, nullptr, false, qor::testdata::testPlayerKeys()));
    EXPECT_FALSE(applyEncipheredFile(f, d, whole.data(), 0, nullptr, false, qor::testdata::testPlayerKeys()));
    const Bytes runaway{2, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(applyPlainFile(f, d, runaway.data(), runaway.size(), nullptr, false));
    EXPECT_EQ(d.health, 12);
}

TEST_F(ApplyTest, AQuestClientsUploadIsApplied) {
    world.flags = 0x1800;
    ServerObject& a = hero();
    a.experience = 120;
    a.playerData->spellLevels[27] = 3;
    carry(a, "BluePotion");
    Fight f = fight();
    const auto file = collectQuestPlayerFile(f, a);
    ASSERT_TRUE(file);
    // The client sends the host's sections of its own enciphered file.
    Bytes whole = file->encode();
    qor::player::encipherPlayerBytes(whole, qor::testdata::testPlayerKeys());
    const Bytes upload = qor::player::decipherPlayerFile(whole.data(), whole.size(), qor::testdata::testPlayerKeys());
    ServerObject& b = hero();
    std::uint8_t kind = 5;
    ASSERT_TRUE(applyPlainFile(f, b, upload.data(), upload.size(), &kind, false));
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(b.playerData->level, 2);
    EXPECT_EQ(b.playerData->spellLevels[27], 3);
    EXPECT_EQ(carried(b), std::vector<std::string>{"BluePotion"});
}

TEST_F(ApplyTest, KeepStripsAnArenaFilesSpellsAndGuide) {
    world.flags = 0x2000;
    ServerObject& a = hero();
    a.playerData->spellLevels[27] = 3;
    const Bytes sent = encodePlayerSections(collect(a));
    world.flags = 0x800;
    ServerObject& b = hero();
    b.playerData->spellLevels[27] = 2;
    Fight f = fight();
    ASSERT_TRUE(applyPlainFile(f, b, sent.data(), sent.size(), nullptr, true));
    EXPECT_EQ(b.playerData->spellLevels[27], 0);
}

// Items made while the game runs are named in the file by the extents they
// took from the world's counter: the worn item, the second weapon and the
// quiver are found again among the applied items, and no other item is.
class Window : public HostClient {
public:
    InventoryLayout layout;
    InventoryLayout playerGui() override { return layout; }
};

TEST_F(ApplyTest, WornSecondAndQuiverItemsAreNamedByTheirRunTimeExtents) {
    world.nextScriptId = 1000000300;
    ServerObject& a = hero();
    ServerObject& apple = carry(a, "Apple");
    ServerObject& sword = carry(a, "Sword");
    ServerObject& quiver = carry(a, "Quiver");
    EXPECT_EQ(a.linkId, 1000000300u);
    EXPECT_EQ(apple.linkId, 1000000301u);
    EXPECT_EQ(sword.linkId, sword.scriptId);
    EXPECT_EQ(world.nextScriptId, 1000000304u);
    for (ServerObject* o : {&apple, &sword, &quiver})
        o->flags &= ~object_flag::EQUIPPED;
    sword.flags |= object_flag::EQUIPPED;
    Window window;
    window.layout.secondaryWeapon = sword.networkNumber();
    window.layout.lastQuiver = quiver.networkNumber();
    world.hostClient = &window;
    const PlayerFile file = collect(a);
    const auto* section = file.find(4);
    ASSERT_TRUE(section);
    const auto inv = qor::player::readInventory(section->data.data(), section->data.size(), things);
    ASSERT_TRUE(inv.body);
    EXPECT_EQ(inv.body->equipped, (std::vector<std::uint32_t>{sword.linkId}));
    EXPECT_EQ(inv.body->secondaryWeapon, sword.linkId);
    EXPECT_EQ(inv.body->lastQuiver, quiver.linkId);

    world.hostClient = nullptr;
    ServerObject& b = hero();
    world.clientMessages.clear();
    ASSERT_TRUE(apply(b, file));
    const ServerObject* worn = nullptr;
    std::size_t wornCount = 0;
    const ServerObject* backQuiver = nullptr;
    for (std::uint32_t id : b.inventory) {
        const ServerObject* o = world.objectById(id);
        ASSERT_TRUE(o);
        if (o->flags & object_flag::EQUIPPED) {
            worn = o;
            ++wornCount;
        }
        if (o->linkId == quiver.linkId)
            backQuiver = o;
    }
    ASSERT_EQ(wornCount, 1u);
    EXPECT_EQ(worn->linkId, sword.linkId);
    EXPECT_EQ(worn->typeId, sword.typeId);
    ASSERT_TRUE(backQuiver);
    auto sent = [&](std::uint8_t code) -> std::uint16_t {
        for (const auto& m : world.clientMessages)
            if (m.bytes.size() >= 3 && m.bytes[0] == code && m.target == b.id)
                return static_cast<std::uint16_t>(m.bytes[1] | (m.bytes[2] << 8));
        return 0;
    };
    EXPECT_EQ(sent(0xE0), worn->networkNumber());
    EXPECT_EQ(sent(0xE1), backQuiver->networkNumber());
}

} // namespace
} // namespace qor::server

namespace qor::server {
namespace {

// Casts are recorded; the Shield spell starts its lasting record at full
// strength and shields the target, as the spell rules do.
struct CastingSeams : GrantingSeams {
    std::vector<std::uint32_t> casts;
    bool castSpell(Fight& f, std::uint32_t spell, ServerObject&, ServerObject* target, std::uint8_t power, float,
                   float) override {
        casts.push_back(spell);
        if (spell != spellShield || !target)
            return false;
        DurationSpell shield;
        shield.id = ++f.world.lastingSpells.counter;
        shield.spell = spellShield;
        shield.targetId = target->id;
        shield.value = 100;
        f.world.lastingSpells.records.push_front(shield);
        f.world.enchant(*target, enchant::SHIELD, 0, power);
        return true;
    }
};

struct RestoreTest : ApplyTest {
    CastingSeams casting;
    RestoreTest() { world.seams = &casting; }
    template <typename Edit>
    PlayerFile edited(ServerObject& from, std::uint32_t id, Edit edit) {
        PlayerFile file = collect(from);
        edit(*file.find(id));
        return file;
    }
};

TEST_F(RestoreTest, GodModeKnowsEverythingKeepsThePlayerWholeAndANewCharacterEndsIt) {
    ServerObject& wizard = hero(1);
    ServerObject& warrior = hero(0);
    wizard.health = 40;
    wizard.playerData->mana = 30;
    const PlayerFile file = collect(wizard);
    world.flags = 0x2000;
    {
        Fight f = fight();
        setGodMode(f, true);
    }
    EXPECT_EQ(world.playerProtection, 0); // not outside a solo game
    world.flags = 0x800;
    {
        Fight f = fight();
        setGodMode(f, true);
    }
    EXPECT_EQ(world.playerProtection, 1);
    EXPECT_EQ(wizard.playerData->spellLevels[136], 3);
    EXPECT_EQ(wizard.playerData->guideEntries[40], 1);
    EXPECT_EQ(warrior.playerData->spellLevels[5], 5);
    EXPECT_EQ(warrior.playerData->spellLevels[6], 3);

    // A character arriving in the running game keeps god mode: whole, knowing all.
    Fight f = fight();
    ASSERT_TRUE(applyPlayerFile(f, wizard, file, nullptr, true, false));
    EXPECT_EQ(world.playerProtection, 1);
    EXPECT_EQ(wizard.health, wizard.maxHealth);
    EXPECT_EQ(wizard.playerData->mana, wizard.playerData->maxMana);
    EXPECT_EQ(wizard.playerData->spellLevels[99], 3);
    // A join or a load ends it.
    ASSERT_TRUE(apply(wizard, file));
    EXPECT_EQ(world.playerProtection, 0);
    EXPECT_EQ(wizard.health, 40);
    EXPECT_EQ(wizard.playerData->spellLevels[99], 0);
    EXPECT_EQ(warrior.playerData->spellLevels[5], 0);
}

TEST_F(RestoreTest, EnchantmentsAreCastAgainAndTheShieldKeepsItsStrength) {
    ServerObject& a = hero();
    const std::uint32_t haste = 9; // ENCHANT_HASTED
    const PlayerFile file = edited(a, 6, [&](PlayerFile::Section& s) {
        qor::player::Enchantment e;
        e.entries = std::vector<qor::player::EnchantmentEntry>{
            {"ENCHANT_HASTED", 200, 2, 0}, {"ENCHANT_NOT_A_THING", 5, 1, 0}, {"ENCHANT_SHIELD", 0, 3, 37}};
        s.data = qor::player::writeEnchantmentSection(e);
    });
    ServerObject& b = hero();
    ASSERT_TRUE(apply(b, file));
    EXPECT_EQ(casting.casts, (std::vector<std::uint32_t>{qor::server::enchantmentSpell(haste), spellShield}));
    EXPECT_TRUE(b.enchantments & (1u << haste));
    EXPECT_EQ(b.enchantFrames[haste], 200);
    EXPECT_TRUE(b.enchantments & (1u << enchant::SHIELD));
    EXPECT_EQ(b.enchantFrames[enchant::SHIELD], 30);
    std::uint32_t strength = 0;
    ASSERT_TRUE(casting.lastingShield(world, b.id, strength));
    EXPECT_EQ(strength, 37u);
    // Collected again, the shield carries what is left of it.
    b.playerData->playerName = u"Jack";
    const PlayerFile collected = collect(b);
    const auto again =
        qor::player::readEnchantment(collected.find(6)->data.data(), collected.find(6)->data.size(), true);
    ASSERT_TRUE(again.entries);
    EXPECT_EQ(again.entries->back().shieldValue, 37u);
}

TEST_F(RestoreTest, GameVariablesTravelInSoloFilesAndReplaceTheWorlds) {
    ServerObject& a = hero();
    world.setVariable("bridge", 0, 1);
    world.setVariable("gate", 1, 7);
    world.setVariable("bridge", 0, 2);
    const PlayerFile file = collect(a);
    const auto game = qor::player::readGameData(file.find(10)->data.data(), file.find(10)->data.size());
    EXPECT_EQ(game.questVariables,
              (std::vector<qor::player::GameData::QuestVariable>{{"bridge", 0, 2}, {"gate", 1, 7}}));
    // A file's variables replace the world's; kinds of 2 and above are not kept.
    auto changed = game;
    changed.questVariables = {{"gate", 1, 9}, {"sky", 2, 4}};
    PlayerFile other = file;
    other.find(10)->data = qor::player::writeGameDataSection(changed);
    ServerObject& b = hero();
    ASSERT_TRUE(apply(b, other));
    EXPECT_EQ(world.gameVariables, (std::vector<GameVariable>{{"gate", 1, 9}}));
}

// The Enchantment section in a solo game: kept in play, a player's own
// lasting spells go and the others' stay, without a lasting frame; coming in
// anew, the world's lasting spells run their frame once and all go.
TEST_F(ApplyTest, ASoloEnchantmentSectionEndsTheLastingSpellsByKeep) {
    struct PassCounting : GrantingSeams {
        int passes = 0;
        void lastingPass(Fight&) override { ++passes; }
    };
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "anew");
        PassCounting counting;
        world.seams = &counting;
        world.flags = 0x800;
        ServerObject& a = hero(1);
        ServerObject& other = hero(1);
        const PlayerFile file = collect(a);
        world.lastingSpells.records.clear();
        for (const ServerObject* caster : {&a, &other}) {
            DurationSpell d;
            d.id = ++world.lastingSpells.counter;
            d.spell = 1;
            d.casterId = caster->id;
            world.lastingSpells.records.push_front(d);
        }
        Fight f = fight();
        ASSERT_TRUE(applyPlayerFile(f, a, file, nullptr, keep, false));
        EXPECT_EQ(counting.passes, keep ? 0 : 1);
        std::vector<std::uint32_t> left;
        for (const DurationSpell& d : world.lastingSpells.records)
            left.push_back(d.casterId);
        EXPECT_EQ(left, keep ? std::vector<std::uint32_t>{other.id} : std::vector<std::uint32_t>{});
    }
}

TEST_F(RestoreTest, RestoredWallsComeUnderTheirOwnersWallSpell) {
    ServerObject& a = hero();
    const PlayerFile file = edited(a, 10, [](PlayerFile::Section& s) {
        auto game = qor::player::readGameData(s.data.data(), s.data.size());
        game.magicWalls.push_back({0, {3, 4, 0, 0, 0, 0, 0, 1, 20}});
        s.data = qor::player::writeGameDataSection(game);
    });
    ServerObject& b = hero();
    b.playerData->cursorX = 50.75f;
    ASSERT_TRUE(apply(b, file));
    const DurationSpell* wall = nullptr;
    for (const DurationSpell& d : world.lastingSpells.records)
        if (d.spell == spellWall && d.casterId == b.id)
            wall = &d;
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->level, 3);
    EXPECT_EQ(wall->targetX, 50.0f);
    // The map's start raises them under it.
    EXPECT_TRUE(world.restoreMagicWalls(b));
    EXPECT_TRUE(world.pendingWalls.empty());
    // A file without walls begins no Wall spell.
    ServerObject& c = hero();
    ASSERT_TRUE(apply(c, collect(c)));
    for (const DurationSpell& d : world.lastingSpells.records)
        EXPECT_FALSE(d.spell == spellWall && d.casterId == c.id);
}

TEST_F(RestoreTest, TheAttribKeepsTheRawNameAndStartsTheJoinAfresh) {
    ServerObject& a = hero();
    a.playerData->playerName = u"Abcdefghijklmnopqrstuvwx"; // 24 units, the most a file holds
    const PlayerFile file = collect(a);
    ServerObject& b = hero();
    b.playerData->rawName.fill(u'z');
    b.playerData->join.sentCounts.fill(4);
    b.playerData->join.progress = 9;
    world.joinValue = 0x55;
    ASSERT_TRUE(apply(b, file));
    const auto& raw = b.playerData->rawName;
    EXPECT_EQ(std::u16string(raw.data(), 24), u"Abcdefghijklmnopqrstuvwx");
    EXPECT_EQ(raw[24], 0);
    EXPECT_EQ(b.playerData->join.sentCounts, (std::array<std::uint8_t, 16>{}));
    EXPECT_EQ(b.playerData->join.progress, 0u);
    EXPECT_EQ(b.playerData->join.value, 0x55u);
    EXPECT_EQ(b.playerData->join.mask, 63u);
}

} // namespace
} // namespace qor::server

namespace qor::server {
namespace {

TEST_F(RestoreTest, ACharacterAppliedWithoutGodModeLeavesTheOtherPlayersKnowledgeAlone) {
    ServerObject& a = hero();
    const PlayerFile file = collect(a);
    ServerObject& other = hero();
    other.playerData->spellLevels[27] = 2;
    other.playerData->guideEntries[3] = 1;
    ServerObject& b = hero();
    ASSERT_TRUE(apply(b, file));
    EXPECT_EQ(other.playerData->spellLevels[27], 2);
    EXPECT_EQ(other.playerData->guideEntries[3], 1);
}

} // namespace
} // namespace qor::server

namespace qor::server {
namespace {

// Through the shipped spell rules: the Shield spell runs again with the
// strength the file kept.
TEST_F(ApplyTest, AShieldComesBackThroughTheShippedSpellWithItsStrength) {
    ServerObject& a = hero();
    PlayerFile file = collect(a);
    qor::player::Enchantment e;
    e.entries = std::vector<qor::player::EnchantmentEntry>{{"ENCHANT_SHIELD", 90, 3, 37}};
    file.find(6)->data = qor::player::writeEnchantmentSection(e);
    ServerObject& b = hero();
    ASSERT_TRUE(apply(b, file));
    EXPECT_TRUE(b.enchantments & (1u << enchant::SHIELD));
    EXPECT_EQ(b.enchantFrames[enchant::SHIELD], 90);
    std::uint32_t strength = 0;
    ASSERT_TRUE(seams.lastingShield(world, b.id, strength));
    EXPECT_EQ(strength, 37u);
}

} // namespace
} // namespace qor::server

namespace qor::server {
namespace {

// Worn items: a record's wear holds outside arenas, and in a quest once a
// player came from a character file; an arena, and a quest that no restored
// character is in yet, gives the item the table's whole durability.
struct WearTest : ::testing::Test {
    qor::things::ThingDb things = [] {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
        b.addTypeOfClass("Longsword", "WEAPON", {"EXTENT = CIRCLE 4", "HEALTH = 100", "XFER = WeaponXfer"});
        b.addTypeOfClass("WizardRobe", "ARMOR", {"EXTENT = CIRCLE 4", "HEALTH = 60", "XFER = ArmorXfer"});
        return b.parsed();
    }();
    qor::things::ModifierDb modifiers{
        "WEAPON_DEFINITIONS\nLongsword\nDURABILITY = 200;\nEND\nEND\n"
        "ARMOR_DEFINITIONS\nWizardRobe\nDURABILITY = 120;\nEND\nEND\n"};
    qor::things::GameData gameData{std::string(numbers) + "QuestDurabilityMultiplier = 1\n"};
    GrantingSeams seams;
    World world;
    std::minstd_rand rng{1};

    WearTest() {
        world.seams = &seams;
        world.gameData = &gameData;
    }
    Fight fight() { return Fight{world, rng, 500, &things, &modifiers}; }
    // The two worn items as a map places them.
    static qor::testdata::MapBuilder wornItems() {
        qor::testdata::MapBuilder b;
        qor::map::xfer::Weapon sword;
        sword.durability = 50;
        auto& s = b.addObject("Longsword", 4, 300, 300);
        s.data = qor::testdata::MapBuilder::kindData(sword, s.version, 0, 0, s);
        qor::map::xfer::Armor robe;
        robe.durability = 30;
        auto& r = b.addObject("WizardRobe", 5, 340, 300);
        r.data = qor::testdata::MapBuilder::kindData(robe, r.version, 0, 0, r);
        return b;
    }
    static std::pair<int, int> wear(const ServerObject* o) {
        return o ? std::pair<int, int>{o->health, o->maxHealth} : std::pair<int, int>{-1, -1};
    }
};

TEST_F(WearTest, AMapsWornItemsByGameKind) {
    struct Case {
        std::uint32_t flags;
        std::pair<int, int> sword, robe;
    };
    for (const Case& c : {Case{0x0800, {50, 100}, {30, 60}}, Case{0x1800, {50, 100}, {30, 60}},
                          Case{0x2000, {200, 200}, {120, 120}}, Case{0x3000, {200, 200}, {120, 120}}}) {
        World w;
        w.seams = &seams;
        w.readMapSections(wornItems().build(), things, c.flags, &gameData, &modifiers, nullptr, 0, 100, {});
        EXPECT_EQ(wear(w.objectById(4)), c.sword) << std::hex << c.flags;
        EXPECT_EQ(wear(w.objectById(5)), c.robe) << std::hex << c.flags;
    }
}

TEST_F(WearTest, AQuestKeepsTheWearOnceACharacterCameFromItsFile) {
    world.flags = 0x3000;
    ServerObject& a = *world.createObject(things, "Hero", 100, 100);
    resetPlayerRecord(world, a, 0, world.flags, 1);
    for (const char* type : {"Longsword", "WizardRobe"}) {
        ServerObject& item = *world.createObject(things, type, 0, 0);
        item.health = 20;
        Fight f = fight();
        ASSERT_TRUE(seams.playerPickUp(f, a, item, false));
    }
    Fight f = fight();
    const auto file = collectQuestPlayerFile(f, a);
    ASSERT_TRUE(file);

    const qor::testdata::MapBuilder map = wornItems();
    auto place = [&](std::size_t index, const char* type) {
        ServerObject out;
        const qor::map::ObjectXfer record(qor::testdata::MapBuilder::recordBytes(map.objects[index]));
        objectFromRecord(out, record, type, world, things, &modifiers, world.flags, {}, 500);
        return wear(&out);
    };
    // No one has come from a file yet.
    EXPECT_EQ(place(0, "Longsword"), (std::pair<int, int>{200, 200}));
    ServerObject& b = *world.createObject(things, "Hero", 100, 100);
    resetPlayerRecord(world, b, 0, world.flags, 2);
    ASSERT_EQ(b.playerData->fromCharacterFile, 0);
    std::string why;
    ASSERT_TRUE(applyPlayerFile(f, b, *file, nullptr, false, false, &why)) << why;
    EXPECT_EQ(b.playerData->fromCharacterFile, 1);
    std::vector<std::pair<int, int>> carried;
    for (std::uint32_t id : b.inventory)
        carried.push_back(wear(world.objectById(id)));
    EXPECT_EQ(carried, (std::vector<std::pair<int, int>>{{20, 100}, {20, 60}}));
    // Then the map's items keep theirs too.
    EXPECT_EQ(place(0, "Longsword"), (std::pair<int, int>{50, 100}));
    EXPECT_EQ(place(1, "WizardRobe"), (std::pair<int, int>{30, 60}));
}

} // namespace
} // namespace qor::server
