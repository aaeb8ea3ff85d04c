#include "server/tests/spell_family_fixture.h"

#include "server/spells/timed_spells.h"
#include "server/world/directions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qor::server {
namespace {

using namespace object_flag;

constexpr std::uint32_t TurnUndead = 21;
constexpr std::uint32_t Firewalk = 28;
constexpr std::uint32_t ForceOfNature = 31;
constexpr std::uint32_t Shield = 51;
constexpr std::uint32_t Moonglow = 54;
constexpr std::uint32_t ManaBomb = 56;
constexpr std::uint32_t OvalShield = 67;
constexpr std::uint32_t Tag = 116;

constexpr std::uint32_t enchantMoonglow = 1;
constexpr std::uint32_t enchantHeld = 5;
constexpr std::uint32_t enchantRun = 8;
constexpr std::uint32_t enchantAnchored = 14;
constexpr std::uint32_t enchantLight = 15;
constexpr std::uint32_t enchantReflective = 27;

bool has(const ServerObject& o, std::uint32_t bit) {
    return (o.enchantments & (1u << bit)) != 0;
}

class TimedSpellsTest : public test::SpellFamilyTest {
protected:
    void passes(int n) {
        for (int i = 0; i < n; ++i)
            pass();
    }
    void stop(std::uint32_t spell) {
        Fight f = fight();
        Spells::stopLasting(f, *record(spell));
    }
};

TEST_F(TimedSpellsTest, TurnUndeadMakesFortyThreeObjectsAndTakesThemAwayWithItsRecord) {
    ServerObject& p = player();
    ServerObject& other = make("UndeadKiller", 100, 100); // not this spell's
    ASSERT_TRUE(start(TurnUndead, &p, nullptr, 2, 70));
    const DurationSpell& r = *record(TurnUndead);
    EXPECT_EQ(r.value, 20);
    std::vector<ServerObject*> made = ofType("UndeadKiller");
    std::erase(made, &other);
    ASSERT_EQ(made.size(), 43u);
    std::set<int> facings;
    for (const ServerObject* k : made) {
        EXPECT_EQ(k->param, static_cast<std::int32_t>(r.id));
        EXPECT_EQ(k->ownerId, p.id);
        EXPECT_NEAR(std::hypot(k->vx, k->vy), 4.0f, 1e-3f);
        EXPECT_EQ(k->facing % 6, 0);
        facings.insert(k->facing);
    }
    EXPECT_EQ(facings.size(), 43u);
    EXPECT_EQ(*facings.rbegin(), 252);
    EXPECT_EQ(points(0xA0), 1u);

    w().frame = 170;
    pass(); // timed out: stopped
    EXPECT_FALSE(running(TurnUndead));
    pass(); // removed with its end
    EXPECT_EQ(record(TurnUndead), nullptr);
    const std::vector<ServerObject*> left = ofType("UndeadKiller");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], &other);
}

TEST_F(TimedSpellsTest, PlayersManaBombGrowsUntilTheManaIsGoneThenGoesOff) {
    ServerObject& p = player(500, 500, 30);
    ServerObject& victim = monster("Ghoul", 520, 500);
    victim.health = victim.maxHealth = 500;
    ASSERT_TRUE(start(ManaBomb, &p, nullptr, 2));
    DurationSpell& r = *record(ManaBomb);
    EXPECT_EQ(r.value, 30);
    EXPECT_TRUE(has(p, enchantHeld) && has(p, enchantAnchored) && has(p, enchant::ANTI_MAGIC));
    ASSERT_EQ(ofType("ManaBombCharge").size(), 1u);

    std::vector<int> power;
    bool chargeGoneEarly = false;
    while (running(ManaBomb) && power.size() < 100) {
        pass();
        power.push_back(r.value);
        if (p.playerData->mana > 0 && p.playerData->mana <= 12 && ofType("ManaBombCharge").empty())
            chargeGoneEarly = true;
    }
    // 30 mana at 2 a frame: 15 growing frames, then the frame that finds it empty.
    ASSERT_EQ(power.size(), 16u);
    EXPECT_EQ(power[0], 32);
    EXPECT_EQ(power.back(), 60);
    EXPECT_TRUE(chargeGoneEarly);
    EXPECT_EQ(p.playerData->mana, 0);
    EXPECT_EQ(r.released, 1);
    EXPECT_LT(victim.health, 500);
    EXPECT_EQ(points(0x81), 1u);
    EXPECT_EQ(points(0x9A), 1u);
    EXPECT_EQ(seams.shakes, std::vector<int>{20});
    pass(); // removed
    EXPECT_FALSE(has(p, enchantHeld) || has(p, enchantAnchored) || has(p, enchant::ANTI_MAGIC));
    EXPECT_EQ(points(0xA3), 0u);
}

