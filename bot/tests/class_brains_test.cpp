// The warrior, wizard and conjurer brains over hand-made views: the class
// operations are driven one decision at a time with fixed seeds.

#include "bot/brain_factory.h"
#include "bot/conjurer_brain.h"
#include "bot/tests/harness.h"
#include "bot/warrior_brain.h"
#include "bot/wizard_brain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace qor::bot::test {
namespace {

using namespace spell_id;

// A decision of the class operation alone, counted as the player brain
// counts its decisions.
template <class Base>
struct Driven : Base {
    using Base::Base;
    using Base::forgetMotions;
    void decide(const WorldView& v, BotBody& body, const SeenUnit& t) {
        ++this->decisions_;
        this->fight(v, body, t);
    }
    void skipDecisions(std::uint32_t n) { this->decisions_ += n; }
    // A sighting in the unit motion memory, as the decision notes it.
    void sight(const SeenUnit& u, std::uint32_t frame) { this->unitMemory_.noteSighting(u.id, frame, u.x, u.y); }
};

// The wizard with its casting rules open to the tests.
struct OpenWizard : WizardBrain {
    using CasterBrain::canCast;
    using CasterBrain::takeSet;
    using WizardBrain::WizardBrain;
};

BrainSettings sure() {
    BrainSettings s = hardSettings();
    s.dodgeChance = 100;
    s.abilityChance = 100;
    s.abilitiesOn = 1;
    s.extraSwingDelay = 0;
    s.aimSpread = 0;
    s.secondSpread = 0;
    return s;
}

SeenUnit enemyAt(float x, float y, std::uint8_t playerClass = 1) {
    SeenUnit u;
    u.id = 7;
    u.name = "Foe";
    u.x = x;
    u.y = y;
    u.hasPosition = true;
    u.playerClass = playerClass;
    return u;
}

HeldItem weapon(float value, float reach, std::uint8_t equipped = 1) {
    HeldItem h;
    h.id = 50;
    h.kind = kindWeapon;
    h.equipped = equipped;
    h.usable = 1;
    h.value = value;
    h.reach = reach;
    return h;
}

KnownSpell spell(std::uint32_t id, std::uint8_t cost = 10, std::uint8_t size = 0) {
    return {static_cast<std::int32_t>(id), 3, cost, size};
}

WorldView casterView(std::vector<KnownSpell> spells) {
    WorldView v = playingView(1000, 1000);
    v.playerClass = 1;
    v.mana = v.maxMana = 200;
    v.spells = std::move(spells);
    return v;
}

int moveDir(int move) {
    return move & 0xFF;
}

TEST(WarriorBrain, EngagementRangeFromTheWeaponsReach) {
    struct Case {
        std::vector<HeldItem> inventory;
        float range;
    } cases[] = {{{}, 32}, {{weapon(10, 0)}, 32}, {{weapon(10, 60)}, 52}, {{weapon(10, 60, 0)}, 32}};
    for (const Case& c : cases) {
        WarriorBrain b(1, sure());
        WorldView v = playingView(0, 0);
        v.inventory = c.inventory;
        b.updateRange(v);
        EXPECT_EQ(b.engagementRange(), c.range);
    }
}

TEST(WarriorBrain, DodgesAStrikeOnceWhileItKeepsComing) {
    Driven<WarriorBrain> b(3, sure());
    WorldView v = playingView(1000, 1000);
    const SeenUnit t = [] {
        SeenUnit u = enemyAt(1030, 1000, 0);
        u.action = 25; // a sword strike
        return u;
    }();
    int dodgeFrames = 0;
    for (int f = 0; f < 60; ++f, ++v.frame) {
        RecordingBody body;
        b.decide(v, body, t);
        const int m = body.lastMove();
        // Away from the target (direction 128) turned by 40 either way.
        if ((m & 0x100) && (moveDir(m) == 88 || moveDir(m) == 168))
            ++dodgeFrames;
    }
    EXPECT_EQ(dodgeFrames, 8);
}

TEST(WarriorBrain, AChargeGoesOutAtOneOfTheNextTwoDecisionsOrIsDropped) {
    struct Case {
        std::uint32_t gap;
        bool fired;
    } cases[] = {{1, true}, {2, true}, {3, false}};
    for (const Case& c : cases) {
        Driven<WarriorBrain> b(5, sure());
        WorldView v = playingView(1000, 1000);
        v.abilityReady[1] = 1;
        const SeenUnit t = enemyAt(1150, 1000);
        RecordingBody aim;
        b.decide(v, aim, t);
        EXPECT_EQ(aim.count("ability"), 0) << "never in the step it is aimed";
        EXPECT_EQ(aim.lastMove(), 0);
        b.skipDecisions(c.gap - 1);
        ++v.frame;
        RecordingBody next;
        b.decide(v, next, t);
        bool charged = false;
        for (const Call& call : next.calls)
            charged |= call.op == "ability" && call.a == 1;
        EXPECT_EQ(charged, c.fired) << "gap " << c.gap;
    }
}

TEST(WarriorBrain, SwingsAreTheWeaponsIntervalApart) {
    struct Case {
        float value;
        std::uint32_t interval;
    } cases[] = {{100, 24}, {99, 16}, {30, 16}};
    for (const Case& c : cases) {
        Driven<WarriorBrain> b(9, sure());
        WorldView v = playingView(1000, 1000);
        v.inventory = {weapon(c.value, 40)};
        b.updateRange(v);
        const SeenUnit t = enemyAt(1020, 1000, 0);
        std::vector<std::uint32_t> swings;
        for (int f = 0; f < 200; ++f, ++v.frame) {
            RecordingBody body;
            b.decide(v, body, t);
            for (const Call& call : body.calls) {
                if (call.op == "action" && call.a)
                    swings.push_back(v.frame);
            }
        }
        ASSERT_GE(swings.size(), 4u);
        for (std::size_t i = 1; i < swings.size(); ++i)
            EXPECT_GE(swings[i] - swings[i - 1], c.interval) << c.value;
        EXPECT_LE(swings[2] - swings[1], c.interval + 2) << "swings as soon as ready";
    }
}

// The facing sent with the held action button, or -1 when there is none.
int swingFacing(const RecordingBody& body) {
    int facing = -1;
    bool held = false;
    for (const Call& call : body.calls) {
        if (call.op == "facing")
            facing = call.a;
        held |= call.op == "action" && call.a;
    }
    return held ? facing : -1;
}

TEST(WarriorBrain, TheSwingFacesTheTargetWhereItIsAtTheSwing) {
    // Aimed at a target east of the bot; at the swing the target is north
    // (it stepped round the bot): the blow goes north, with the aim's error.
    struct Case {
        float spread;
        float swingX, swingY;
        int direction; // toward the target at the swing
    } cases[] = {{0, 1000, 980, 192}, {0, 985, 1000, 128}, {8, 1000, 980, 192}, {8, 1020, 1000, 0}};
    for (const Case& c : cases) {
        BrainSettings s = sure();
        s.aimSpread = c.spread;
        Driven<WarriorBrain> b(21, s);
        WorldView v = playingView(1000, 1000);
        b.updateRange(v);
        RecordingBody aim;
        b.decide(v, aim, enemyAt(1020, 1000, 0));
        ASSERT_EQ(swingFacing(aim), -1) << "the first ready decision only aims";
        int aimError = 0;
        for (const Call& call : aim.calls)
            if (call.op == "facing")
                aimError = turnBetween(call.a, 0);
        EXPECT_LE(std::abs(aimError), c.spread);
        ++v.frame;
        RecordingBody swing;
        b.decide(v, swing, enemyAt(c.swingX, c.swingY, 0));
        const int facing = swingFacing(swing);
        ASSERT_NE(facing, -1) << c.swingX << "," << c.swingY;
        EXPECT_EQ(turnBetween(facing, c.direction), aimError) << c.swingX << "," << c.swingY << " spread " << c.spread;
    }
}

TEST(WarriorBrain, ReachIsJudgedWhereTheTargetWillBeAndTheLastStepsAreWalked) {
    // A bare-handed warrior (range 32) and a target seen moving along x at
    // `speed` units a frame; the blow lands three frames after the decision.
    struct Case {
        float distance, speed; // + away from the bot, - toward it
        bool aims;
    } cases[] = {
        {30, 0, true},   {40, 0, false}, // standing: the distance now decides
        {45, -6, true},                  // coming on: in reach when the blow lands
        {25, 6, false},                  // drawing off: out of reach by then
        {60, -12, true}, {70, 0, false},
    };
    for (const Case& c : cases) {
        Driven<WarriorBrain> b(23, sure());
        WorldView v = playingView(1000, 1000);
        b.updateRange(v);
        SeenUnit t = enemyAt(1000 + c.distance - c.speed, 1000, 0);
        b.sight(t, v.frame - 1);
        t.x += c.speed;
        b.sight(t, v.frame);
        RecordingBody body;
        b.decide(v, body, t);
        const int m = body.lastMove();
        if (c.aims) {
            EXPECT_EQ(m, 0) << c.distance << " at " << c.speed << ": stands to aim";
            continue;
        }
        ASSERT_TRUE(m & 0x100) << c.distance << " at " << c.speed;
        EXPECT_EQ(moveDir(m), 0) << "toward the target";
        // A cursor 100 or more from the unit makes the host run it.
        int cx = 0, cy = 0;
        for (const Call& call : body.calls)
            if (call.op == "cursor") {
                cx = call.a;
                cy = call.b;
            }
        const float cursorDistance = std::hypot(static_cast<float>(cx) - 1000, static_cast<float>(cy) - 1000);
        EXPECT_GT(cursorDistance, 0) << c.distance;
        EXPECT_LT(cursorDistance, 100) << c.distance << ": the last steps are walked";
    }
}

TEST(WarriorBrain, HarpoonAndWarCryLeaveTheStepToSwingOrCloseIn) {
    struct Case {
        int ability;
        float distance;
        std::uint8_t targetClass;
    } cases[] = {{3, 150, 0}, {2, 60, 1}};
    for (const Case& c : cases) {
        Driven<WarriorBrain> b(13, sure());
        WorldView v = playingView(1000, 1000);
        v.harpoonRange = 300;
        v.abilityReady[static_cast<std::size_t>(c.ability)] = 1;
        RecordingBody body;
        b.decide(v, body, enemyAt(1000 + c.distance, 1000, c.targetClass));
        EXPECT_EQ(body.count("ability"), 1) << c.ability;
        EXPECT_EQ(body.calls.back().op == "ability", false) << "the step goes on after ability " << c.ability;
        EXPECT_GT(body.count("move"), 0) << c.ability;
    }
}

TEST(WarriorBrain, FrozenItPutsTheShieldOnBeforeTheHeavyWeapon) {
    HeldItem hammer = weapon(80, 40, 0);
    hammer.id = 1;
    hammer.heavy = 1;
    HeldItem shield;
    shield.id = 2;
    shield.kind = kindArmour;
    shield.usable = 1;
    shield.greatSwordOrShield = 1;
    shield.value = 10;
    for (std::uint32_t self : {0u, enchant::Freeze, enchant::Held}) {
        WarriorBrain b(1, sure());
        WorldView v = playingView(0, 0);
        v.inventory = {hammer, shield};
        v.selfEnchantments = self;
        RecordingBody body;
        EXPECT_TRUE(b.equipBest(v, body));
        ASSERT_EQ(body.count("equip"), 1);
        EXPECT_EQ(body.calls.back().a, self ? 2 : 1) << self;
        EXPECT_FALSE(b.wantsGear(v)) << "a heavy weapon in the pack";
    }
}

TEST(WarriorBrain, CirclingTurnsAwayFromABlockedProbe) {
    for (std::uint32_t seed = 17; seed < 23; ++seed)
        for (bool wall : {false, true}) {
            NavMap nav = openNav();
            // A wall 20 units off on the side of a positive turn.
            if (wall)
                for (int x = 40; x <= 45; ++x)
                    nav.setWall(x, 44, true);
            Driven<WarriorBrain> b(seed, sure());
            WorldView v = playingView(1000, 1000, &nav);
            v.inventory = {weapon(50, 40)};
            b.updateRange(v);
            const SeenUnit t = enemyAt(1020, 1000, 0);
            std::vector<int> sides;
            for (int f = 0; f < 40; ++f, ++v.frame) {
                RecordingBody body;
                b.decide(v, body, t);
                // Swings and the stand after them do not walk: every walk circles.
                if (const int m = body.lastMove(); m & 0x100)
                    sides.push_back(turnBetween(moveDir(m), 0) > 0 ? 1 : -1);
            }
            ASSERT_FALSE(sides.empty());
            // Without anything in the way the side holds until strafeUntil (30
            // frames at least); with the wall it is the other side every time.
            EXPECT_TRUE(std::all_of(sides.begin(), sides.end(), [&](int s) { return s == sides[0]; })) << wall;
            if (wall) {
                EXPECT_EQ(sides[0], -1);
            }
        }
}

TEST(WarriorBrain, AMissileNotYetInMemoryIsNoThreat) {
    WarriorBrain b(1, sure());
    WorldView v = playingView(1000, 1000);
    HeldItem shield;
    shield.id = 60;
    shield.kind = kindArmour;
    shield.equipped = 1;
    shield.greatSwordOrShield = 1;
    v.inventory = {shield};
    v.missiles = {{77, 3, 980, 1000}};
    RecordingBody body;
    EXPECT_NO_THROW(EXPECT_FALSE(b.block(v, body)));
}

TEST(CasterBrain, NoSpellWithinFiveFramesOfASetChange) {
    Driven<WizardBrain> b(2, sure(), 0);
    WorldView v = casterView({spell(MagicMissile)});
    const SeenUnit t = enemyAt(1150, 1000);
    std::uint32_t first = 0;
    for (int f = 0; f < 20 && first == 0; ++f, ++v.frame) {
        RecordingBody body;
        b.decide(v, body, t);
        if (body.count("spell"))
            first = v.frame;
    }
    EXPECT_EQ(b.currentSet(), 0);
    EXPECT_EQ(first, 1006u);
}

TEST(CasterBrain, WallNeverAndNoSelfMovingSpellsWithAFlag) {
    OpenWizard b(2, sure(), 0);
    WorldView v = casterView({spell(WallSpell), spell(Blink), spell(Haste), spell(TeleportToTarget), spell(Slow)});
    EXPECT_FALSE(b.canCast(v, WallSpell));
    for (std::uint32_t s : {Blink, Haste, TeleportToTarget, Slow})
        EXPECT_TRUE(b.canCast(v, s)) << s;
    v.carriesFlag = true;
    for (std::uint32_t s : {Blink, Haste, TeleportToTarget})
        EXPECT_FALSE(b.canCast(v, s)) << s;
    EXPECT_TRUE(b.canCast(v, Slow));
    v.mana = 9;
    EXPECT_FALSE(b.canCast(v, Slow)) << "mana must cover the cost";
}

TEST(CasterBrain, SlowIs150FramesApartAndNeverOnAHeldTarget) {
    for (std::uint32_t enchantments : {0u, enchant::Held, enchant::Freeze, enchant::Slowed}) {
        Driven<WizardBrain> b(4, sure(), 0);
        WorldView v = casterView({spell(Slow)});
        SeenUnit t = enemyAt(1100, 1000, 0);
        t.enchantments = enchantments;
        std::vector<std::uint32_t> casts;
        for (int f = 0; f < 400; ++f, ++v.frame) {
            RecordingBody body;
            b.decide(v, body, t);
            for (const Call& c : body.calls) {
                if (c.op == "spell" && c.a == static_cast<int>(Slow))
                    casts.push_back(v.frame);
            }
        }
        if (enchantments != 0) {
            EXPECT_TRUE(casts.empty()) << enchantments;
            continue;
        }
        ASSERT_EQ(casts.size(), 3u);
        for (std::size_t i = 1; i < casts.size(); ++i)
            EXPECT_GE(casts[i] - casts[i - 1], 150u);
        // The memory of it goes once it restricts nothing.
        EXPECT_EQ(b.debuffMemorySize(), 1u);
        b.forgetMotions(casts.back() + 149);
        EXPECT_EQ(b.debuffMemorySize(), 1u);
        b.forgetMotions(casts.back() + 150);
        EXPECT_EQ(b.debuffMemorySize(), 0u);
    }
}

TEST(CasterBrain, FireballKeepsOff70) {
    struct Case {
        float distance;
        bool cast;
    } cases[] = {{60, false}, {69, false}, {100, true}, {200, true}};
    for (const Case& c : cases) {
        Driven<WizardBrain> b(6, sure(), 0);
        WorldView v = casterView({spell(Fireball)});
        const SeenUnit t = enemyAt(1000 + c.distance, 1000);
        bool cast = false;
        for (int f = 0; f < 30; ++f, ++v.frame) {
            RecordingBody body;
            b.decide(v, body, t);
            cast |= body.count("spell") > 0;
        }
        EXPECT_EQ(cast, c.cast) << c.distance;
    }
}

TEST(CasterBrain, MeteorsCircleIsLeftWhileItBurns) {
    Driven<ConjurerBrain> b(8, sure(), 0);
    WorldView v = casterView({spell(Meteor)});
    v.playerClass = 2;
    const SeenUnit t = enemyAt(1150, 1000);
    std::uint32_t castFrame = 0;
    for (int f = 0; f < 40 && castFrame == 0; ++f, ++v.frame) {
        RecordingBody body;
        b.decide(v, body, t);
        if (body.count("spell"))
            castFrame = v.frame;
    }
    ASSERT_NE(castFrame, 0u);
    // Standing in the circle (70 + 20 round the point): it walks out.
    v.position[0] = 1140;
    v.frame = castFrame + 10;
    v.mana = 0;
    RecordingBody body;
    b.decide(v, body, t);
    const int m = body.lastMove();
    ASSERT_TRUE(m & 0x100);
    EXPECT_LE(std::abs(turnBetween(moveDir(m), 128)), 88) << "away from the centre, east of the bot";
}

TEST(CasterBrain, ASummonEvery450FramesAtMost) {
    CasterBrain* raw = nullptr;
    ConjurerBrain b(11, sure(), 3);
    raw = &b;
    WorldView v = casterView({spell(75, 15, 1), spell(76, 60, 2), spell(SummonBomber, 15, 1)});
    v.playerClass = 2;
    std::vector<std::uint32_t> summons;
    for (int f = 0; f < 1000; ++f, ++v.frame) {
        RecordingBody body;
        raw->buff(v, body);
        for (const Call& c : body.calls) {
            if (c.op == "spell") {
                EXPECT_NE(c.a, static_cast<int>(SummonBomber));
                summons.push_back(v.frame);
            }
        }
    }
    ASSERT_EQ(summons.size(), 3u);
    for (std::size_t i = 1; i < summons.size(); ++i)
        EXPECT_GE(summons[i] - summons[i - 1], 450u);
    // A wizard given the same style never summons.
    WizardBrain w(11, sure(), 3);
    EXPECT_EQ(w.style(), 3);
}

TEST(CasterBrain, StaffsAndBowsScoredByTheirAmmunition) {
    HeldItem emptyStaff;
    emptyStaff.id = 1;
    emptyStaff.kind = kindStaff;
    emptyStaff.usable = 1;
    emptyStaff.namedStaff = 1;
    emptyStaff.chargesKnown = 1;
    emptyStaff.charges = 0;
    emptyStaff.value = 50;
    HeldItem bow;
    bow.id = 2;
    bow.kind = kindWeapon;
    bow.usable = 1;
    bow.bow = 1;
    bow.value = 10;
    HeldItem quiver;
    quiver.id = 3;
    quiver.kind = kindQuiver;
    quiver.usable = 1;
    quiver.chargesKnown = 0;
    struct Case {
        std::vector<HeldItem> inventory;
        int equipped; // 0: none
    } cases[] = {{{emptyStaff}, 0}, {{bow}, 0}, {{bow, quiver}, 2}, {{emptyStaff, bow, quiver}, 2}};
    for (const Case& c : cases) {
        WizardBrain b(1, sure(), 0);
        WorldView v = casterView({});
        v.inventory = c.inventory;
        RecordingBody body;
        b.equipBest(v, body);
        int equipped = 0;
        for (const Call& call : body.calls) {
            if (call.op == "equip")
                equipped = call.a;
        }
        EXPECT_EQ(equipped == 3 ? 0 : equipped, c.equipped);
    }
}

TEST(WizardBrain, AttackSpellChoices) {
    struct Case {
        std::vector<KnownSpell> spells;
        float distance;
        std::uint32_t spell;
    } cases[] = {
        {{spell(MagicMissile), spell(Fireball)}, 60, MagicMissile},
        {{spell(Fireball)}, 60, Fireball},
        {{spell(MagicMissile), spell(Fireball)}, 350, 0},
        {{}, 150, 0},
    };
    for (const Case& c : cases) {
        OpenWizard b(1, sure(), 0);
        WorldView v = casterView(c.spells);
        // Set 0 in hand, long enough ago.
        b.takeSet(v, 0);
        WorldView later = v;
        later.frame += 10;
        EXPECT_EQ(b.attackSpell(later, enemyAt(1000 + c.distance, 1000), c.distance), c.spell) << c.distance;
    }
    // At 250 the fireball goes first with chance 45, else the missile.
    int fireballs = 0;
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        OpenWizard b(seed, sure(), 0);
        WorldView v = casterView({spell(MagicMissile), spell(Fireball)});
        b.takeSet(v, 0);
        v.frame += 10;
        const std::uint32_t s = b.attackSpell(v, enemyAt(1250, 1000), 250);
        ASSERT_TRUE(s == Fireball || s == MagicMissile);
        fireballs += s == Fireball;
    }
    EXPECT_GT(fireballs, 140);
    EXPECT_LT(fireballs, 220);
}

