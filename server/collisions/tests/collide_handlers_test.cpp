// Contacts and collide handlers: both sides of a contact react in order, the
// Berserker Charge crashes into what does not yield, the touch rules, and
// the handlers of damaging scenery, Turn Undead, traps, trap doors, triggers,
// exits and mana drains.

#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/collisions/collide_handlers.h"
#include "server/spells/lasting_spells.h"
#include "server/world/mode_hooks.h"
#include "server/world/object_records.h"
#include "server/world/world.h"

#include "qor/tables/game_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qor::server::test {
namespace {

using namespace object_class;
using namespace object_flag;

qor::things::ThingDb contactThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 100", "EXTENT = CIRCLE 10", "MASS = 10"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"HEALTH = 50", "EXTENT = CIRCLE 12", "MASS = 5"});
    b.addTypeOfClass("Zombie", "MONSTER", {"SUBCLASS = UNDEAD", "HEALTH = 50", "EXTENT = CIRCLE 12"});
    b.addTypeOfClass("Chest", "OBSTACLE", {"EXTENT = CIRCLE 11", "MASS = 20"});
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20", "MASS = 3"});
    b.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40", "MASS = 50"});
    b.addTypeOfClass("Scenery", "OBSTACLE", {"EXTENT = CIRCLE 5"});
    b.addTypeOfClass("TrapDoor", "HOLE", {"EXTENT = BOX 40 40"});
    b.addTypeOfClass("Exit", "EXIT", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Glyph", "OBSTACLE", {"EXTENT = CIRCLE 5"});
    b.addTypeOfClass("BearTrap", "OBSTACLE", {"EXTENT = CIRCLE 5"});
    b.addTypeOfClass("ClosedBearTrap", "OBSTACLE", {"EXTENT = CIRCLE 5"});
    return b.parsed();
}

class CollisionSeams : public SeamOverrides {
public:
    bool charging = false;
    std::vector<std::string> calls;
    std::vector<std::uint32_t> sounds;
    std::vector<std::pair<std::string, std::uint32_t>> handlers; // handler name, self id
    bool abilityActive(World&, const ServerObject&, std::uint32_t ability) override { return charging && ability == 1; }
    void endAbility(World&, ServerObject&, std::uint32_t) override { calls.emplace_back("endAbility"); }
    void jiggle(World&, std::int32_t, float, float) override { calls.emplace_back("jiggle"); }
    void playSound(World&, const ServerObject&, std::uint32_t sound) override { sounds.push_back(sound); }
    void requestLevelEnd(World&, std::uint32_t kind, std::uint32_t id, std::uint32_t, std::uint32_t) override {
        calls.push_back("levelEnd " + std::to_string(kind) + " " + std::to_string(id));
    }
    void runScriptHandler(Fight&, ScriptHandlerSlot& slot, std::uint32_t, std::uint32_t self) override {
        handlers.emplace_back(std::string(atomName(slot.atom)), self);
    }
    void objectDies(Fight&, ServerObject& o) override { calls.push_back("dies " + std::to_string(o.id)); }
    bool boxCrossesSegment(const ServerObject&, float, float, float, float) override { return true; }
};

class CollideTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = contactThings();
    CollisionSeams seams;
    Simulation sim{things, testOptions(1, &seams)};
    std::minstd_rand rng{1};
    qor::things::GameData rules{
        "BerserkerDamage = 30;\nBerserkerStunDuration = 45;\nBerserkerPainRatio = 0.1;\n"
        "ShockDamage = 5 10 15 20 25;\n"};

