#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/world/directions.h"
#include "server/world/fight.h"

#include "qor/tables/game_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_flag;
using namespace object_class;

constexpr std::uint8_t opRicochet = 0x96;
constexpr std::uint8_t opGreenBolt = 0x98;
constexpr std::uint8_t opDurationSpell = 0x9E;
constexpr std::uint32_t soundChakramCatch = 892;

qor::things::ThingDb flightThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("RoundChakramInMotion", "MISSILE",
                     {"EXTENT = CIRCLE 5", "COLLIDE = ChakramInMotionCollide", "UPDATE = ChakramInMotionUpdate"});
    b.addTypeOfClass("RoundChakram", "WEAPON", {"SUBCLASS = CHAKRAM"});
    b.addTypeOfClass("Pixie", "MISSILE",
                     {"SUBCLASS = MAGIC", "EXTENT = CENTER", "COLLIDE = PixieCollide 7", "UPDATE = PixieUpdate"});
    b.addTypeOfClass("MagicMissile", "MISSILE",
                     {"SUBCLASS = MAGIC", "EXTENT = CENTER", "COLLIDE = BoomCollide", "UPDATE = MagicMissileUpdate"});
    b.addTypeOfClass(
        "SpellProjectile", "MISSILE",
        {"SUBCLASS = MAGIC", "EXTENT = CENTER", "COLLIDE = SpellProjectileCollide", "UPDATE = SpellProjectileUpdate"});
    b.addTypeOfClass("HarpoonBolt", "MISSILE",
                     {"EXTENT = CENTER", "COLLIDE = HarpoonCollide", "UPDATE = HarpoonUpdate"});
    b.addTypeOfClass("DeathBall", "MISSILE",
                     {"EXTENT = CIRCLE 8", "COLLIDE = DeathBallCollide", "UPDATE = DeathBallUpdate"});
    b.addTypeOfClass("Dart", "MISSILE", {"EXTENT = CENTER", "COLLIDE = ProjectileCollide 5"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"HEALTH = 100", "EXTENT = CIRCLE 5", "COLLIDE = MonsterCollide"});
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 150", "EXTENT = CIRCLE 10"});
    return b.parsed();
}

// Records what the flights reach outside themselves; lines and sight may be
// cut by hand.
class Recorder : public SeamOverrides {
public:
    std::vector<bool> releases; // with sound
    std::vector<std::uint32_t> sounds;
    bool linesBlocked = false;
    bool blind = false;
    void releaseHarpoon(Fight&, ServerObject& player, bool withSound) override {
        releases.push_back(withSound);
        if (player.playerData)
            player.playerData->harpoonTarget = 0;
    }
    void playSound(World&, const ServerObject&, std::uint32_t sound) override { sounds.push_back(sound); }
    bool traceRay(World& w, std::uint32_t mask, float x0, float y0, float x1, float y1) override {
        return !linesBlocked && MotionRules::traceRay(w, mask, x0, y0, x1, y1);
    }
    bool canSee(World& w, const ServerObject& a, const ServerObject& b) override {
        return !blind && MotionRules::canSee(w, a, b);
    }
};

class MissileFlightTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = flightThings();
    qor::things::GameData rules{
        "PixieReturnTimeout = 4;\nTargetedSpellLifetime = 60;\n"
        "UnTargetedSpellLifetime = 30;\nMaxHarpoonDistance = 200;\n"
        "MinHarpoonDistance = 20;\nMaxHarpoonFlightDistance = 300;\n"
        "MaxHarpoonExistence = 600;\nDeathBallCancelRange = 100;\n"
        "DeathBallNearbyDamage = 7;\nDeathBallInRadius = 10;\nDeathBallOutRadius = 40;\n"
        "MagicMissileDamage = 12;\nMagicMissileSplashDamage = 6;\n"
        "MagicMissileRange = 40;\n"};
    Recorder seams;
    Simulation sim{things, testOptions(1, &seams)};
    MissileFlightTest() {
        sim.world->seams = &seams;
        sim.world->gameData = &rules;
    }
    World& w() { return *sim.world; }
    ServerObject& make(std::string_view type, float x, float y, std::uint32_t frame = 0) {
        ServerObject* o = w().spawnObject(things, type, frame, x, y);
        EXPECT_NE(o, nullptr) << type;
        o->createdFrame = frame;
        return *o;
    }
    ServerObject& hero(float x, float y, std::uint8_t team = 1) {
        ServerObject& p = make("Hero", x, y);
        p.playerData.make();
        p.team = team;
        p.collides = 1;
        p.flags &= ~NO_COLLIDE;
        p.newX = x; // where the objects pass would have put it
        p.newY = y;
        ++w().playerListRevision;
        return p;
    }
    Fight fight(std::uint32_t frame) {
        w().updateGrid();
        w().frame = frame;
        return sim.fight(frame);
    }
    // The kind's flight hook alone, as the missile pass calls it.
    bool fly(ServerObject& m, std::uint32_t frame) {
        Fight f = fight(frame);
        return w().seams->collision->missileUpdate(f, m);
    }
    // The whole missile pass of one frame.
    void pass(std::uint32_t frame) {
        Fight f = fight(frame);
        w().missilePass(f);
    }
    std::vector<std::vector<std::uint8_t>> sent(std::uint8_t op) {
        std::vector<std::vector<std::uint8_t>> out;
        for (const OutgoingMessage& m : w().clientMessages)
            if (!m.bytes.empty() && m.bytes[0] == op)
                out.push_back(m.bytes);
        return out;
    }
    ServerObject& chakram(ServerObject& thrower, float x, float y, std::uint8_t state, std::uint32_t frame = 0) {
        ServerObject& c = make("RoundChakramInMotion", x, y, frame);
        ServerObject& item = make("RoundChakram", x, y);
        c.inventory.push_back(item.id);
        item.holderId = c.id;
        c.chakramData.make().state = state;
        c.ownerId = thrower.id;
        c.speed = 8;
        return c;
    }
};

TEST_F(MissileFlightTest, OnlyTheSelfSteeringKindsHaveAFlightHook) {
    ServerObject& p = hero(100, 100);
    ServerObject& dart = make("Dart", 300, 300);
    ServerObject& bare = make("RoundChakramInMotion", 300, 300); // no chakram record
    EXPECT_FALSE(fly(dart, 10));
    EXPECT_FALSE(fly(bare, 10));
    for (const char* type : {"Pixie", "MagicMissile", "SpellProjectile", "HarpoonBolt", "DeathBall"}) {
        ServerObject& m = make(type, 500, 500);
        m.ownerId = p.id;
        EXPECT_TRUE(fly(m, 10)) << type;
    }
    EXPECT_TRUE(fly(chakram(p, 200, 100, 2), 10));
}

TEST_F(MissileFlightTest, AChakramReturnsToItsThrowerAndIsCaught) {
    ServerObject& thrower = hero(100, 100);
    ServerObject& c = chakram(thrower, 180, 140, 0);
    c.vx = 8; // flying away
    fly(c, 5);
    // Steered home at its speed, with the thrower as its target.
    const float dx = 100 - 180, dy = 100 - 140, d = std::sqrt(dx * dx + dy * dy);
    EXPECT_FLOAT_EQ(c.vx, dx * 8 / (d + 0.1f));
    EXPECT_FLOAT_EQ(c.vy, dy * 8 / (d + 0.1f));
    EXPECT_EQ(c.chakramData->target, thrower.id);
    EXPECT_FLOAT_EQ(c.chakramData->returnX, 100);
    EXPECT_FLOAT_EQ(c.chakramData->returnY, 140 - 40);
    // Through the missile pass it comes back and the thrower catches it.
    for (std::uint32_t frame = 6; frame < 30 && !c.deleted; ++frame)
        pass(frame);
    EXPECT_TRUE(c.deleted);
    EXPECT_NE(std::find(seams.sounds.begin(), seams.sounds.end(), soundChakramCatch), seams.sounds.end());
}