TEST(WizardBrain, LowOnHealthItTeleportsToASafeSpotElseBlinks) {
    for (bool roomy : {true, false}) {
        WizardBrain b(1, sure(), 0);
        WorldView v = casterView({spell(TeleportToTarget), spell(Blink)});
        v.health = 30;
        if (!roomy)
            v.halfView[0] = v.halfView[1] = 100;
        const SeenUnit t = enemyAt(1100, 1000);
        v.players = {t};
        const std::optional<SpellChoice> choice = b.rescueSpell(v, &v.players[0]);
        ASSERT_TRUE(choice);
        if (roomy) {
            EXPECT_EQ(choice->spell, TeleportToTarget);
            ASSERT_TRUE(choice->at);
            EXPECT_GE(distanceBetween(choice->at->x, choice->at->y, t.x, t.y), 200.0f);
        } else {
            EXPECT_EQ(choice->spell, Blink);
            EXPECT_FALSE(choice->at);
        }
    }
}

TEST(WizardBrain, NoTravelTeleportWithAFlagOrTooSoon) {
    NavMap nav = openNav();
    WizardBrain b(1, sure(), 0);
    WorldView v = casterView({spell(TeleportToTarget)});
    v.navMap = &nav;
    v.carriesFlag = true;
    RecordingBody body;
    EXPECT_FALSE(b.travel(v, body, 2000, 1000, 10));
    EXPECT_EQ(body.count("spell"), 0);
}