    void SetUp() override { w().gameData = &rules; }
    World& w() { return *sim.world; }
    Fight at(std::uint32_t frame) { return Fight{w(), rng, frame, &things, nullptr, nullptr}; }
    ServerObject& make(std::string_view type, float x = 100, float y = 100) {
        ServerObject* o = w().createObject(things, type, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    ServerObject& player(float x = 100, float y = 100) {
        ServerObject& p = make("Hero", x, y);
        p.playerData.make();
        p.health = p.maxHealth = 100;
        return p;
    }
    ServerObject& handled(std::string_view type, const char* handler) {
        ServerObject& o = make(type);
        o.collideAtom = handlerAtom(handler);
        return o;
    }
    bool held(const ServerObject& o) const { return (o.enchantments & (1u << 5)) != 0; }
    bool called(const std::string& what) const {
        return std::find(seams.calls.begin(), seams.calls.end(), what) != seams.calls.end();
    }
};

// What a charge does to what it runs into: crashes with or without the
// player's own stun and pain, or runs on.
TEST_F(CollideTest, ChargeCrashesIntoWhatDoesNotYield) {
    struct Case {
        const char* type;
        std::uint8_t lock;
        bool crash, stunned;
    };
    const Case cases[] = {
        {"Chest", 0, true, true},   // heavier than the player
        {"Crate", 0, false, false}, // lighter: pushed aside
        {"Ghoul", 0, true, false},  // a living creature
        {"Door", 0, false, false},  // unlocked
        {"Door", 2, true, true},    // locked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " lock " + std::to_string(c.lock));
        seams.calls.clear();
        seams.charging = true;
        ServerObject& p = player();
        p.prevX = 90;
        p.prevY = 95;
        ServerObject& o = make(c.type, 110, 100);
        o.doorLock = c.lock;
        Fight f = at(200);
        f.collide(p, &o);
        EXPECT_EQ(called("endAbility"), c.crash);
        EXPECT_EQ(called("jiggle"), c.crash);
        EXPECT_EQ(held(p), c.stunned);
        EXPECT_EQ(p.health, c.stunned ? 90 : 100);
        if (c.crash) {
            EXPECT_EQ(p.playerData->action, 13);
            EXPECT_FLOAT_EQ(p.x, 90);
            EXPECT_FLOAT_EQ(p.newY, 95);
        }
        w().deleteObject(p);
        w().deleteObject(o);
    }
}

TEST_F(CollideTest, ChargeSwapsVelocitiesElastically) {
    seams.charging = true;
    ServerObject& p = player();
    ServerObject& o = make("Chest", 110, 100);
    p.mass = 10;
    o.mass = 30;
    p.vx = 4;
    o.vx = -2;
    Fight f = at(10);
    f.collide(p, &o);
    EXPECT_FLOAT_EQ(p.vx, (10.0f - 30) / 40 * 4 + 60.0f / 40 * -2); // -5
    EXPECT_FLOAT_EQ(o.vx, 20.0f / 40 * 4 + 20.0f / 40 * -2);        // 1
}

// Into a wall of a soft material (flags without bits 0 and 2) the charge
// stops without sound, wall damage, stun or pain; into a hard one it crashes.
TEST_F(CollideTest, ChargeIntoWallDependsOnMaterial) {
    w().makeWallCell(5, 5).first->material = 0;
    w().makeWallCell(6, 6).first->material = 1;
    w().wallMaterialFlags = {0x2, 0x1};
    for (const auto& [cell, loud] : {std::pair{5, false}, std::pair{6, true}}) {
        SCOPED_TRACE(cell);
        seams.sounds.clear();
        seams.charging = true;
        ServerObject& p = player();
        p.playerData->wallContact = {cell, cell};
        Fight f = at(10);
        f.collide(p, nullptr);
        EXPECT_EQ(seams.sounds,
                  loud ? std::vector<std::uint32_t>{contact_sound::BerserkerCrash} : std::vector<std::uint32_t>{});
        EXPECT_EQ(held(p), loud);
        EXPECT_EQ(p.health, loud ? 90 : 100);
        w().deleteObject(p);
    }
}

// The Death enchantment passes to a touched player only with 419 frames or
// fewer left on it.
TEST_F(CollideTest, DeathPassesOnAtFourHundredNineteenFrames) {
    for (const auto& [left, passes] : {std::pair{420, false}, std::pair{419, true}}) {
        SCOPED_TRACE(left);
        ServerObject& a = player();
        ServerObject& b = player(120, 100);
        w().enchant(a, enchant::DEATH, static_cast<std::uint16_t>(left), 3);
        Fight f = at(10);
        f.collide(a, &b);
        const bool gotIt = (b.enchantments & (1u << enchant::DEATH)) != 0;
        EXPECT_EQ(gotIt, passes);
        EXPECT_EQ((a.enchantments & (1u << enchant::DEATH)) != 0, !passes);
        if (passes) {
            EXPECT_EQ(b.enchantFrames[enchant::DEATH], 450);
            EXPECT_EQ(b.enchantPower[enchant::DEATH], 3);
        }
        w().deleteObject(a);
        w().deleteObject(b);
    }
}

// Collide number 1 of exactly 1 harms on odd frames only; any other value
// is halved.
TEST_F(CollideTest, DamageCollideAmounts) {
    struct Case {
        std::int32_t number;
        std::uint32_t frame;
        int lost;
    };
    for (const Case c : {Case{1, 100, 0}, Case{1, 101, 1}, Case{7, 100, 3}, Case{7, 101, 3}, Case{-3, 101, 0}}) {
        SCOPED_TRACE(std::to_string(c.number) + " at " + std::to_string(c.frame));
        ServerObject& hurt = handled("Scenery", "DamageCollide");
        hurt.collideNumber1 = c.number;
        ServerObject& g = make("Ghoul");
        const int before = g.health;
        Fight f = at(c.frame);
        f.collide(hurt, &g);
        EXPECT_EQ(before - g.health, c.lost);
        w().deleteObject(hurt);
        w().deleteObject(g);
    }
}

// A Turn Undead object with 30 power meets undead of 10, 10 and 15 health.
TEST_F(CollideTest, TurnUndeadSpendsItsPower) {
    DurationSpell& spell = w().lastingSpells.records.emplace_front();
    spell.id = 77;
    spell.value = 30;
    ServerObject& killer = handled("Scenery", "UndeadKillerCollide");
    killer.param = 77;
    const int healths[] = {10, 10, 15};
    const int expected[] = {0, 0, 5};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ServerObject& z = make("Zombie");
        z.health = static_cast<std::uint16_t>(healths[i]);
        Fight f = at(10);
        f.collide(killer, &z);
        EXPECT_EQ(z.health, expected[i]);
        EXPECT_EQ(killer.deleted != 0, i == 2);
    }
    EXPECT_EQ(spell.value, 0);
    // Not undead: untouched; against a wall the object goes.
    ServerObject& other = handled("Scenery", "UndeadKillerCollide");
    other.param = 77;
    ServerObject& g = make("Ghoul");
    Fight f = at(11);
    f.collide(other, &g);
    EXPECT_EQ(other.deleted, 0);
    f.collide(other, nullptr);
    EXPECT_NE(other.deleted, 0);
}

TEST_F(CollideTest, AudioEventPlaysAfterThirtyFrames) {
    ServerObject& a = handled("Scenery", "AudioEventCollide");
    a.collideNumber1 = 321;
    a.timer = 100;
    ServerObject& p = player();
    Fight f130 = at(130);
    f130.collide(a, &p);
    EXPECT_TRUE(seams.sounds.empty());
    Fight f131 = at(131);
    f131.collide(a, &p);
    EXPECT_EQ(seams.sounds, std::vector<std::uint32_t>{321});
    EXPECT_EQ(a.timer, 131u);
}

// An open trap door of width 40 lets a circle of radius 21 pass over it; one
// of radius 20 falls to the hole's fall point.
TEST_F(CollideTest, TrapDoorSwallowsWhatFits) {
    ServerObject& door = handled("TrapDoor", "TrapDoorCollide");
    door.flags |= ENABLED;
    door.trapDoorData.make();
    door.trapDoorData->fallX = 700;
    door.trapDoorData->fallY = 800;
    for (const auto& [radius, falls] : {std::pair{21.0f, false}, std::pair{20.0f, true}}) {
        SCOPED_TRACE(radius);
        ServerObject& g = make("Ghoul", 105, 100);
        g.shapeRadius = radius;
        Fight f = at(10);
        f.collide(door, &g);
        EXPECT_EQ(g.hasFlag(FALLING), falls);
        EXPECT_EQ(g.hasFlag(IN_HOLE), falls);
        if (falls) {
            EXPECT_FLOAT_EQ(g.targetX, door.x);
            EXPECT_FLOAT_EQ(g.exitX, 700);
            EXPECT_FLOAT_EQ(g.exitY, 800);
        }
    }
}

TEST_F(CollideTest, ShutTrapDoorIsSteppedOnOnce) {
    ServerObject& door = handled("TrapDoor", "TrapDoorCollide");
    door.flags &= ~ENABLED;
    TrapDoorData& hole = door.trapDoorData.make();
    hole.timing2 = 40;
    ServerObject& g = make("Ghoul");
    Fight f = at(10);
    f.collide(door, &g);
    EXPECT_EQ(door.trapDoorData->timing1, 50u);
    EXPECT_EQ(door.trapDoorData->stepped, 1);
    Fight later = at(20);
    later.collide(door, &g);
    EXPECT_EQ(door.trapDoorData->timing1, 50u);
}

TEST_F(CollideTest, TriggerFiltersItsTouchers) {
    struct Case {
        std::uint32_t allowed, ignored;
        std::uint8_t allowedTeam, state;
        bool presses;
    };
    const Case cases[] = {
        {0, 0, 0, 0, true},       {PLAYER, 0, 0, 0, false},                       // a monster is not allowed
        {MONSTER, 0, 0, 0, true}, {0, MONSTER, 0, 0, false}, {0, 0, 3, 0, false}, // team 3 only
        {0, 0, 0, 5, false},                                                      // spent
    };
    for (const Case& c : cases) {
        ServerObject& t = handled("Scenery", "TriggerCollide");
        TriggerData& d = t.triggerData.make();
        d.allowedClasses = c.allowed;
        d.ignoredClasses = c.ignored;
        d.allowedTeam = c.allowedTeam;
        d.state = c.state;
        ServerObject& g = make("Ghoul");
        Fight f = at(10);
        f.collide(t, &g);
        EXPECT_EQ((t.triggerData->flags & 1u) != 0, c.presses);
        EXPECT_EQ(t.triggerData->toucherId, c.presses ? g.id : 0u);
    }
    // A disabled trigger forgets its toucher; a trigger without a record gets one.
    ServerObject& t = handled("Scenery", "TriggerCollide");
    t.triggerData.make().flags = 1;
    t.triggerData->toucherId = 9;
    t.flags &= ~ENABLED;
    Fight f = at(10);
    f.collide(t, nullptr);
    EXPECT_EQ(t.triggerData->flags, 0u);
    EXPECT_EQ(t.triggerData->toucherId, 0u);
    ServerObject& bare = handled("Scenery", "PentagramCollide");
    f.collide(bare, nullptr);
    ASSERT_TRUE(bare.transporterData);
    EXPECT_EQ(bare.transporterData->touched, 1);
}

// The drainer's sound stamp keeps the frame's low 16 bits and counts frames
// modulo 65536.
TEST_F(CollideTest, ManaDrainSoundStampWraps) {
    ServerObject& d = handled("Scenery", "ManaDrainCollide");
    d.collideNumber1 = 30;
    ServerObject& p = player();
    p.playerData->mana = 50;
    Fight f = at(65530);
    f.collide(d, &p);
    EXPECT_EQ(p.playerData->mana, 20);
    EXPECT_EQ(d.soundStamp, 65530);
    EXPECT_EQ(seams.sounds.size(), 1u);
    Fight wrapped = at(65536 + 9); // 15 frames on, across the wrap
    wrapped.collide(d, &p);
    EXPECT_EQ(p.playerData->mana, 0);
    EXPECT_EQ(seams.sounds.size(), 1u);
    p.playerData->mana = 5;
    Fight later = at(65536 + 10);
    later.collide(d, &p);
    EXPECT_EQ(seams.sounds.size(), 2u);
    EXPECT_EQ(d.soundStamp, 10);
}

TEST_F(CollideTest, ExitByGameKind) {
    ServerObject& exit = handled("Exit", "ExitCollide");
    exit.exitMap = handlerAtom("next.map");
    ServerObject& p = player();
    p.playerData->characterClass = 1;
    p.playerData->trapCount = 2;
    ServerObject& glyph = make("Glyph");
    glyph.ownerId = p.id;
    w().flags = world_flag::Deathmatch;
    Fight f = at(10);
    f.collide(exit, &p);
    EXPECT_EQ(w().mapChangeName, "next.map");
    EXPECT_EQ(w().mapChangePending, 1);
    EXPECT_EQ(w().exitReached, 1);
    EXPECT_NE(glyph.deleted, 0);
    EXPECT_EQ(p.playerData->trapCount, 1);

    w().flags = world_flag::Solo;
    f.collide(exit, &p);
    EXPECT_EQ(w().saveName, "WORKING");
    EXPECT_TRUE(called("levelEnd 1 " + std::to_string(exit.id)));

    // Paused, or with no map outside a quest: nothing.
    seams.calls.clear();
    w().flags = world_flag::Solo | world_flag::Paused;
    f.collide(exit, &p);
    exit.exitMap = nullptr;
    w().flags = world_flag::Solo;
    f.collide(exit, &p);
    EXPECT_TRUE(seams.calls.empty());
}

// Both sides of a contact react, the mover first; a mover whose handler
// destroys the other leaves the other's handler unrun.
TEST_F(CollideTest, ContactPassRunsBothSidesInOrder) {
    ServerObject& a = make("Ghoul", 100, 100);
    ServerObject& b = make("Ghoul", 120, 100);
    a.monsterData.make().handlers[6].atom = handlerAtom("OnA");
    b.monsterData.make().handlers[6].atom = handlerAtom("OnB");
    a.collideAtom = b.collideAtom = handlerAtom("MonsterCollide");
    struct FakeScript : ScriptHost {
        void setFrame(std::uint32_t) override {}
        void resetBudget() override {}
        void runTimers(std::uint32_t) override {}
        void forgetObject(std::uint32_t) override {}
    } script;
    w().mapScript = &script;
    Fight f = at(10);
    std::vector<ContactEvent> contacts{{a.id, b.id, 0, 0}, {a.id, 0xFFFFFFFF, 0, 0}, {a.id, 0xDEAD, 0, 0}};
    f.runContacts(contacts);
    using H = std::pair<std::string, std::uint32_t>;
    EXPECT_EQ(seams.handlers, (std::vector<H>{{"OnA", a.id}, {"OnB", b.id}, {"OnA", a.id}, {"OnA", a.id}}));

    seams.handlers.clear();
    b.flags |= DESTROYED;
    contacts = {{a.id, b.id, 0, 0}, {b.id, a.id, 0, 0}};
    f.runContacts(contacts);
    EXPECT_EQ(seams.handlers, (std::vector<H>{{"OnA", a.id}}));
    w().mapScript = nullptr;
}

TEST_F(CollideTest, LavaBurnsAndWakes) {
    ServerObject& g = make("Ghoul");
    const int before = g.health;
    Fight f = at(10);
    f.runContacts({{g.id, 0xFFFFFFFE, 0, 0}});
    EXPECT_EQ(before - g.health, 2);
}

// Touching breaks invisibility; a shocked object discharges into an enemy.
TEST_F(CollideTest, TouchRules) {
    ServerObject& p = player();
    ServerObject& g = make("Ghoul", 110, 100);
    w().enchant(p, enchant::INVISIBLE, 0, 1);
    w().enchant(p, enchant::SHOCK, 0, 2);
    const int before = g.health;
    Fight f = at(10);
    f.touchRules(p, g);
    EXPECT_EQ(p.enchantments & (1u << enchant::INVISIBLE), 0u);
    EXPECT_EQ(p.enchantments & (1u << enchant::SHOCK), 0u);
    EXPECT_EQ(before - g.health, 10);
    EXPECT_NE(std::find(seams.sounds.begin(), seams.sounds.end(), 135u), seams.sounds.end());
}

// A bear trap closes on an enemy that touches it: the closed trap takes its
// owner, the toucher is held and anchored; a friend of the trap passes.
TEST_F(CollideTest, BearTrapSpringsForEnemies) {
    ServerObject& owner = player(50, 50);
    owner.team = 1;
    ServerObject& trap = handled("BearTrap", "BearTrapCollide");
    trap.ownerId = owner.id;
    ServerObject& friendly = make("Ghoul");
    friendly.team = 1;
    Fight f = at(10);
    f.collide(trap, &friendly);
    EXPECT_EQ(trap.deleted, 0);
    ServerObject& g = make("Ghoul");
    f.collide(trap, &g);
    EXPECT_NE(trap.deleted, 0);
    EXPECT_TRUE(held(g));
    EXPECT_EQ(g.enchantFrames[14], 90);
    EXPECT_EQ(seams.sounds, std::vector<std::uint32_t>{contact_sound::BearTrapTriggered});
    const ServerObject* closed = nullptr;
    for (const auto& [id, o] : w().objects)
        if (atomIs(o.typeAtom, "ClosedBearTrap"))
            closed = &o;
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->ownerId, owner.id);
}