TEST_F(MissileFlightTest, AChakramIsLostAfter150FramesEvenInPlainView) {
    ServerObject& thrower = hero(100, 100);
    ServerObject& c = chakram(thrower, 300, 100, 0, 10);
    fly(c, 160); // 150 frames old: still coming home
    EXPECT_EQ(c.chakramData->state, 0);
    EXPECT_EQ(c.chakramData->target, thrower.id);
    fly(c, 161);
    EXPECT_EQ(c.chakramData->state, 1);
    EXPECT_EQ(c.chakramData->target, 0u);
    EXPECT_FALSE(c.deleted); // it falls at its next hit or bounce
}

TEST_F(MissileFlightTest, AChakramFollowsWhatBecameOfItsThrower) {
    struct Case {
        const char* what;
        std::uint8_t state;
        bool blocked, dead, gone;
        std::uint8_t wantState;
        bool wantTarget, steered;
    };
    const Case cases[] = {
        {"returning, clear line", 0, false, false, false, 0, true, true},
        {"returning behind a wall", 0, true, false, false, 0, false, true},
        {"flying out, clear line", 2, false, false, false, 2, false, false},
        {"flying out behind a wall", 2, true, false, false, 2, false, false},
        {"returning to a dead thrower", 0, false, true, false, 1, false, false},
        {"thrower destroyed", 2, false, false, true, 1, false, false},
    };
    for (const Case& k : cases) {
        ServerObject& thrower = hero(100, 100);
        ServerObject& c = chakram(thrower, 200, 100, k.state);
        c.chakramData->target = 77;
        c.vx = 0;
        c.vy = 5;
        seams.linesBlocked = k.blocked;
        if (k.dead)
            thrower.flags |= DEAD;
        if (k.gone)
            thrower.flags |= DESTROYED;
        fly(c, 20);
        seams.linesBlocked = false;
        EXPECT_EQ(c.chakramData->state, k.wantState) << k.what;
        const std::uint32_t target = k.wantTarget ? thrower.id : ((k.blocked || k.dead || k.gone) ? 0u : 77u);
        EXPECT_EQ(c.chakramData->target, target) << k.what;
        EXPECT_EQ(c.vx < 0, k.steered) << k.what;
        EXPECT_FALSE(c.deleted) << k.what;
    }
}

TEST_F(MissileFlightTest, AChakramWithoutItsItemIsRemoved) {
    ServerObject& thrower = hero(100, 100);
    ServerObject& c = chakram(thrower, 200, 100, 0);
    w().objectById(c.inventory.front())->flags |= DESTROYED;
    fly(c, 20);
    EXPECT_TRUE(c.deleted);
    ServerObject& empty = chakram(thrower, 200, 100, 0);
    empty.inventory.clear();
    fly(empty, 20);
    EXPECT_TRUE(empty.deleted);
}

TEST_F(MissileFlightTest, APixieHuntsAFoeAndThrustsAlongItsFacing) {
    ServerObject& owner = hero(100, 100);
    ServerObject& ghoul = make("Ghoul", 300, 100);
    ghoul.collides = 1;
    ServerObject& p = make("Pixie", 200, 100);
    p.ownerId = owner.id;
    p.team = owner.team;
    p.facing = 64; // facing +y; the ghoul lies at +x, so the turn is down
    p.speed = 5;
    fly(p, 20);
    EXPECT_EQ(p.homingTargetId, ghoul.id);
    EXPECT_EQ(p.facing, 32);
    EXPECT_EQ(p.timer, 20u);
    EXPECT_FLOAT_EQ(p.damping, 0.9f);
    const DirectionVector v = directionVector(32);
    EXPECT_FLOAT_EQ(p.pushX, v.x * 5);
    EXPECT_FLOAT_EQ(p.pushY, v.y * 5);
    // Within 7 frames of its search it keeps its target without looking again.
    ghoul.flags |= DEAD;
    fly(p, 27);
    EXPECT_EQ(p.homingTargetId, 0u); // a dead target is no target: home
    EXPECT_EQ(p.timer, 20u);
}