TEST_F(TimedSpellsTest, ManaBombStoppedBeforeItWentOffIsCancelled) {
    ServerObject& p = player(500, 500, 100);
    ASSERT_TRUE(start(ManaBomb, &p, nullptr, 1));
    passes(2);
    stop(ManaBomb);
    pass();
    EXPECT_EQ(points(0xA3), 1u);
    EXPECT_EQ(points(0x81), 0u);
    EXPECT_TRUE(ofType("ManaBombCharge").empty());
}

TEST_F(TimedSpellsTest, GlyphManaBombGoesOffOnItsLastFrame) {
    ServerObject& glyph = make("Glyph", 800, 800);
    ASSERT_TRUE(start(ManaBomb, nullptr, nullptr, 1, 0, &glyph));
    EXPECT_EQ(record(ManaBomb)->endFrame, 200u);
    w().frame = 190;
    pass();
    EXPECT_EQ(ofType("ManaBombCharge").size(), 1u);
    pass(); // nine frames before the end
    EXPECT_TRUE(ofType("ManaBombCharge").empty());
    w().frame = 199;
    pass();
    EXPECT_EQ(record(ManaBomb)->released, 1);
    EXPECT_EQ(points(0x81), 1u);
}

TEST_F(TimedSpellsTest, AMonstersManaBombRunsOnTheGlyphsClock) {
    ServerObject& ghoul = monster("Ghoul", 500, 500);
    ServerObject& victim = player(530, 500);
    ASSERT_TRUE(start(ManaBomb, &ghoul, nullptr, 1));
    EXPECT_EQ(record(ManaBomb)->endFrame, 200u);
    EXPECT_FALSE(has(ghoul, enchantHeld)); // only a player is held while he charges it
    w().frame = 190;
    pass();
    EXPECT_EQ(ofType("ManaBombCharge").size(), 1u);
    pass(); // nine frames before the end
    EXPECT_TRUE(ofType("ManaBombCharge").empty());
    w().frame = 199;
    pass();
    EXPECT_EQ(record(ManaBomb)->released, 1);
    EXPECT_EQ(points(0x81), 1u);
    EXPECT_LT(victim.health, 100);
    EXPECT_EQ(sounds(81), 1u);
}

TEST_F(TimedSpellsTest, FirewalkLaysTwoFlamesOnceItsTargetMovesPastItsRadius) {
    ServerObject& p = player(500, 500);
    ASSERT_TRUE(start(Firewalk, &p, &p, 1, 90));
    passes(5);
    EXPECT_TRUE(ofType("SmallFlame").empty());
    p.x += 25; // 15 past its radius: not yet
    pass();
    EXPECT_TRUE(ofType("SmallFlame").empty());
    p.x += 1;
    pass();
    const std::vector<ServerObject*> flames = ofType("SmallFlame");
    ASSERT_EQ(flames.size(), 2u);
    for (const ServerObject* flame : flames) {
        EXPECT_FLOAT_EQ(flame->x, 500);
        EXPECT_TRUE(flame->hasFlag(ACTIVE));
        EXPECT_EQ(flame->decayFrame, w().frame - 1 + 750);
    }
    EXPECT_EQ(sounds(46), 2u);
}

