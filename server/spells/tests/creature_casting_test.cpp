#include "server/rules/seam_overrides.h"
#include "server/tests/ai_fixture.h"
#include "server/tests/world_fixture.h"

#include "server/combat/enchantments.h"
#include "server/spells/creature_casting.h"
#include "server/spells/lasting_spells.h"
#include "server/world/fight.h"

#include "qor/tables/game_data.h"
#include "qor/tables/monster_db.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_flag;
using namespace ai;

constexpr std::uint32_t Blink = 4;
constexpr std::uint32_t Quiet = 6; // casting it does nothing
constexpr std::uint32_t Confuse = 12;
constexpr std::uint32_t DeathRay = 16;
constexpr std::uint32_t Fireball = 27;
constexpr std::uint32_t Haste = 36;
constexpr std::uint32_t Invisibility = 39;
constexpr std::uint32_t MagicMissile = 50;
constexpr std::uint32_t Slow = 72;
constexpr std::uint32_t Stun = 74;
constexpr std::uint32_t SummonBat = 75;
constexpr std::uint32_t SummonSpider = 76;
constexpr std::uint32_t Drain = 22; // a duration cast
constexpr std::uint32_t Unchosen = 60;
constexpr std::uint32_t OvalShield = 67;

constexpr std::uint32_t chosen = 0x10;

qor::things::ThingDb castingThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Wizard", "MONSTER", {"HEALTH = 100", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 100", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Magic", "MISSILE", {"SUBCLASS = MISSILE_COUNTERSPELL", "SPEED = 96", "EXTENT = CENTER"});
    b.addTypeOfClass("Bolt", "MISSILE", {"SUBCLASS = MAGIC", "EXTENT = CENTER"});
    b.addTypeOfClass("Arrow", "MISSILE", {"EXTENT = CENTER"});
    b.addSpell(Blink).flags = chosen;
    b.addSpell(Quiet).flags = chosen;
    b.addSpell(Confuse).flags = chosen | 0x20;
    b.addSpell(DeathRay).flags = chosen | 0x20;
    b.addSpell(Fireball).flags = chosen | 0x4 | 0x20;
    b.addSpell(Haste).flags = chosen;
    b.addSpell(Invisibility).flags = chosen;
    b.addSpell(MagicMissile).flags = chosen | 0x4;
    b.addSpell(Slow).flags = chosen | 0x20;
    b.addSpell(Stun).flags = chosen | 0x20;
    b.addSpell(SummonBat).flags = chosen;
    b.addSpell(SummonSpider).flags = chosen;
    b.addSpell(Drain).flags = chosen | 0x2;
    b.addSpell(Unchosen).flags = 0x20; // creatures never pick it
    return b.parsed();
}

// Records the voices and, when asked, the releases instead of casting them.
class CastingSeams : public SeamOverrides {
public:
    std::vector<int> voices;
    struct Release {
        int spell;
        std::uint32_t target;
        float x, y;
    };
    std::vector<Release> releases;
    bool recordReleases = false;
    void playCreatureSound(World&, ServerObject&, int slot) override { voices.push_back(slot); }
    void aiReleaseSpell(Fight& f, ServerObject& c, int spell, ServerObject* target, float x, float y) override {
        if (recordReleases)
            releases.push_back({spell, target ? target->id : 0, x, y});
        else
            SpellRules::aiReleaseSpell(f, c, spell, target, x, y);
    }
};

class CreatureCastingTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = castingThings();
    CastingSeams seams;
    Simulation sim{things, testOptions(1, &seams)};
    qor::things::GameData rules{"InversionRange = 200;\n"};
    qor::things::MonsterRecord record;
    World& w() { return *sim.world; }

    CreatureCastingTest() {
        sim.world->seams = &seams;
        sim.world->gameData = &rules;
        record.name = "Wizard";
        record.missileAttackRange = 150;
        record.missileAttackFrame = 3;
    }
    Fight fight(std::uint32_t frame) {
        w().updateGrid();
        w().frame = frame;
        Fight f = sim.fight(frame);
        f.things = &things;
        return f;
    }
    ServerObject& make(std::string_view type, float x, float y) {
        ServerObject* o = w().spawnObject(things, type, w().frame, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    // A wizard that knows the spells given per category bit.
    ServerObject& wizard(const std::map<std::uint32_t, std::vector<std::uint32_t>>& spells, float x = 500,
                         float y = 500) {
        ServerObject& c = make("Wizard", x, y);
        if (!c.monsterData)
            c.monsterData.make();
        MonsterData& m = *c.monsterData;
        m.monsterRecord = &record;
        m.status |= monster_status::CAN_CAST_SPELLS;
        m.setUpDone = 1;
        for (const auto& [bit, ids] : spells)
            for (std::uint32_t id : ids)
                m.spellFlags[id] |= 1u << bit;
        return c;
    }
    ServerObject& hero(float x, float y) {
        ServerObject& p = make("Hero", x, y);
        p.playerData.make();
        ++w().playerListRevision;
        return p;
    }
    static std::vector<std::int32_t> stack(const ServerObject& c) {
        std::vector<std::int32_t> out;
        for (std::int32_t i = 0; i <= c.monsterData->top; ++i)
            out.push_back(c.monsterData->stack[static_cast<std::size_t>(i)].kind);
        return out;
    }
    static const AiStackEntry& entry(const ServerObject& c, std::int32_t i) {
        return c.monsterData->stack[static_cast<std::size_t>(i)];
    }
    // Leaves only the idle action, as after a plan has run.
    void clearPlan(ServerObject& c) {
        Fight f = fight(w().frame);
        aiClearActions(f, c);
    }
};

std::vector<std::uint32_t> idsOf(const CategorySpells& list) {
    return {list.ids.begin(), list.ids.begin() + static_cast<std::ptrdiff_t>(list.count)};
}

TEST_F(CreatureCastingTest, ACategoryHoldsTheChoosableSpellsOfItsBitInIdOrder) {
    ServerObject& c =
        wizard({{spell_category::Offensive, {Stun, DeathRay, Unchosen, 100}}, {spell_category::Protection, {Haste}}});
    // 100 has no spell record, Unchosen may not be chosen by creatures.
    EXPECT_EQ(idsOf(spellsOfCategory(c, spell_category::Offensive, &things)),
              (std::vector<std::uint32_t>{DeathRay, Stun}));
    EXPECT_EQ(idsOf(spellsOfCategory(c, spell_category::Protection, &things)), std::vector<std::uint32_t>{Haste});
    EXPECT_TRUE(spellsOfCategory(c, spell_category::Escape, &things).empty());
    EXPECT_TRUE(spellsOfCategory(c, spell_category::Offensive, nullptr).empty());
}

// A wizard with all five categories, asked every frame for 20 seconds,
// casts each category at most once per its delay, each delay drawn in its
// own range.
TEST_F(CreatureCastingTest, AWizardCastsByCategoryAtMostOncePerItsDelays) {
    ServerObject& c = wizard({{spell_category::Reaction, {Blink}},
                              {spell_category::Protection, {Haste, Invisibility}},
                              {spell_category::Disabling, {Slow, Confuse}},
                              {spell_category::Offensive, {DeathRay, SummonBat, Fireball}},
                              {spell_category::Escape, {Blink}}});
    ServerObject& enemy = hero(700, 500);
    ServerObject& bolt = make("Bolt", 560, 500); // a spell flies at it, within 100
    bolt.homingTargetId = c.id;
    const MonsterData& m = *c.monsterData;
    std::array<std::vector<std::uint32_t>, 5> castFrames;
    std::array<std::vector<std::uint32_t>, 5> spells;
    for (std::uint32_t frame = 1; frame <= 600; ++frame) {
        const std::array<std::uint32_t, 5> before = m.nextCastFrames;
        std::array<bool, 5> cast{};
        Fight f = fight(frame);
        cast[0] = aiCastReaction(f, c);
        clearPlan(c);
        cast[1] = aiCastProtection(f, c);
        clearPlan(c);
        cast[2] = aiCastDisabling(f, c, enemy);
        clearPlan(c);
        cast[3] = aiCastOffensive(f, c, enemy);
        if (cast[3])
            spells[3].push_back(entry(c, 1).wordA());
        clearPlan(c);
        cast[4] = aiCastEscape(f, c);
        clearPlan(c);
        for (std::size_t k = 0; k < 5; ++k) {
            EXPECT_EQ(cast[k], frame >= before[k]) << k << " at " << frame;
            if (cast[k])
                castFrames[k].push_back(frame);
        }
    }
    for (std::size_t k = 0; k < 5; ++k) {
        const SpellDelay d = m.spellDelays[k];
        ASSERT_GE(castFrames[k].size(), 2u) << k;
        for (std::size_t i = 1; i < castFrames[k].size(); ++i) {
            const std::uint32_t gap = castFrames[k][i] - castFrames[k][i - 1];
            EXPECT_GE(gap, std::max<std::uint32_t>(d.min, 1)) << k;
            EXPECT_LE(gap, std::max<std::uint32_t>(d.max, 1)) << k;
        }
    }
    // The offensive decision never picks a summon.
    EXPECT_EQ(std::count(spells[3].begin(), spells[3].end(), SummonBat), 0);
    EXPECT_GT(std::count(spells[3].begin(), spells[3].end(), Fireball), 0);
    EXPECT_GT(std::count(spells[3].begin(), spells[3].end(), DeathRay), 0);
}

TEST_F(CreatureCastingTest, NoDecisionIsMadeWhenACommonConditionFails) {
    struct Case {
        const char* what;
        bool disabled, cannotCast, waiting, casting;
    };
    const Case cases[] = {
        {"not enabled", true, false, false, false},
        {"cannot cast spells", false, true, false, false},
        {"its delay runs", false, false, true, false},
        {"already casting", false, false, false, true},
    };
    for (const Case& k : cases) {
        ServerObject& c = wizard({{spell_category::Disabling, {Slow}}});
        ServerObject& enemy = hero(700, 500);
        MonsterData& m = *c.monsterData;
        Fight f = fight(100);
        if (k.disabled)
            c.flags &= ~ENABLED;
        if (k.cannotCast)
            m.status &= ~monster_status::CAN_CAST_SPELLS;
        if (k.waiting)
            m.nextCastFrames[2] = 101;
        if (k.casting)
            aiPushAction(f, c, ACTION_CAST_SPELL_ON_LOCATION);
        const std::vector<std::int32_t> stackBefore = stack(c);
        const std::uint32_t nextBefore = m.nextCastFrames[2];
        const std::minstd_rand rngBefore = *w().rng;
        EXPECT_FALSE(aiCastDisabling(f, c, enemy)) << k.what;
        EXPECT_EQ(stack(c), stackBefore) << k.what;
        EXPECT_EQ(m.nextCastFrames[2], nextBefore) << k.what;
        EXPECT_TRUE(*w().rng == rngBefore) << k.what;
    }
}

TEST_F(CreatureCastingTest, AWizardUnderOneProtectionCastsNoneOfThem) {
    ServerObject& c =
        wizard({{spell_category::Protection, {Haste, Invisibility}}, {spell_category::Escape, {Invisibility}}});
    std::uint32_t invisible = 32;
    for (std::uint32_t e = 0; e < 32 && invisible == 32; ++e)
        if (enchantmentSpell(e) == Invisibility)
            invisible = e;
    ASSERT_LT(invisible, 32u);
    c.enchantments |= 1u << invisible;
    Fight f = fight(100);
    EXPECT_FALSE(aiCastProtection(f, c)); // though it is not hasted
    EXPECT_FALSE(aiCastEscape(f, c));
    c.enchantments = 0;
    EXPECT_TRUE(aiCastProtection(f, c));
}

TEST_F(CreatureCastingTest, AnOffensiveListOfSummonsOnlyCastsNothingAndDrawsNothing) {
    ServerObject& c = wizard({{spell_category::Offensive, {SummonBat, SummonSpider}}});
    ServerObject& enemy = hero(700, 500);
    Fight f = fight(100);
    const std::minstd_rand before = *w().rng;
    EXPECT_FALSE(aiCastOffensive(f, c, enemy));
    EXPECT_TRUE(*w().rng == before);
    EXPECT_EQ(stack(c), std::vector<std::int32_t>{ACTION_IDLE});
}

TEST_F(CreatureCastingTest, AReactionNeedsASpellMissileFlyingAtTheCreatureNearby) {
    struct Case {
        const char* what;
        const char* type;
        float x;
        bool atIt, reacts;
    };
    const Case cases[] = {
        {"a spell at it within reach", "Bolt", 550, true, true},
        {"a spell at it at the edge", "Bolt", 600.0f, true, true},
        {"a spell at it beyond reach", "Bolt", 601, true, false},
        {"a spell at someone else", "Bolt", 550, false, false},
        {"an arrow at it", "Arrow", 550, true, false},
    };
    for (const Case& k : cases) {
        ServerObject& c =
            wizard({{spell_category::Reaction, {Blink}}}, 500, 500 + 1000 * static_cast<float>(&k - cases));
        ServerObject& m = make(k.type, k.x, c.y);
        m.homingTargetId = k.atIt ? c.id : 12345;
        Fight f = fight(100);
        EXPECT_EQ(aiCastReaction(f, c), k.reacts) << k.what;
    }
}

TEST_F(CreatureCastingTest, ThePlanWalksIntoRangeFacesAndCasts) {
    struct Case {
        const char* what;
        std::uint32_t spell;
        bool self, fleeing;
        std::vector<std::int32_t> stack;
    };
    const Case cases[] = {
        {"on itself", Haste, true, false, {DEPENDENCY_UNINTERRUPTABLE, ACTION_CAST_SPELL_ON_OBJECT}},
        {"at a foe",
         Slow,
         false,
         false,
         {DEPENDENCY_UNINTERRUPTABLE, ACTION_CAST_SPELL_ON_OBJECT, ACTION_FACE_OBJECT, DEPENDENCY_BLOCKED_LINE_OF_FIRE,
          DEPENDENCY_OBJECT_FARTHER_THAN, DEPENDENCY_OR, ACTION_MOVE_TO}},
        {"in a missile at a foe",
         MagicMissile,
         false,
         false,
         {DEPENDENCY_UNINTERRUPTABLE, ACTION_CAST_SPELL_ON_OBJECT, DEPENDENCY_OBJECT_FARTHER_THAN, DEPENDENCY_OR,
          ACTION_MOVE_TO}},
        {"a duration cast at a foe",
         Drain,
         false,
         false,
         {DEPENDENCY_UNINTERRUPTABLE, DEPENDENCY_TIME, ACTION_CAST_DURATION_SPELL, ACTION_FACE_OBJECT,
          DEPENDENCY_BLOCKED_LINE_OF_FIRE, DEPENDENCY_OBJECT_FARTHER_THAN, DEPENDENCY_OR, ACTION_MOVE_TO}},
        {"at a foe while fleeing",
         Slow,
         false,
         true,
         {ACTION_FLEE, DEPENDENCY_UNINTERRUPTABLE, ACTION_CAST_SPELL_ON_OBJECT}},
    };
    for (const Case& k : cases) {
        ServerObject& c = wizard({});
        ServerObject& foe = hero(800, 450);
        Fight f = fight(100);
        if (k.fleeing)
            aiPushAction(f, c, ACTION_FLEE);
        ServerObject& target = k.self ? c : foe;
        EXPECT_TRUE(aiCastPlan(f, c, static_cast<int>(k.spell), target)) << k.what;
        const std::vector<std::int32_t> got = stack(c);
        EXPECT_EQ(got, k.stack) << k.what;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(got.size()); ++i) {
            const AiStackEntry& e = entry(c, i);
            if (e.kind == ACTION_CAST_SPELL_ON_OBJECT || e.kind == ACTION_CAST_DURATION_SPELL) {
                EXPECT_EQ(e.wordA(), k.spell) << k.what;
                EXPECT_EQ(e.wordB(), target.id) << k.what;
            }
            if (e.kind == DEPENDENCY_TIME) {
                EXPECT_GE(e.wordA(), 115u) << k.what;
                EXPECT_LE(e.wordA(), 160u) << k.what;
            }
            if (e.kind == DEPENDENCY_OBJECT_FARTHER_THAN) {
                float range;
                std::memcpy(&range, e.a.data(), 4);
                EXPECT_FLOAT_EQ(range, 150) << k.what;
                EXPECT_EQ(e.wordB(), foe.id) << k.what;
            }
            if (e.kind == ACTION_MOVE_TO) {
                float x, y;
                std::memcpy(&x, e.a.data(), 4);
                std::memcpy(&y, e.a.data() + 4, 4);
                EXPECT_FLOAT_EQ(x, 800) << k.what;
                EXPECT_FLOAT_EQ(y, 450) << k.what;
                EXPECT_EQ(e.wordB(), foe.id) << k.what;
            }
        }
    }
}