TEST_F(MissileFlightTest, APixieOfAPlayerHeldStillSwarmsAtHomeEvenNextToAFoe) {
    ServerObject& owner = hero(100, 100);
    owner.flags |= NO_UPDATE;
    ServerObject& ghoul = make("Ghoul", 210, 100);
    ghoul.collides = 1;
    ServerObject& p = make("Pixie", 200, 100);
    p.ownerId = owner.id;
    p.team = owner.team;
    p.homingTargetId = ghoul.id;
    p.facing = 64;
    fly(p, 20);
    EXPECT_EQ(p.homingTargetId, 0u);
    // Home lies at -x from facing +y: the cross product is positive, up 25.
    EXPECT_EQ(p.facing, 64 + 25);
}

TEST_F(MissileFlightTest, APixieTurnsOnceTowardEachMateOfItsOwnerNearby) {
    ServerObject& owner = hero(100, 400);
    ServerObject& other = hero(900, 900, 2);
    ServerObject& p = make("Pixie", 100, 100);
    p.ownerId = owner.id;
    p.flags &= ~ENABLED;               // goes home
    p.facing = 0;                      // facing +x
    for (float x : {150.0f, 320.0f}) { // within 200 and beyond
        ServerObject& mate = make("Pixie", x, x == 150.0f ? 50.0f : 100.0f);
        mate.ownerId = owner.id;
    }
    ServerObject& stranger = make("Pixie", 100, 60);
    stranger.ownerId = other.id;
    seams.linesBlocked = true; // home out of sight: no turn toward it
    fly(p, 20);
    // One mate at -y: one turn of 16 down.
    EXPECT_EQ(p.facing, 256 - 16);
}

TEST_F(MissileFlightTest, APixieLongOutOfSightIsPutBackAtItsOwner) {
    ServerObject& owner = hero(100, 100);
    ServerObject& p = make("Pixie", 600, 600);
    p.ownerId = owner.id;
    p.flags &= ~ENABLED;
    p.lastSeenFrame = 8;
    seams.blind = true;
    fly(p, 127); // bit 3 set, 119 frames unseen: not more than 4 seconds
    EXPECT_FLOAT_EQ(p.x, 600);
    fly(p, 135); // 127 frames unseen, but bit 3 is clear: no check
    EXPECT_FLOAT_EQ(p.x, 600);
    p.resendMask = 0;
    fly(p, 136); // bit 3 set, 128 frames unseen
    EXPECT_FLOAT_EQ(p.x, 100);
    EXPECT_FLOAT_EQ(p.y, 100);
    EXPECT_EQ(p.resendMask, -1);
    EXPECT_EQ(p.lastSeenFrame, 136u);
    // Seen, the clock starts again.
    seams.blind = false;
    fly(p, 200);
    EXPECT_EQ(p.lastSeenFrame, 200u);
}

TEST_F(MissileFlightTest, APixiePastItsEndFrameIsRemoved) {
    ServerObject& owner = hero(100, 100);
    ServerObject& p = make("Pixie", 200, 200);
    p.ownerId = owner.id;
    p.endFrame = 50;
    fly(p, 50);
    EXPECT_FALSE(p.deleted);
    fly(p, 51);
    EXPECT_TRUE(p.deleted);
}