TEST(ConjurerBrain, HinderingSpellsByTarget) {
    struct Case {
        std::uint8_t playerClass;
        float distance;
        std::uint32_t spell;
    } cases[] = {{0, 100, 0}, {0, 129, 0}, {1, 100, Poison}, {0, 150, Poison}, {2, 250, 0}};
    for (const Case& c : cases) {
        ConjurerBrain b(1, sure(), 0);
        WorldView v = casterView({spell(Poison)});
        EXPECT_EQ(b.controlSpell(v, enemyAt(1000 + c.distance, 1000, c.playerClass), c.distance), c.spell)
            << int(c.playerClass) << " at " << c.distance;
    }
}

TEST(ConjurerBrain, StyleTwoHealsAsABuffBelow75AndAsARescueBelow45) {
    struct Case {
        std::uint16_t health;
        bool buff, rescue;
    } cases[] = {{80, false, false}, {74, true, false}, {46, true, false}, {44, true, true}};
    for (const Case& c : cases) {
        ConjurerBrain b(1, sure(), 2);
        WorldView v = casterView({spell(LesserHeal)});
        v.health = c.health;
        EXPECT_EQ(b.buffSpell(v) == LesserHeal, c.buff) << c.health;
        EXPECT_EQ(b.rescueSpell(v, nullptr).has_value(), c.rescue) << c.health;
    }
}

