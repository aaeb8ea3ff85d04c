#include "server/tests/world_fixture.h"

#include "server/spells/spell_requests.h"
#include "server/world/mode_hooks.h"
#include "server/world/player_data.h"

#include "qor/tables/game_data.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <optional>

namespace qor::server {
namespace {

using test::testOptions;

constexpr std::uint32_t Fireball = 32; // any id with a record
constexpr std::uint32_t Lightning = 24;
constexpr std::uint32_t ChainLightning = 43;
constexpr std::uint32_t ManaBomb = 56;
constexpr std::uint32_t MagicMissile = 50;
constexpr std::uint32_t ConjurerOnly = 60;
constexpr std::uint32_t Offensive = 70;

qor::things::ThingDb spellThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 100", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"HEALTH = 50", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("MagicMissile", "MISSILE", {"EXTENT = CENTER"});
    b.addType("ImaginaryCaster");
    b.addSpell(Fireball, 30).flags = 0x1000000;
    b.addSpell(Lightning, 20).flags = 0x2000000;
    b.addSpell(ChainLightning, 40).flags = 0x2000000;
    b.addSpell(ManaBomb, 50).flags = 0x2000000;
    b.addSpell(MagicMissile, 15).flags = 0x1000000;
    b.addSpell(ConjurerOnly, 10).flags = 0x4000000;
    b.addSpell(Offensive, 5).flags = 0x1000000 | 0x20;
    b.addSpell(spellGlyph, 5).flags = 0x1000000;
    return b.parsed();
}

class CostHooks : public ModeHooks {
public:
    std::optional<CastCost> answer;
    std::uint32_t refusal = 0;
    std::optional<CastCost> castCost(World&, ServerObject&, std::uint32_t, std::uint32_t, bool) override {
        return answer;
    }
    std::uint32_t castRefusal(World&, ServerObject&, std::uint32_t, bool) override { return refusal; }
};

class SpellRequestsTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = spellThings();
    Simulation sim{things, testOptions(1)};
    qor::things::GameData rules{
        "MagicMissileCount = 2 3 4 5 6;\nEnergyBoltTrapCost = 11.9;\n"
        "LightningTrapCost = 22;\nManaBombTrapCost = 33;\nMaxTrapCount = 2;\n"
        "MaxBomberCount = 1;\n"};
    World& w() { return *sim.world; }

    void SetUp() override { w().gameData = &rules; }