TEST_F(MissileFlightTest, APixiePrefersAVillainThreeTimesAsFar) {
    w().flags |= world_flag::Quest; // radius 640
    ServerObject& owner = hero(100, 100);
    ServerObject& near = make("Ghoul", 300, 300);
    ServerObject& villain = make("Ghoul", 300 + 150, 300);
    villain.enchantments |= 1u << 10;
    ServerObject& p = make("Pixie", 300 - 100, 300);
    p.ownerId = owner.id;
    p.team = owner.team;
    Fight f = fight(20);
    EXPECT_EQ(f.pixieTarget(p), &villain); // 250 / 3 beats 100
    villain.enchantments = 0;
    EXPECT_EQ(f.pixieTarget(p), &near);
    w().flags &= ~world_flag::Quest; // radius 250: the villain at 250 is out of reach
    villain.enchantments |= 1u << 10;
    EXPECT_EQ(f.pixieTarget(p), &near);
}

TEST_F(MissileFlightTest, AMagicMissileBurstsWhenItsOwnerGoesOrItsTimeIsUp) {
    struct Case {
        bool ownerGone;
        std::uint32_t frame;
        bool burst;
    };
    const Case cases[] = {{false, 90, false}, {false, 91, true}, {true, 5, true}};
    for (const Case& c : cases) {
        ServerObject& owner = hero(100, 100);
        ServerObject& m = make("MagicMissile", 400, 400);
        m.ownerId = owner.id;
        if (c.ownerGone)
            owner.flags |= DESTROYED;
        fly(m, c.frame);
        EXPECT_EQ(m.deleted != 0, c.burst) << c.frame;
    }
}

TEST_F(MissileFlightTest, AMagicMissileHomesButNeverOnItsOwner) {
    ServerObject& owner = hero(100, 100);
    ServerObject& m = make("MagicMissile", 150, 100);
    m.ownerId = owner.id;
    m.team = owner.team;
    m.facing = 128; // facing its owner
    m.speed = 6;
    fly(m, 8); // a searching frame: only the owner is about
    EXPECT_EQ(m.homingTargetId, 0u);
    EXPECT_EQ(m.facing, 128);
    EXPECT_FLOAT_EQ(m.damping, 0.8f);
    ServerObject& ghoul = make("Ghoul", 150, 300);
    fly(m, 9); // not a searching frame
    EXPECT_EQ(m.homingTargetId, 0u);
    fly(m, 16);
    EXPECT_EQ(m.homingTargetId, ghoul.id);
    // The ghoul lies at +y of a missile facing -x: down 42.
    EXPECT_EQ(m.facing, 128 - 42);
}

TEST_F(MissileFlightTest, ASpellProjectileAtItsLifetimeRicochetsAndCastsOnlyAtAFoe) {
    ServerObject& owner = hero(100, 100);
    ServerObject& subject = make("Ghoul", 120, 100);
    ServerObject& m = make("SpellProjectile", 500, 400, 10);
    m.ownerId = owner.id;
    m.spellTargetId = subject.id;
    m.carriedSpell = 16; // any spell; no foe is near
    m.timer = 35;        // searched lately: it stays untargeted
    fly(m, 40);          // untargeted: 30 frames is its lifetime
    EXPECT_FALSE(m.deleted);
    fly(m, 41);
    EXPECT_TRUE(m.deleted);
    EXPECT_TRUE(m.flags & DESTROYED);
    const auto ricochets = sent(opRicochet);
    ASSERT_EQ(ricochets.size(), 1u);
    EXPECT_EQ(ricochets[0], (std::vector<std::uint8_t>{opRicochet, 0xF4, 0x01, 0x90, 0x01}));
    EXPECT_TRUE(seams.sounds.empty()); // nothing was cast, not even a failure
}