// The cast step on the release frame: the aim lags a moving target and
// scatters, the more the less accurate the creature.
TEST_F(CreatureCastingTest, TheAimLagsAndScattersByTheCreaturesAccuracy) {
    struct Case {
        float accuracy;
        float minDx, maxDx, maxDy; // aim minus target, velocity (10, 0)
    };
    const Case cases[] = {
        {1.0f, -60 - 12, 12, 12},        // 0 to 6 frames of lag, 12 units of scatter
        {0.0f, -120 - 60, -60 + 60, 60}, // 6 to 12 frames, 60 units
    };
    seams.recordReleases = true;
    for (const Case& k : cases) {
        ServerObject& c = wizard({});
        ServerObject& foe = hero(800, 450);
        foe.vx = 10;
        MonsterData& m = *c.monsterData;
        m.aimAccuracy = k.accuracy;
        float lowest = 1e9f, highest = -1e9f, widest = 0;
        for (int i = 0; i < 200; ++i) {
            seams.releases.clear();
            Fight f = fight(100);
            aiClearActions(f, c);
            aiCastPlan(f, c, static_cast<int>(Slow), c); // the plan's shape does not matter here
            AiStackEntry& e = m.stack[static_cast<std::size_t>(m.top)];
            e.setWordB(foe.id);
            m.animFrame = 3;
            m.animTick = 0;
            aiCastSpell(f, c, false);
            ASSERT_EQ(seams.releases.size(), 1u);
            const float dx = seams.releases[0].x - foe.x, dy = seams.releases[0].y - foe.y;
            EXPECT_EQ(seams.releases[0].target, foe.id);
            EXPECT_EQ(seams.releases[0].spell, static_cast<int>(Slow));
            lowest = std::min(lowest, dx);
            highest = std::max(highest, dx);
            widest = std::max(widest, std::fabs(dy));
        }
        EXPECT_GE(lowest, k.minDx) << k.accuracy;
        EXPECT_LE(highest, k.maxDx) << k.accuracy;
        EXPECT_LE(widest, k.maxDy) << k.accuracy;
        // The draws do spread over most of the range.
        EXPECT_GT(widest, 0.6f * k.maxDy) << k.accuracy;
    }
}