    ServerObject& make(std::string_view type, float x = 500, float y = 500) {
        ServerObject* o = w().spawnObject(things, type, 100, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    ServerObject& player(std::uint8_t characterClass, std::uint16_t mana = 200) {
        ServerObject& p = make("Hero");
        PlayerData& d = p.playerData.make();
        d.characterClass = characterClass;
        d.mana = mana;
        d.maxMana = 250;
        d.spellLevels.fill(2);
        p.health = 100;
        p.maxHealth = 100;
        return p;
    }
    static std::array<std::uint32_t, 5> ids(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0,
                                            std::uint32_t d = 0, std::uint32_t e = 0) {
        return {a, b, c, d, e};
    }
    // The result codes sent to a player, in order.
    std::vector<std::uint32_t> results(const ServerObject& p) const {
        std::vector<std::uint32_t> codes;
        for (const OutgoingMessage& m : sim.world->clientMessages)
            if (m.target == p.id && m.bytes.size() == 6 && m.bytes[0] == 0xA9 && m.bytes[1] == 0)
                codes.push_back(m.bytes[2] | m.bytes[3] << 8 | m.bytes[4] << 16 | std::uint32_t(m.bytes[5]) << 24);
        return codes;
    }
};

TEST_F(SpellRequestsTest, LegalityByClass) {
    ServerObject& warrior = player(0);
    ServerObject& wizard = player(1);
    ServerObject& conjurer = player(2);
    ServerObject& anyClass = player(0);
    anyClass.playerData->allClasses = 1;
    ServerObject& ghoul = make("Ghoul");
    struct Case {
        const ServerObject* caster;
        std::uint32_t spell;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {&warrior, Fireball, 9},   {&warrior, Lightning, 9},   {&wizard, Fireball, 0},
        {&wizard, Lightning, 0},   {&wizard, ConjurerOnly, 9}, {&conjurer, ConjurerOnly, 0},
        {&conjurer, Lightning, 9}, {&anyClass, Lightning, 0},  {&ghoul, ConjurerOnly, 0},
        {&wizard, 0, 10},          {&wizard, 5, 10}, // no record
        {&wizard, 137, 10},        {&wizard, 0xFFFFFFFF, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Spells::checkLegal(w(), *c.caster, c.spell), c.expected) << c.spell;
    w().spellDisabled[Fireball] = 1;
    EXPECT_EQ(Spells::checkLegal(w(), wizard, Fireball), 10u);
}

TEST_F(SpellRequestsTest, Levels) {
    ServerObject& p = player(1);
    p.playerData->spellLevels[Fireball] = 4;
    ServerObject& ghoul = make("Ghoul");
    ServerObject& imaginary = make("ImaginaryCaster");
    EXPECT_EQ(Spells::spellLevel(w(), p, Fireball), 4);
    EXPECT_EQ(Spells::spellLevel(w(), p, 137), 0);
    EXPECT_EQ(Spells::spellLevel(w(), ghoul, Fireball), 3); // no monster record
    ghoul.monsterData.make().spellLevel = 5;
    EXPECT_EQ(Spells::spellLevel(w(), ghoul, Fireball), 5);
    EXPECT_EQ(Spells::spellLevel(w(), imaginary, Fireball), 1);
    w().flags |= world_flag::Deathmatch;
    EXPECT_EQ(Spells::spellLevel(w(), p, Fireball), 3);
    w().ownLevelsInArena = true;
    w().flags |= world_flag::Arena;
    EXPECT_EQ(Spells::spellLevel(w(), p, Fireball), 4);
    w().ownLevelsBlocked = true;
    EXPECT_EQ(Spells::spellLevel(w(), p, Fireball), 3);
}

TEST_F(SpellRequestsTest, CostsAndHookOverride) {
    ServerObject& p = player(1);
    EXPECT_EQ(spellCost(w(), Fireball, true, false), (SpellCost{30, 0}));
    EXPECT_EQ(spellCost(w(), Lightning, true, true), (SpellCost{11, 0})); // cut toward zero
    EXPECT_EQ(spellCost(w(), ChainLightning, true, true), (SpellCost{22, 0}));
    EXPECT_EQ(spellCost(w(), ManaBomb, true, true), (SpellCost{33, 0}));
    EXPECT_EQ(spellCost(w(), ManaBomb, true, false), (SpellCost{50, 0}));
    EXPECT_EQ(spellCost(w(), 80, false, false), (SpellCost{0, 0})); // a summon for a creature
    EXPECT_EQ(spellCost(w(), 0xFFFFFFFF, true, false), (SpellCost{0, 0}));

    CostHooks hooks;
    w().modeHooks = &hooks;
    EXPECT_EQ(Spells::cost(w(), p, Fireball, false), (SpellCost{30, 0}));
    hooks.answer = CastCost{-5, 0}; // a negative cost makes the spell free
    EXPECT_EQ(Spells::cost(w(), p, Fireball, false), (SpellCost{0, 0}));
    hooks.answer = CastCost{70000, 12};
    EXPECT_EQ(Spells::cost(w(), p, Fireball, false), (SpellCost{65535, 12}));
    w().modeHooks = nullptr;
}

TEST_F(SpellRequestsTest, PayAndRefund) {
    ServerObject& p = player(1, 40);
    ServerObject& ghoul = make("Ghoul");
    struct Case {
        SpellCost cost;
        bool payable;
    };
    const Case cases[] = {{{40, 0}, true}, {{41, 0}, false}, {{0, 99}, true}, {{0, 100}, false}, {{0, 0}, true}};
    for (const Case& c : cases)
        EXPECT_EQ(canPay(p, c.cost), c.payable) << c.cost.mana << " " << c.cost.health;
    EXPECT_FALSE(canPay(ghoul, {1, 0})); // no player record: no mana
    payCost(p, {60, 150});
    EXPECT_EQ(p.playerData->mana, 0);
    EXPECT_EQ(p.health, 1);
    refundCost(p, {400, 400});
    EXPECT_EQ(p.playerData->mana, 250);
    EXPECT_EQ(p.health, 100);
}

TEST_F(SpellRequestsTest, MagicMissileCountLimit) {
    ServerObject& p = player(1);
    p.playerData->spellLevels[MagicMissile] = 1; // at most 2 in flight
    for (int i = 0; i < 2; ++i)
        make("MagicMissile").ownerId = p.id;
    EXPECT_EQ(Spells::checkLimits(w(), p, MagicMissile, false), 3u);
    EXPECT_FALSE(Spells::beginCasting(w(), p, ids(MagicMissile), 0));
    EXPECT_EQ(results(p), std::vector<std::uint32_t>{3});
    ASSERT_FALSE(w().soundEvents.empty());
    EXPECT_EQ(w().soundEvents.back().sound, 231u);
    p.playerData->spellLevels[MagicMissile] = 2; // 3 allowed
    EXPECT_EQ(Spells::checkLimits(w(), p, MagicMissile, false), 0u);
}

TEST_F(SpellRequestsTest, LimitsAndModeRefusal) {
    ServerObject& p = player(1);
    p.enchantments |= 1u << enchant::ANTI_MAGIC;
    EXPECT_EQ(Spells::checkLimits(w(), p, Fireball, false), 14u);
    p.enchantments = 0;
    EXPECT_EQ(Spells::checkLimits(w(), p, 112, false), 10u);
    w().flags |= world_flag::Quest;
    EXPECT_EQ(Spells::checkLimits(w(), p, 112, false), 0u);
    CostHooks hooks;
    hooks.refusal = 8;
    w().modeHooks = &hooks;
    EXPECT_EQ(Spells::checkCast(w(), p, Fireball, false), 8u);
    EXPECT_EQ(Spells::checkSpell(w(), p, 5, false), 10u); // legality first
    w().modeHooks = nullptr;
}

TEST_F(SpellRequestsTest, TrapOfThreeSpellsCostsThreeTrapCosts) {
    ServerObject& p = player(1, 11 + 22 + 5 - 1);
    const auto trap = ids(Lightning, ChainLightning, spellGlyph);
    EXPECT_FALSE(Spells::beginCasting(w(), p, trap, 0));
    EXPECT_EQ(results(p), std::vector<std::uint32_t>{12});
    EXPECT_EQ(w().soundEvents.back().sound, 232u);
    EXPECT_EQ(p.playerData->mana, 37); // nothing paid at the request
    p.playerData->mana = 38;
    EXPECT_TRUE(Spells::beginCasting(w(), p, trap, 7));
    const SpellCaster& state = w().spellCasters.at(p.id);
    EXPECT_TRUE(state.queue.active);
    EXPECT_TRUE(state.queue.asTrap);
    EXPECT_EQ(state.queue.count, 3);
    EXPECT_EQ(state.queue.extra, 7);
    EXPECT_EQ(w().castingPlayers, std::vector<std::uint32_t>{p.id});
    // A second request while the first is in progress fails quietly.
    EXPECT_FALSE(Spells::beginCasting(w(), p, ids(Fireball), 0));

    ServerObject& q = player(1);
    q.playerData->trapCount = 2;
    EXPECT_FALSE(Spells::beginCasting(w(), q, trap, 0));
    EXPECT_EQ(results(q), std::vector<std::uint32_t>{5});
}

TEST_F(SpellRequestsTest, BadRequestsAreRefusedAndChangeNothing) {
    ServerObject& p = player(1);
    const std::array<std::array<std::uint32_t, 5>, 6> requests{{
        {137, 0, 0, 0, 0},
        {0xFFFFFFFF, 0, 0, 0, 0},
        {Fireball, 0xFFFF, 0, 0, 0},
        {0, 0, 0, 0, 0},
        {5, 0, 0, 0, 0}, // no record
        {0, Fireball, 0, 0, 0},
    }};
    for (const auto& request : requests) {
        Spells::trySpell(w(), p, request, 0xFF);
        EXPECT_FALSE(w().spellCasters[p.id].queue.active);
    }
    EXPECT_EQ(p.playerData->mana, 200);
    EXPECT_TRUE(w().castingPlayers.empty());
    EXPECT_EQ(p.playerData->action, 13);

    // A Warrior is refused every spell with code 9 and a spell-stat report.
    ServerObject& warrior = player(0);
    w().clientMessages.clear();
    Spells::trySpell(w(), warrior, ids(Fireball), 0);
    EXPECT_EQ(results(warrior), std::vector<std::uint32_t>{9});
    ASSERT_FALSE(w().clientMessages.empty());
    EXPECT_EQ(w().clientMessages.back().bytes, (std::vector<std::uint8_t>{0xDF, Fireball, 0, 0, 0, 0}));
}

TEST_F(SpellRequestsTest, RequestGates) {
    ServerObject& p = player(1);
    p.playerData->stateFlags = 1;
    Spells::trySpell(w(), p, ids(Fireball), 0);
    EXPECT_FALSE(w().spellCasters[p.id].queue.active);
    p.playerData->stateFlags = 0;
    w().flags |= world_flag::ChatMap;
    Spells::trySpell(w(), p, ids(Fireball), 0);
    EXPECT_FALSE(w().spellCasters[p.id].queue.active);
    w().flags &= ~world_flag::ChatMap;
    w().spellCasters[p.id].castLock = 1;
    EXPECT_FALSE(Spells::beginCasting(w(), p, ids(Fireball), 0));
    w().spellCasters[p.id].castLock = 0;
    p.playerData->spellLevels[Fireball] = 0; // not in the book
    EXPECT_FALSE(Spells::beginCasting(w(), p, ids(Fireball), 0));
    p.playerData->spellLevels[Fireball] = 1;
    w().frame = 55;
    Spells::trySpell(w(), p, ids(Fireball), 3);
    const SpellCaster& state = w().spellCasters.at(p.id);
    EXPECT_TRUE(state.queue.active);
    EXPECT_EQ(state.castingStartFrame, 55u);
    EXPECT_EQ(p.playerData->action, 2);
    ASSERT_TRUE(state.gestures.has_value());
    EXPECT_TRUE(state.gestures->empty());
}

TEST_F(SpellRequestsTest, OffensiveSpellAtFriendIsIgnoredOutsideQuests) {
    ServerObject& p = player(1);
    ServerObject& friendly = make("Ghoul"); // its own summoned creature
    friendly.ownerId = p.id;
    p.playerData->cursorTarget = friendly.id;
    ASSERT_FALSE(w().isEnemy(p, friendly));
    Spells::trySpell(w(), p, ids(Offensive), 0);
    EXPECT_FALSE(w().spellCasters[p.id].queue.active);
    EXPECT_TRUE(results(p).empty());
    // A non-offensive spell at the same target goes through.
    Spells::trySpell(w(), p, ids(Fireball), 0);
    EXPECT_TRUE(w().spellCasters[p.id].queue.active);
    // In a quest the offensive spell is queued.
    ServerObject& q = player(1);
    q.playerData->cursorTarget = friendly.id;
    w().flags |= world_flag::Quest;
    Spells::trySpell(w(), q, ids(Offensive), 0);
    EXPECT_TRUE(w().spellCasters[q.id].queue.active);
    EXPECT_EQ(w().castingPlayers, (std::vector<std::uint32_t>{p.id, q.id}));
}

TEST_F(SpellRequestsTest, ConjurerTrapLimits) {
    ServerObject& c = player(2);
    ServerObject& bomber = make("Ghoul");
    bomber.ownerId = c.id;
    bomber.subclasses |= monster_subclass::BOMBER;
    EXPECT_FALSE(Spells::beginCasting(w(), c, ids(spellGlyph, Fireball), 0));
    EXPECT_EQ(results(c), std::vector<std::uint32_t>{5}); // MaxBomberCount 1 reached
    bomber.flags |= object_flag::DESTROYED;
    EXPECT_TRUE(Spells::beginCasting(w(), c, ids(spellGlyph, Fireball), 0));
}

} // namespace
} // namespace qor::server