// A bomber touched by an enemy notes who set it off and loses 999 health;
// a wall only runs its script.
TEST_F(CollideTest, BomberGoesOffForEnemies) {
    ServerObject& bomber = handled("Ghoul", "BombCollide");
    bomber.monsterData.make();
    bomber.team = 2;
    ServerObject& mate = make("Ghoul");
    mate.team = 2;
    Fight f = at(10);
    f.collide(bomber, nullptr);
    f.collide(bomber, &mate);
    EXPECT_EQ(bomber.monsterData->bomberSetter, 0u);
    EXPECT_EQ(bomber.health, 50);
    ServerObject& g = make("Ghoul");
    f.collide(bomber, &g);
    EXPECT_EQ(bomber.monsterData->bomberSetter, g.id);
    EXPECT_EQ(bomber.health, 0);
}

// A teleport wake sends creatures to its destination, never anchored ones
// or plain scenery.
TEST_F(CollideTest, TeleportWakeSendsOn) {
    ServerObject& wake = handled("Scenery", "TeleportWakeCollide");
    wake.destX = 600;
    wake.destY = 650;
    ServerObject& anchored = make("Ghoul");
    w().enchant(anchored, 14, 0, 1);
    ServerObject& crate = make("Crate");
    ServerObject& g = make("Ghoul");
    Fight f = at(10);
    f.collide(wake, &anchored);
    f.collide(wake, &crate);
    EXPECT_FLOAT_EQ(anchored.x, 100);
    EXPECT_FLOAT_EQ(crate.x, 100);
    f.collide(wake, &g);
    EXPECT_FLOAT_EQ(g.x, 600);
    EXPECT_FLOAT_EQ(g.y, 650);
    EXPECT_EQ(seams.sounds, (std::vector<std::uint32_t>{contact_sound::TeleportOut, contact_sound::TeleportOut}));
}