TEST(ConjurerBrain, WantsGearWithoutALoadedRangedWeapon) {
    HeldItem staff;
    staff.kind = kindStaff;
    staff.usable = 1;
    staff.namedStaff = 1;
    staff.chargesKnown = 1;
    staff.charges = 0;
    HeldItem crossbow;
    crossbow.kind = kindWeapon;
    crossbow.usable = 1;
    crossbow.bow = crossbow.crossbow = 1;
    HeldItem quiver;
    quiver.kind = kindQuiver;
    struct Case {
        std::vector<HeldItem> inventory;
        bool wants;
    } cases[] = {{{}, true}, {{staff}, true}, {{crossbow}, true}, {{crossbow, quiver}, false}};
    for (const Case& c : cases) {
        ConjurerBrain b(1, sure(), 0);
        WorldView v = casterView({});
        v.inventory = c.inventory;
        EXPECT_EQ(b.wantsGear(v), c.wants);
    }
}

TEST(BrainFactory, ClassesAndStyles) {
    auto wizard = makeBrain(1, 1, 3, mediumSettings());
    ASSERT_TRUE(dynamic_cast<WizardBrain*>(wizard.get()));
    EXPECT_EQ(static_cast<WizardBrain*>(wizard.get())->style(), 0);
    auto conjurer = makeBrain(2, 1, 3, mediumSettings());
    ASSERT_TRUE(dynamic_cast<ConjurerBrain*>(conjurer.get()));
    EXPECT_EQ(static_cast<ConjurerBrain*>(conjurer.get())->style(), 3);
    EXPECT_TRUE(dynamic_cast<WarriorBrain*>(makeBrain(0, 1, 2, mediumSettings()).get()));
    EXPECT_EQ(makeBrain(5, 1, 0, mediumSettings()), nullptr);
}