TEST_F(MissileFlightTest, AnUntargetedSpellProjectileFliesStraight) {
    ServerObject& owner = hero(1500, 1500); // beyond its search
    ServerObject& m = make("SpellProjectile", 200, 200, 10);
    m.ownerId = owner.id;
    m.speed = 10;
    m.vx = 3;
    m.vy = 4;
    m.timer = 12;
    fly(m, 15); // searched 3 frames ago: no search now
    EXPECT_EQ(m.timer, 12u);
    EXPECT_FLOAT_EQ(m.damping, 0.9f);
    EXPECT_FLOAT_EQ(m.pushX, 3 * 10 / 5.1f);
    EXPECT_FLOAT_EQ(m.pushY, 4 * 10 / 5.1f);
    fly(m, 20); // more than 7 frames: it searches and finds nothing
    EXPECT_EQ(m.timer, 20u);
    EXPECT_EQ(m.homingTargetId, 0u);
}

class HarpoonTest : public MissileFlightTest {
protected:
    ServerObject* warrior = nullptr;
    ServerObject* foe = nullptr;
    ServerObject* bolt = nullptr;
    // A warrior at (100, 100) whose harpoon holds a ghoul at `foeX`.
    void hook(float foeX, std::uint32_t hookFrame = 100) {
        warrior = &hero(100, 100);
        foe = &make("Ghoul", foeX, 100);
        bolt = &make("HarpoonBolt", foeX, 100);
        bolt->ownerId = warrior->id;
        bolt->flags |= NO_COLLIDE;
        PlayerData& pd = *warrior->playerData;
        pd.harpoonBolt = bolt->id;
        pd.harpoonTarget = foe->id;
        pd.harpoonCheckX = foe->x;
        pd.harpoonCheckY = foe->y;
        pd.harpoonCheckFrame = hookFrame;
        pd.harpoonStartFrame = 90;
    }
};

TEST_F(HarpoonTest, AHookedFoeBreaksTheLineBeyondTheMaximumAndIsReeledInBelowTheMinimum) {
    struct Case {
        float foeX;
        std::vector<bool> releases;
    };
    // Outline distances: the harpoon is a point, the warrior's circle is 10.
    const Case cases[] = {
        {100 + 10 + 150, {}},     // in between: it rides on the foe
        {100 + 10 + 201, {true}}, // beyond 200: broken, with its sound
        {100 + 10 + 19, {false}}, // within 20: reeled in, quietly
    };
    for (const Case& c : cases) {
        seams.releases.clear();
        hook(c.foeX);
        foe->x += 3; // it moved since the hook
        fly(*bolt, 110);
        EXPECT_EQ(seams.releases, c.releases) << c.foeX;
        if (c.releases.empty()) {
            EXPECT_FLOAT_EQ(bolt->x, foe->x);
            EXPECT_FLOAT_EQ(bolt->newX, foe->x);
            EXPECT_FLOAT_EQ(bolt->frameStartX, foe->x);
            EXPECT_FLOAT_EQ(bolt->vx, 0);
        }
    }
}

TEST_F(HarpoonTest, AFoeThatStandsStillForAStuckCheckBreaksTheHarpoon) {
    hook(260, 100);
    fly(*bolt, 130); // 30 frames: no check yet
    EXPECT_TRUE(seams.releases.empty());
    foe->x += 0.5f; // less than a unit
    fly(*bolt, 131);
    EXPECT_EQ(seams.releases, std::vector<bool>{true});
    EXPECT_EQ(warrior->playerData->harpoonCheckFrame, 131u);

    seams.releases.clear();
    hook(260, 100);
    foe->x += 2;
    fly(*bolt, 131);
    EXPECT_TRUE(seams.releases.empty());
    EXPECT_FLOAT_EQ(warrior->playerData->harpoonCheckX, 262);
}

TEST_F(HarpoonTest, TheLineBreaksWhenCutOffDeadOrHeldTooLong) {
    struct Case {
        const char* what;
        bool blocked, dead;
        std::uint32_t frame;
    };
    const Case cases[] = {
        {"a wall between", true, false, 110},
        {"a dead catch", false, true, 110},
        {"held past its existence", false, false, 691},
    };
    for (const Case& c : cases) {
        seams.releases.clear();
        hook(260, c.frame - 5);
        seams.linesBlocked = c.blocked;
        if (c.dead)
            foe->flags |= DEAD;
        fly(*bolt, c.frame);
        seams.linesBlocked = false;
        EXPECT_EQ(seams.releases, std::vector<bool>{true}) << c.what;
    }
}