// A fist strikes only on the ground; an unowned object takes its first
// player toucher as owner; a die-on-touch object dies for a foe.
TEST_F(CollideTest, FistOwnAndDie) {
    ServerObject& fist = handled("Scenery", "FistCollide");
    fist.param = 12;
    fist.z = 5;
    ServerObject& g = make("Ghoul");
    Fight f = at(40);
    f.collide(fist, &g);
    EXPECT_EQ(g.health, 50);
    fist.z = 0;
    f.collide(fist, &g);
    EXPECT_EQ(g.health, 38);

    ServerObject& own = handled("Scenery", "OwnCollide");
    ServerObject& p = player();
    f.collide(own, &g);
    EXPECT_EQ(own.ownerId, 0u);
    f.collide(own, &p);
    EXPECT_EQ(own.ownerId, p.id);
    EXPECT_EQ(own.timer, 40u);

    ServerObject& die = handled("Scenery", "DieCollide");
    f.collide(die, nullptr);
    f.collide(die, &own); // not a creature
    EXPECT_FALSE(die.hasFlag(DEAD));
    f.collide(die, &g);
    EXPECT_TRUE(die.hasFlag(DEAD));
    EXPECT_TRUE(called("dies " + std::to_string(die.id)));
}

// A thing the mode watches reports every touch to the mode's rule: another
// thing by itself, a wall as no thing.
TEST_F(CollideTest, ModeCollideReportsThingsAndWalls) {
    struct Touches : ModeHooks {
        std::vector<std::uint32_t> others; // 0: a wall
        void collide(Fight&, ServerObject&, ServerObject* other) override { others.push_back(other ? other->id : 0); }
    } hooks;
    ServerObject& ball = handled("Crate", "ModeCollide");
    ServerObject& ghoul = make("Ghoul");
    Fight f{w(), rng, 10, &things, nullptr, &hooks};
    f.collide(ball, &ghoul);
    f.collide(ball, nullptr);
    EXPECT_EQ(hooks.others, (std::vector<std::uint32_t>{ghoul.id, 0}));
}

} // namespace
} // namespace qor::server::test