TEST_F(CreatureCastingTest, TheCastStepReleasesOnlyOnItsFrame) {
    struct Case {
        const char* what;
        std::uint8_t frame, tick;
        bool antiMagic, targetGone;
        std::size_t releases;
        std::vector<int> voices;
    };
    const Case cases[] = {
        {"the release frame", 3, 0, false, false, 1, {}}, {"the first frame", 1, 0, false, false, 0, {14}},
        {"between ticks", 3, 1, false, false, 0, {}},     {"under anti-magic", 3, 0, true, false, 0, {}},
        {"its target gone", 3, 0, false, true, 0, {}},
    };
    seams.recordReleases = true;
    for (const Case& k : cases) {
        seams.releases.clear();
        seams.voices.clear();
        ServerObject& c = wizard({});
        ServerObject& foe = hero(800, 450);
        Fight f = fight(100);
        aiCastPlan(f, c, static_cast<int>(Slow), c);
        c.monsterData->stack[static_cast<std::size_t>(c.monsterData->top)].setWordB(foe.id);
        if (k.antiMagic)
            c.enchantments |= 1u << enchant::ANTI_MAGIC;
        if (k.targetGone)
            w().eraseObject(foe.id);
        c.monsterData->animFrame = k.frame;
        c.monsterData->animTick = k.tick;
        aiCastSpell(f, c, false);
        EXPECT_EQ(seams.releases.size(), k.releases) << k.what;
        EXPECT_EQ(seams.voices, k.voices) << k.what;
    }
}