TEST_F(TimedSpellsTest, FirewalkFlamesFollowTheTrailAndGrowWithTheLevel) {
    ServerObject& p = player(500, 500);
    ASSERT_TRUE(start(Firewalk, &p, &p, 1, 90));
    pass(); // the trail starts where the walker stands
    p.x = p.y = 520;
    pass();
    // The point before the last is the last itself: both flames there.
    std::vector<ServerObject*> flames = ofType("SmallFlame");
    ASSERT_EQ(flames.size(), 2u);
    for (const ServerObject* flame : flames)
        EXPECT_TRUE(flame->x == 500 && flame->y == 500);
    p.x = p.y = 540;
    pass();
    // Then one at the last point and one halfway back along the trail.
    std::multiset<std::pair<float, float>> spots;
    for (const ServerObject* flame : ofType("SmallFlame"))
        spots.insert({flame->x, flame->y});
    EXPECT_EQ(spots, (std::multiset<std::pair<float, float>>{{500, 500}, {500, 500}, {510, 510}, {520, 520}}));

    // The flames' kinds by level: small only at level 1, no big flame below level 4.
    const std::map<std::int32_t, std::set<std::string>> kinds{
        {1, {"SmallFlame"}}, {2, {"SmallFlame", "MediumFlame"}}, {5, {"SmallFlame", "MediumFlame", "Flame"}}};
    for (const auto& [level, expected] : kinds) {
        for (auto& [id, o] : w().objects)
            if (&o != &p)
                o.deleted = 1;
        w().lastingSpells.records.clear();
        p.x = p.y = 500;
        ASSERT_TRUE(start(Firewalk, &p, &p, level, 90));
        pass();
        for (int step = 0; step < 30; ++step) {
            p.x += 30;
            pass();
        }
        std::set<std::string> seen;
        for (const char* kind : {"SmallFlame", "MediumFlame", "Flame"})
            if (!ofType(kind).empty())
                seen.insert(kind);
        EXPECT_EQ(seen, expected) << "level " << level;
    }
}

TEST_F(TimedSpellsTest, AGlyphsForceOfNatureLeavesItsBallStandingOnTheGlyph) {
    ServerObject& glyph = make("Glyph", 800, 800);
    glyph.facing = 64;
    ASSERT_TRUE(start(ForceOfNature, nullptr, nullptr, 2, 20, &glyph));
    ASSERT_EQ(ofType("ForceOfNatureCharge").size(), 1u);
    EXPECT_EQ(ofType("ForceOfNatureCharge")[0]->x, 800.0f);
    w().frame = 119;
    pass();
    const std::vector<ServerObject*> balls = ofType("DeathBall");
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_EQ(balls[0]->x, 800.0f);
    EXPECT_EQ(balls[0]->y, 800.0f);
    EXPECT_EQ(balls[0]->facing, 64);
    EXPECT_EQ(balls[0]->vx, 0.0f);
    EXPECT_EQ(balls[0]->vy, 0.0f);
    EXPECT_EQ(balls[0]->ownerId, 0u);
}

TEST_F(TimedSpellsTest, ForceOfNatureThrowsOnTheFrameBeforeItsEnd) {
    ServerObject& p = player(500, 500);
    p.facing = 0;
    ASSERT_TRUE(start(ForceOfNature, &p, nullptr, 2, 20));
    ASSERT_EQ(ofType("ForceOfNatureCharge").size(), 1u);
    w().frame = 113;
    pass();
    EXPECT_TRUE(ofType("ForceOfNatureCharge").empty());
    EXPECT_TRUE(ofType("DeathBall").empty());
    w().frame = 119;
    pass();
    const std::vector<ServerObject*> balls = ofType("DeathBall");
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_EQ(balls[0]->ownerId, p.id);
    EXPECT_NEAR(std::hypot(balls[0]->x - 500, balls[0]->y - 500), 14.0f, 1e-3f);
    EXPECT_FALSE(running(ForceOfNature));

    // A caster that starts running first loses the ball.
    w().lastingSpells.records.clear();
    ASSERT_TRUE(start(ForceOfNature, &p, nullptr, 2, 20));
    p.enchantments |= 1u << enchantRun;
    pass();
    EXPECT_FALSE(running(ForceOfNature));
    pass();
    EXPECT_EQ(ofType("DeathBall").size(), 1u);
    EXPECT_TRUE(ofType("ForceOfNatureCharge").empty());
}