TEST_F(HarpoonTest, AFlyingHarpoonHomesOnTheFoeNearestThePointerInFront) {
    ServerObject& w1 = hero(100, 100);
    w1.playerData->cursorX = 250;
    w1.playerData->cursorY = 100;
    ServerObject& behind = make("Ghoul", 60, 100);
    ServerObject& ahead = make("Ghoul", 240, 130);
    ServerObject& h = make("HarpoonBolt", 120, 100);
    h.ownerId = w1.id;
    h.facing = 0;
    h.speed = 20;
    Fight f = fight(50);
    EXPECT_EQ(f.harpoonTarget(h, &w1, 250, 100, 200), &ahead);
    EXPECT_EQ(f.harpoonTarget(h, &w1, 60, 100, 30), &behind);
    fly(h, 50);
    EXPECT_EQ(h.homingTargetId, ahead.id);
    const float dx = 240 - 120, dy = 30, d = std::sqrt(dx * dx + dy * dy);
    EXPECT_FLOAT_EQ(h.vx, dx / d * 20);
    EXPECT_FLOAT_EQ(h.vy, dy / d * 20);
    // Beyond its flight distance it breaks.
    h.x = 100 + 10 + 301;
    h.homingTargetId = 0;
    ahead.flags |= DEAD;
    fly(h, 51);
    EXPECT_EQ(seams.releases, std::vector<bool>{true});
}

TEST_F(HarpoonTest, TheLineIsAnnouncedOncePerLaunch) {
    hook(260);
    warrior->playerData->harpoonStartFrame = 0;
    fly(*bolt, 101);
    fly(*bolt, 102);
    const auto lines = sent(opDurationSpell);
    ASSERT_EQ(lines.size(), 1u);
    std::vector<std::uint8_t> want{opDurationSpell, 7, 0};
    for (std::uint32_t id : {warrior->id, bolt->id}) {
        want.push_back(static_cast<std::uint8_t>(id));
        want.push_back(static_cast<std::uint8_t>(id >> 8));
    }
    EXPECT_EQ(lines[0], want);
    EXPECT_EQ(warrior->playerData->harpoonStartFrame, 101u);
}

TEST_F(MissileFlightTest, TwoDeathBallsInSightCancelWithOneBoltAndStillHurtThatFrame) {
    ServerObject& a = make("DeathBall", 200, 200, 0);
    ServerObject& b = make("DeathBall", 260, 200, 0);
    ServerObject& victim = make("Ghoul", 200, 230); // within reach, not touched
    victim.takesDamage = 1;
    const std::uint16_t before = victim.health;
    pass(21); // not a multiple of 10; both older than 10 frames
    EXPECT_TRUE(a.deleted);
    EXPECT_TRUE(b.deleted);
    EXPECT_EQ(sent(opGreenBolt).size(), 1u);
    EXPECT_LT(victim.health, before);
}

TEST_F(MissileFlightTest, DeathBallsIgnoreEachOtherOnTenthFramesAndBeyondRange) {
    ServerObject& a = make("DeathBall", 200, 200, 0);
    ServerObject& b = make("DeathBall", 260, 200, 0);
    ServerObject& far = make("DeathBall", 800, 800, 0);
    pass(20);
    EXPECT_FALSE(a.deleted);
    EXPECT_FALSE(b.deleted);
    b.x = 350; // 150 apart: out of range
    pass(21);
    EXPECT_FALSE(a.deleted);
    EXPECT_FALSE(far.deleted);
    pass(121);
    EXPECT_TRUE(far.deleted); // older than 120 frames
}

} // namespace
} // namespace qor::server