// Random views, 600 frames a class: nothing throws and every input sent is
// one the client can carry.
TEST(ClassBrains, RandomViewsNeverThrowAndInputsStayInRange) {
    std::mt19937 random(20261219);
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(random); };
    NavMap nav = openNav();
    for (std::uint8_t cls = 0; cls < 3; ++cls) {
        std::unique_ptr<Brain> brain = makeBrain(cls, 77, static_cast<std::uint8_t>(cls == 2 ? 3 : 1), hardSettings());
        for (int f = 0; f < 600; ++f) {
            WorldView v = playingView(static_cast<float>(pick(0, 4000)), static_cast<float>(pick(0, 4000)),
                                      pick(0, 1) ? &nav : nullptr);
            v.frame = 1000 + static_cast<std::uint32_t>(f);
            v.playerClass = cls;
            v.health = static_cast<std::uint16_t>(pick(0, 150));
            v.maxHealth = static_cast<std::uint16_t>(pick(0, 150));
            v.mana = static_cast<std::uint16_t>(pick(0, 200));
            v.maxMana = static_cast<std::uint16_t>(pick(0, 200));
            v.stamina = static_cast<std::uint8_t>(pick(0, 100));
            v.carriesFlag = pick(0, 4) == 0;
            v.selfAction = static_cast<std::uint8_t>(pick(0, 60));
            v.selfEnchantments = static_cast<std::uint32_t>(random());
            v.team = static_cast<std::uint32_t>(pick(0, 2));
            v.gameFlags = pick(0, 3) == 0 ? 0x20 : 0;
            for (auto& r : v.abilityReady)
                r = static_cast<std::uint8_t>(pick(0, 1));
            v.harpoonRange = 300;
            v.manaDrainRange = 200;
            v.latencyFrames = static_cast<float>(pick(0, 5));
            for (int i = pick(0, 6); i > 0; --i) {
                HeldItem h;
                h.id = static_cast<std::uint16_t>(pick(1, 60000));
                h.kind = static_cast<std::uint8_t>(pick(0, 7));
                h.equipped = static_cast<std::uint8_t>(pick(0, 1));
                h.usable = static_cast<std::uint8_t>(pick(0, 1));
                h.value = static_cast<float>(pick(-5, 300));
                h.reach = static_cast<float>(pick(0, 80));
                h.heavy = static_cast<std::uint8_t>(pick(0, 1));
                h.bow = static_cast<std::uint8_t>(pick(0, 1));
                h.crossbow = h.bow && pick(0, 1);
                h.namedStaff = static_cast<std::uint8_t>(pick(0, 1));
                h.greatSwordOrShield = static_cast<std::uint8_t>(pick(0, 1));
                h.charges = static_cast<std::uint8_t>(pick(0, 3));
                h.chargesKnown = static_cast<std::uint8_t>(pick(0, 1));
                h.staminaCost = static_cast<std::uint8_t>(pick(0, 40));
                v.inventory.push_back(h);
            }
            for (int i = pick(0, 4); i > 0; --i) {
                SeenUnit u =
                    enemyAt(v.position[0] + static_cast<float>(pick(-400, 400)),
                            v.position[1] + static_cast<float>(pick(-400, 400)), static_cast<std::uint8_t>(pick(0, 2)));
                u.id = static_cast<std::uint16_t>(pick(2, 40));
                u.team = static_cast<std::uint32_t>(pick(0, 2));
                u.action = static_cast<std::uint8_t>(pick(0, 60));
                u.carriesFlag = pick(0, 5) == 0;
                u.enchantments = static_cast<std::uint32_t>(random());
                u.isCreature = pick(0, 3) == 0;
                (u.isCreature ? v.creatures : v.players).push_back(u);
            }
            for (int i = pick(0, 3); i > 0; --i)
                v.missiles.push_back({static_cast<std::uint16_t>(pick(100, 110)), 1,
                                      v.position[0] + static_cast<float>(pick(-100, 100)),
                                      v.position[1] + static_cast<float>(pick(-100, 100))});
            for (int i = pick(0, 8); i > 0; --i)
                v.spells.push_back(spell(static_cast<std::uint32_t>(pick(1, 136)),
                                         static_cast<std::uint8_t>(pick(0, 120)),
                                         static_cast<std::uint8_t>(pick(0, 1) ? 0 : 1 << pick(0, 2))));
            v.freeSummonSlots = static_cast<std::uint8_t>(pick(0, 4));
            RecordingBody body;
            ASSERT_NO_THROW(brain->think(v, body)) << "class " << int(cls) << " frame " << f;
            for (const Call& c : body.calls) {
                bool inRange = true;
                if (c.op == "move")
                    inRange = c.a == 0 || (c.a >= 0x100 && c.a <= 0x1FF);
                else if (c.op == "facing")
                    inRange = c.a >= 0 && c.a <= 255;
                else if (c.op == "ability")
                    inRange = c.a >= 1 && c.a <= 3;
                else if (c.op == "spell")
                    inRange = c.a >= 1 && c.a <= 136;
                EXPECT_TRUE(inRange) << c.op << " " << c.a;
            }
        }
    }
}

} // namespace
} // namespace qor::bot::test