TEST_F(TimedSpellsTest, ShieldNeedsACreatureThatIsNotLarge) {
    ServerObject& dragon = monster("Dragon");
    EXPECT_FALSE(start(Shield, &dragon, &dragon, 2));
    EXPECT_FALSE(has(dragon, enchant::SHIELD));
    ServerObject& glyph = make("Glyph");
    EXPECT_FALSE(start(Shield, nullptr, &glyph, 2, 0, &glyph));

    ServerObject& p = player();
    ASSERT_TRUE(start(Shield, &p, &p, 2));
    EXPECT_TRUE(has(p, enchant::SHIELD));
    EXPECT_EQ(record(Shield)->value, 100);
    EXPECT_EQ(record(Shield)->endFrame, 700u);
    p.flags |= DEAD;
    pass();
    pass();
    EXPECT_FALSE(has(p, enchant::SHIELD));
}

TEST_F(TimedSpellsTest, MoonglowOnAMonsterLeavesOnlyItsLight) {
    ServerObject& ghoul = monster();
    EXPECT_FALSE(start(Moonglow, &ghoul, &ghoul, 2));
    passes(2);
    EXPECT_EQ(record(Moonglow), nullptr);
    EXPECT_TRUE(has(ghoul, enchantLight));
    EXPECT_TRUE(ofType("Moonglow").empty());

    ServerObject& p = player();
    p.playerData->cursorX = 640;
    p.playerData->cursorY = 480;
    ASSERT_TRUE(start(Moonglow, &p, &p, 2));
    const std::vector<ServerObject*> lights = ofType("Moonglow");
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_FLOAT_EQ(lights[0]->x, 640);
    EXPECT_EQ(lights[0]->ownerId, p.id);
    EXPECT_TRUE(has(p, enchantMoonglow));
    stop(Moonglow);
    pass();
    EXPECT_TRUE(ofType("Moonglow").empty());
    EXPECT_FALSE(has(p, enchantMoonglow));
}

TEST_F(TimedSpellsTest, OvalShieldLastsSixHundredFramesALevelAndEndsWithRunning) {
    ServerObject& ghoul = monster();
    EXPECT_FALSE(start(OvalShield, &ghoul, &ghoul, 2));
    ServerObject& p = player();
    ASSERT_TRUE(start(OvalShield, &p, &p, 2));
    EXPECT_TRUE(has(p, enchantReflective));
    EXPECT_EQ(p.enchantFrames[enchantReflective], 1200);
    EXPECT_EQ(record(OvalShield)->endFrame, 1300u);
    pass();
    EXPECT_TRUE(running(OvalShield));
    p.enchantments |= 1u << enchantRun;
    pass();
    pass();
    EXPECT_FALSE(has(p, enchantReflective));
}

TEST_F(TimedSpellsTest, TagWatchesItsTargetAndLetsGoAtTheEnd) {
    ServerObject& p = player();
    ServerObject& ghoul = monster("Ghoul", 700, 700);
    ASSERT_TRUE(start(Tag, &p, &ghoul, 3));
    EXPECT_EQ(record(Tag)->endFrame, 400u);
    const auto tagged = [&] {
        for (const MonitoredObject& m : p.playerData->monitored)
            if (m.id == ghoul.id)
                return true;
        return false;
    };
    EXPECT_TRUE(tagged());
    pass();
    EXPECT_TRUE(running(Tag));
    w().frame = 400;
    pass();
    EXPECT_FALSE(running(Tag));
    pass();
    EXPECT_FALSE(tagged());
    std::vector<std::vector<std::uint8_t>> sent;
    for (const OutgoingMessage& m : w().clientMessages)
        if (m.target == p.id && !m.bytes.empty() && m.bytes[0] == 0xD2)
            sent.push_back(m.bytes);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0][5], 1);
    EXPECT_EQ(sent[1][5], 2);
    EXPECT_EQ(sent[1][1] | sent[1][2] << 8, static_cast<int>(ghoul.id));

    // A destroyed target ends the tag at once.
    ServerObject& other = monster("Ghoul", 800, 800);
    ASSERT_TRUE(start(Tag, &p, &other, 1));
    other.flags |= DESTROYED;
    pass();
    EXPECT_FALSE(running(Tag));
}

} // namespace
} // namespace qor::server