TEST_F(CreatureCastingTest, ALocationCastAimsAtItsPoint) {
    seams.recordReleases = true;
    ServerObject& c = wizard({});
    Fight f = fight(100);
    AiStackEntry* e = aiPushAction(f, c, ACTION_CAST_SPELL_ON_LOCATION);
    ASSERT_NE(e, nullptr);
    e->setWordA(Fireball);
    e->setPointB(321, 654);
    c.monsterData->animFrame = 3;
    aiCastSpell(f, c, true);
    ASSERT_EQ(seams.releases.size(), 1u);
    EXPECT_EQ(seams.releases[0].target, 0u);
    EXPECT_FLOAT_EQ(seams.releases[0].x, 321);
    EXPECT_FLOAT_EQ(seams.releases[0].y, 654);
}

TEST_F(CreatureCastingTest, AReleaseTurnsTheCreatureAndSendsAMissileSpellOffInAMissile) {
    ServerObject& c = wizard({});
    ServerObject& foe = hero(500, 700); // straight along +y
    Fight f = fight(100);
    aiReleaseSpell(f, c, static_cast<int>(MagicMissile), &foe, foe.x, foe.y);
    EXPECT_EQ(c.monsterData->wantedDirection, 64);
    int magic = 0;
    for (const auto& [id, o] : w().objects)
        if (atomIs(o.typeAtom, "Magic")) {
            ++magic;
            EXPECT_EQ(o.carriedSpell, static_cast<std::int32_t>(MagicMissile));
            EXPECT_EQ(o.homingTargetId, foe.id);
            EXPECT_EQ(o.ownerId, c.id);
        }
    EXPECT_EQ(magic, 1);
    // On itself the same spell is cast, not sent off.
    aiReleaseSpell(f, c, static_cast<int>(MagicMissile), &c, c.x + 10, c.y);
    magic = 0;
    for (const auto& [id, o] : w().objects)
        magic += atomIs(o.typeAtom, "Magic");
    EXPECT_EQ(magic, 1);
    EXPECT_EQ(c.monsterData->wantedDirection, 0);
}

TEST_F(CreatureCastingTest, AHostileReleaseCostsTheCreatureItsConcealment) {
    ServerObject& c = wizard({});
    ServerObject& foe = hero(800, 500);
    c.enchantments |= (1u << enchant::INVISIBLE) | (1u << enchant::INVULNERABLE);
    DurationSpell shield;
    shield.id = 1;
    shield.spell = OvalShield;
    shield.casterId = c.id;
    w().lastingSpells.records.push_back(shield);
    Fight f = fight(100);
    aiReleaseSpell(f, c, static_cast<int>(Quiet), &c, c.x, c.y); // not hostile: kept
    EXPECT_TRUE(c.enchantments & (1u << enchant::INVISIBLE));
    EXPECT_EQ(w().lastingSpells.records.front().ended, 0);
    aiReleaseSpell(f, c, static_cast<int>(Stun), &foe, foe.x, foe.y);
    EXPECT_FALSE(c.enchantments & (1u << enchant::INVISIBLE));
    EXPECT_FALSE(c.enchantments & (1u << enchant::INVULNERABLE));
    EXPECT_EQ(w().lastingSpells.records.front().ended, 1);
}

TEST_F(CreatureCastingTest, NothingIsReleasedWithoutAThingDatabase) {
    ServerObject& c = wizard({});
    Fight f = fight(100);
    f.things = nullptr;
    w().thingDb = nullptr;
    c.monsterData->wantedDirection = -1;
    aiReleaseSpell(f, c, static_cast<int>(MagicMissile), nullptr, 900, 900);
    EXPECT_EQ(c.monsterData->wantedDirection, -1);
}

// The creature update runs the cast step of a cast action each frame; an
// ordinary cast ends with its animation, a duration cast only by its time
// limit.
TEST(CreatureCastDispatch, ADurationCastOutlastsItsAnimationAnOrdinaryCastDoesNot) {
    struct Case {
        std::int32_t action;
        bool stays;
    };
    const Case cases[] = {{ACTION_CAST_DURATION_SPELL, true}, {ACTION_CAST_SPELL_ON_OBJECT, false}};
    for (const Case& k : cases) {
        test::AiWorld w;
        ServerObject& c = w.creature(100, 100);
        ServerObject& foe = w.player(3000, 3000); // out of sight
        test::AiWorld::setStack(c, {ACTION_GUARD, DEPENDENCY_UNINTERRUPTABLE, DEPENDENCY_TIME, k.action});
        MonsterData& m = *c.monsterData;
        m.stack[2].setWordA(1000);
        m.stack[3].setWordA(Quiet);
        m.stack[3].setWordB(foe.id);
        for (std::uint32_t frame = 200; frame < 205; ++frame) {
            Fight f = w.at(frame);
            aiUpdate(f, c);
        }
        EXPECT_EQ(m.stack[static_cast<std::size_t>(m.top)].kind == k.action, k.stays) << k.action;
    }
}

} // namespace
} // namespace qor::server