namespace qor::server {
namespace {

// Counts each record's end, then runs it.
class CountingSeams : public test::ClearSeams {
public:
    std::map<std::uint32_t, int> ends;
    void lastingEnd(Fight& f, DurationSpell& r) override {
        ++ends[r.id];
        LastingRules::lastingEnd(f, r);
    }
};

class LastingFamiliesProperty : public test::SpellFamilyTest {};

TEST_F(LastingFamiliesProperty, RandomCastsRunCleanAndEndOnce) {
    CountingSeams counting;
    w().seams = &counting;
    const std::uint32_t spells[] = {8, 21, 22, 24, 28, 31, 35, 51, 54, 56, 59, 67, 116, 43, 0, 200};
    const char* types[] = {"Hero", "Ghoul", "Dragon", "Obelisk", "Glyph", "OrbStaff"};
    std::minstd_rand random(7);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 24; ++i) {
        ServerObject& o =
            make(types[pick(0, 5)], static_cast<float>(pick(300, 900)), static_cast<float>(pick(300, 900)));
        if (o.classes & object_class::PLAYER) {
            o.playerData.make().mana = static_cast<std::uint16_t>(pick(0, 60));
            o.playerData->maxMana = 100;
            o.playerData->weaponId = static_cast<std::uint32_t>(pick(0, 30));
        }
        o.health = o.maxHealth = static_cast<std::uint16_t>(pick(0, 50));
        o.param = pick(-5, 60);
        ids.push_back(o.id);
    }
    const auto anyObject = [&]() -> ServerObject* {
        const int k = pick(-2, static_cast<int>(ids.size()) - 1);
        if (k == -2)
            return w().objectById(999999); // gone: none
        return k < 0 ? nullptr : w().objectById(ids[static_cast<std::size_t>(k)]);
    };
    std::set<std::uint32_t> started;
    for (int frame = 0; frame < 600; ++frame) {
        if (pick(0, 3) == 0) {
            ServerObject* caster = anyObject();
            ServerObject* glyph = pick(0, 4) == 0 ? anyObject() : nullptr;
            const std::uint32_t id = w().lastingSpells.counter + 1;
            w().updateGrid();
            Fight f = fight();
            Spells::startLasting(f, spells[pick(0, 15)], caster, caster, glyph ? glyph : caster, anyObject(),
                                 static_cast<float>(pick(-100, 1100)), static_cast<float>(pick(-100, 1100)),
                                 pick(-2, 8), static_cast<std::uint32_t>(pick(0, 120)), false);
            if (w().lastingSpells.counter == id)
                started.insert(id);
        }
        if (ServerObject* o = anyObject()) {
            switch (pick(0, 5)) {
                case 0:
                    o->x += static_cast<float>(pick(-20, 20));
                    break;
                case 1:
                    o->lastHurtFrame = w().frame;
                    break;
                case 2:
                    if (pick(0, 10) == 0)
                        o->flags |= pick(0, 1) ? DEAD : DESTROYED;
                    break;
                case 3:
                    o->enchantments ^= 1u << 8;
                    break;
                default:
                    break;
            }
        }
        pass();
    }
    for (DurationSpell& r : w().lastingSpells.records) {
        Fight f = fight();
        Spells::stopLasting(f, r);
    }
    pass();
    EXPECT_EQ(w().lastingSpells.count(), 0u);
    EXPECT_FALSE(started.empty());
    for (std::uint32_t id : started)
        EXPECT_EQ(counting.ends[id], 1) << id;
    for (const auto& [id, o] : w().objects)
        EXPECT_TRUE(std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.vx) && std::isfinite(o.vy)) << id;
    w().seams = &seams;
}

} // namespace
} // namespace qor::server
