#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/collisions/missile_hits.h"
#include "server/combat/walls.h"
#include "server/world/fight.h"

#include "qor/tables/game_data.h"
#include "qor/tables/modifier_db.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_flag;
using namespace object_class;

constexpr std::uint32_t shield = 1u << 27;
constexpr std::uint32_t magic = 1u << 1;
constexpr std::uint32_t counterspell = 1u << 0;

qor::things::ThingDb collisionThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Arrow", "MISSILE", {"EXTENT = CENTER", "COLLIDE = ArrowCollide"});
    b.addTypeOfClass("ArcherBolt", "MISSILE", {"EXTENT = CENTER", "COLLIDE = ArrowCollide"});
    b.addTypeOfClass("OgreArrow", "MISSILE", {"EXTENT = CENTER", "COLLIDE = MonsterArrowCollide 4 9"});
    b.addTypeOfClass("ImpShot", "MISSILE", {"EXTENT = CENTER", "COLLIDE = ProjectileCollide 50"});
    b.addTypeOfClass("Spit", "MISSILE", {"EXTENT = CENTER", "COLLIDE = SpiderSpitCollide"});
    b.addTypeOfClass("DeathBall", "MISSILE", {"EXTENT = CIRCLE 8", "COLLIDE = DeathBallCollide"});
    b.addTypeOfClass("Star", "MISSILE", {"EXTENT = CENTER", "COLLIDE = YellowStarShotCollide 6"});
    b.addTypeOfClass("RoundChakramInMotion", "MISSILE",
                     {"EXTENT = CIRCLE 5", "COLLIDE = ChakramInMotionCollide", "UPDATE = ChakramInMotionUpdate"});
    b.addTypeOfClass("RoundChakram", "WEAPON", {"SUBCLASS = CHAKRAM"});
    b.addTypeOfClass("HarpoonBolt", "MISSILE", {"EXTENT = CENTER", "COLLIDE = HarpoonCollide"});
    b.addTypeOfClass("MagicMissile", "MISSILE",
                     {"SUBCLASS = MAGIC", "EXTENT = CENTER", "COLLIDE = BoomCollide", "UPDATE = MagicMissileUpdate"});
    b.addTypeOfClass("Pixie", "MISSILE",
                     {"SUBCLASS = MAGIC", "EXTENT = CENTER", "COLLIDE = PixieCollide 7", "UPDATE = PixieUpdate"});
    b.addTypeOfClass("Fireball", "MISSILE", {"EXTENT = CENTER", "COLLIDE = SparkExplosionCollide 30"});
    b.addTypeOfClass("SpellProjectile", "MISSILE",
                     {"SUBCLASS = MAGIC", "EXTENT = CENTER", "COLLIDE = SpellProjectileCollide"});
    b.addTypeOfClass("Mystery", "MISSILE", {"EXTENT = CENTER", "COLLIDE = SignCollide"});
    b.addTypeOfClass("Orb", "MISSILE", {"EXTENT = CIRCLE 4", "COLLIDE = ProjectileCollide 1"});
    b.addTypeOfClass("Disc", "MISSILE", {"EXTENT = BOX 10 20", "COLLIDE = ProjectileCollide 1"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"HEALTH = 100", "EXTENT = CIRCLE 5", "COLLIDE = MonsterCollide"});
    b.addTypeOfClass("Weakling", "MONSTER", {"HEALTH = 5", "EXTENT = CIRCLE 5", "COLLIDE = MonsterCollide"});
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 150", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Peg", "OBSTACLE", {"EXTENT = CIRCLE 1", "COLLIDE = DamageCollide"});
    b.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40", "COLLIDE = DoorCollide"});
    b.addTypeOfClass("Longsword", "WEAPON", {"SUBCLASS = SWORD"});
    for (const char* mark : {"ScorchMarkFloorSmallA", "ScorchMarkFloorMediumA", "ScorchMarkFloorLargeB"})
        b.addType(mark);
    return b.parsed();
}

qor::things::ModifierDb weaponTable() {
    return qor::things::ModifierDb(
        "WEAPON_DEFINITIONS\n"
        "Arrow\nDAMAGE_MIN = 10;\nEND\n"
        "ArcherBolt\nDAMAGE_MIN = 10;\nEND\n"
        "RoundChakramInMotion\nDAMAGE_MIN = 8;\nEND\n"
        "END\n");
}

class Recorder : public SeamOverrides {
public:
    std::vector<std::uint32_t> sounds;
    std::vector<std::uint32_t> casts; // spell, caster, target
    std::vector<std::uint32_t> endedAbilities;
    void playSound(World&, const ServerObject&, std::uint32_t sound) override { sounds.push_back(sound); }
    void castFromMissile(Fight&, ServerObject& missile, ServerObject& caster, ServerObject& target) override {
        casts = {static_cast<std::uint32_t>(missile.carriedSpell), caster.id, target.id};
    }
    void endAbility(World&, ServerObject&, std::uint32_t ability) override { endedAbilities.push_back(ability); }
    bool heard(std::uint32_t sound) const { return std::find(sounds.begin(), sounds.end(), sound) != sounds.end(); }
};

class MissileCollisionTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = collisionThings();
    qor::things::ModifierDb weapons = weaponTable();
    qor::things::GameData rules{
        "ImpShotDamage = 3;\nHarpoonDamage = 2;\nMagicMissileDamage = 12;\n"
        "MagicMissileSplashDamage = 6;\nMagicMissileRange = 40;\n"
        "MagicMissilePushRange = 30;\nMagicMissileForce = 2;\n"
        "DeathBallCollideDamage = 9;\n"};
    Recorder seams;
    Simulation sim{things, testOptions(1, &seams)};
    MissileCollisionTest() {
        sim.world->seams = &seams;
        sim.world->gameData = &rules;
    }
    World& w() { return *sim.world; }
    ServerObject& make(std::string_view type, float x = 100, float y = 100) {
        ServerObject* o = w().spawnObject(things, type, 100, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    ServerObject& hero(float x = 100, float y = 100, std::uint8_t slot = 0) {
        ServerObject& p = make("Hero", x, y);
        p.playerData.make().slot = slot;
        p.team = static_cast<std::uint8_t>(slot + 1);
        ++w().playerListRevision;
        return p;
    }
    ServerObject& missile(std::string_view type, ServerObject* owner, float x = 100, float y = 100) {
        ServerObject& m = make(type, x, y);
        if (owner)
            m.ownerId = owner->id;
        return m;
    }
    Fight fight(std::uint32_t frame = 200) {
        w().updateGrid();
        w().frame = frame;
        Fight f = sim.fight(frame);
        f.modifiers = &weapons;
        return f;
    }
    void hit(ServerObject& m, ServerObject* target, float n1 = 0, float n2 = 0) {
        Fight f = fight();
        f.missileCollide(m, target, n1, n2);
    }
};

TEST_F(MissileCollisionTest, ArrowsStopOrFlyOnByWhatTheyDid) {
    struct Case {
        const char* arrow;
        const char* target;
        bool removed;
        int health;
    };
    const Case cases[] = {
        {"Arrow", "Ghoul", true, 90},         // a hit that is taken stops it
        {"Arrow", "Weakling", true, 0},       // so does a kill
        {"ArcherBolt", "Weakling", false, 0}, // a bolt passes through what it kills
        {"ArcherBolt", "Ghoul", true, 90},
    };
    for (const Case& c : cases) {
        ServerObject& target = make(c.target, 300, 300);
        ServerObject& m = missile(c.arrow, nullptr, 300, 300);
        hit(m, &target);
        EXPECT_EQ(m.deleted != 0, c.removed) << c.arrow << " " << c.target;
        EXPECT_EQ(target.health, c.health) << c.arrow << " " << c.target;
    }
}

TEST_F(MissileCollisionTest, ArrowsLeaveTheirOwnerQuestMatesAndTheDeadAlone) {
    ServerObject& shooter = hero(100, 100, 0);
    ServerObject& mate = hero(200, 100, 0);
    ServerObject& m = missile("Arrow", &shooter);
    hit(m, &shooter);
    EXPECT_FALSE(m.deleted);
    w().flags |= world_flag::Quest;
    hit(m, &mate);
    EXPECT_FALSE(m.deleted);
    EXPECT_EQ(mate.health, 150);
    ServerObject& dead = make("Ghoul", 300, 100);
    dead.flags |= DEAD;
    hit(m, &dead);
    EXPECT_FALSE(m.deleted);
    EXPECT_EQ(dead.health, 100);
    // Without a weapon table nothing happens at all.
    ServerObject& ghoul = make("Ghoul", 400, 100);
    Fight bare = fight();
    bare.modifiers = nullptr;
    bare.missileCollide(m, &ghoul, 0, 0);
    EXPECT_EQ(ghoul.health, 100);
    EXPECT_FALSE(m.deleted);
}

TEST_F(MissileCollisionTest, ShotsTakeTheirDamageFromTheRightPlace) {
    struct Case {
        const char* type;
        std::uint32_t flags;
        int health;
    };
    const Case cases[] = {
        {"OgreArrow", world_flag::Solo, 96}, // the first parameter in a solo game
        {"OgreArrow", 0, 91},                // the second in a network game
        {"ImpShot", 0, 97},                  // "ImpShotDamage", whatever its parameter
    };
    for (const Case& c : cases) {
        w().flags = c.flags;
        ServerObject& target = make("Ghoul", 300, 300);
        ServerObject& m = missile(c.type, nullptr, 300, 300);
        hit(m, &target);
        EXPECT_EQ(target.health, c.health) << c.type;
        EXPECT_TRUE(m.deleted) << c.type;
    }
}

TEST_F(MissileCollisionTest, UnknownHandlersRemoveTheMissile) {
    ServerObject& m = missile("Mystery", nullptr);
    hit(m, nullptr);
    EXPECT_TRUE(m.deleted);
}

TEST_F(MissileCollisionTest, ADeathBallBouncesAndIsNeverRemovedByATouch) {
    ServerObject& ball = missile("DeathBall", nullptr, 200, 100);
    ball.vx = 10;
    ball.prevX = 190;
    ServerObject& ghoul = make("Ghoul", 210, 100);
    hit(ball, &ghoul);
    EXPECT_EQ(ghoul.health, 91);
    // A door whose leaf runs along y bounces it straight back.
    ServerObject& door = make("Door", 210, 90);
    door.doorCurrentSwing = 20;
    hit(ball, &door);
    EXPECT_FLOAT_EQ(ball.newX, 190);
    EXPECT_LT(ball.vx, 0);
    EXPECT_TRUE(seams.heard(283));
    ball.vx = 10;
    ball.vy = 0;
    hit(ball, nullptr, -0.7071f, -0.7071f);
    EXPECT_FLOAT_EQ(ball.vx, 0);
    EXPECT_FLOAT_EQ(ball.vy, -10);
    hit(ball, nullptr); // no normal: nothing
    EXPECT_FALSE(ball.deleted);
}

TEST_F(MissileCollisionTest, SpitThatDoesNoHarmSlowsNothing) {
    ServerObject& peg = make("Peg", 300, 300);
    ServerObject& m = missile("Spit", nullptr, 300, 300);
    const std::size_t messages = w().clientMessages.size();
    hit(m, &peg);
    EXPECT_TRUE(m.deleted);
    EXPECT_EQ(peg.enchantments, 0u);
    EXPECT_EQ(w().clientMessages.size(), messages);
}

TEST_F(MissileCollisionTest, ReflectingShotsPassTheirTeam) {
    ServerObject& friendGhoul = make("Ghoul", 300, 300);
    ServerObject& foe = make("Ghoul", 400, 300);
    friendGhoul.team = 3;
    ServerObject& m = missile("Star", nullptr, 300, 300);
    m.team = 3;
    hit(m, &friendGhoul);
    EXPECT_EQ(friendGhoul.health, 100);
    EXPECT_FALSE(m.deleted);
    hit(m, &foe);
    EXPECT_EQ(foe.health, 94);
    EXPECT_TRUE(m.deleted);
}

TEST_F(MissileCollisionTest, AChakramWithFourBouncesHitsFourFoesThenTurnsHome) {
    ServerObject& thrower = hero(100, 500);
    std::vector<ServerObject*> foes;
    // Each next foe nearer than the last one hit.
    for (float x : {300.0f, 360.0f, 410.0f, 450.0f, 480.0f, 500.0f})
        foes.push_back(&make("Ghoul", x, 500));
    ServerObject& item = make("RoundChakram", 0, 0);
    ServerObject& c = missile("RoundChakramInMotion", &thrower, 300, 500);
    c.speed = 20;
    c.inventory.push_back(item.id);
    item.holderId = c.id;
    ChakramData& data = c.chakramData.make();
    data.bounces = 4;
    data.state = 2;
    for (int i = 0; i < 4; ++i) {
        ServerObject& foe = *foes[static_cast<std::size_t>(i)];
        c.x = c.prevX = foe.x;
        c.y = c.prevY = foe.y;
        hit(c, &foe);
        EXPECT_LT(foe.health, 100) << i;
        EXPECT_EQ(data.lastHit, foe.id) << i;
        if (i < 3) {
            EXPECT_EQ(data.state, 2) << i;
            EXPECT_EQ(data.target, foes[static_cast<std::size_t>(i) + 1]->id) << i;
            EXPECT_GT(c.vx, 0) << i;
        }
    }
    EXPECT_EQ(data.bounces, 0);
    EXPECT_EQ(data.state, 0);
    EXPECT_EQ(data.target, thrower.id);
    // The thrower catches it.
    hit(c, &thrower);
    EXPECT_TRUE(c.deleted);
    EXPECT_EQ(item.holderId, thrower.id);
    EXPECT_TRUE(seams.heard(892));
}

TEST_F(MissileCollisionTest, AChakramWhoseThrowerDiedDropsItsWeapon) {
    ServerObject& thrower = hero(100, 500);
    thrower.flags |= DEAD;
    ServerObject& foe = make("Ghoul", 300, 500);
    ServerObject& item = make("RoundChakram", 0, 0);
    ServerObject& c = missile("RoundChakramInMotion", &thrower, 300, 500);
    c.inventory.push_back(item.id);
    item.holderId = c.id;
    c.chakramData.make().bounces = 4;
    hit(c, &foe);
    EXPECT_TRUE(c.deleted);
    EXPECT_EQ(foe.health, 100);
    EXPECT_EQ(item.holderId, 0u);
    EXPECT_FLOAT_EQ(item.x, 300);
    // A chakram without its record, or without its weapon, is only removed.
    ServerObject& bare = missile("RoundChakramInMotion", &thrower);
    hit(bare, &foe);
    EXPECT_TRUE(bare.deleted);
}

TEST_F(MissileCollisionTest, AHarpoonHooksAFoeAndEndsOnAWall) {
    ServerObject& warrior = hero(100, 100);
    ServerObject& ghoul = make("Ghoul", 200, 100);
    ServerObject& bolt = missile("HarpoonBolt", &warrior, 200, 100);
    warrior.playerData->harpoonBolt = bolt.id;
    hit(bolt, &ghoul);
    EXPECT_EQ(ghoul.health, 98);
    EXPECT_EQ(warrior.playerData->harpoonTarget, ghoul.id);
    EXPECT_TRUE(bolt.flags & NO_COLLIDE);
    EXPECT_FALSE(bolt.deleted);
    EXPECT_TRUE(seams.heard(999));

    ServerObject& second = missile("HarpoonBolt", &warrior, 300, 100);
    warrior.playerData->harpoonBolt = second.id;
    hit(second, nullptr, -0.7071f, -0.7071f);
    EXPECT_TRUE(second.deleted);
    EXPECT_EQ(warrior.playerData->harpoonTarget, 0u);
    EXPECT_EQ(warrior.playerData->harpoonBolt, 0u);
    EXPECT_EQ(seams.endedAbilities, (std::vector<std::uint32_t>{3}));
    // Without a player to pull it the harpoon just goes.
    ServerObject& stray = missile("HarpoonBolt", &ghoul);
    hit(stray, &warrior);
    EXPECT_TRUE(stray.deleted);
    EXPECT_EQ(warrior.health, 150);
}

TEST_F(MissileCollisionTest, AMagicMissileReflectedByAShieldFliesAtItsCaster) {
    ServerObject& caster = make("Ghoul", 100, 100);
    ServerObject& target = hero(150, 100);
    target.facing = 128; // facing the caster
    target.enchantments |= shield;
    ServerObject& m = missile("MagicMissile", &caster, 140, 100);
    m.homingTargetId = target.id;
    m.createdFrame = 50;
    hit(m, &target);
    EXPECT_EQ(m.homingTargetId, caster.id);
    EXPECT_EQ(m.ownerId, target.id);
    EXPECT_EQ(m.createdFrame, 200u); // its lifetime starts again
    EXPECT_FALSE(m.deleted);
    EXPECT_EQ(target.health, 150);
    EXPECT_TRUE(seams.heard(64));
    EXPECT_TRUE(seams.heard(122));
}

TEST_F(MissileCollisionTest, APixieAfterSomeoneElseIsNotTurnedAndDoesNoHarm) {
    ServerObject& caster = make("Ghoul", 100, 100);
    ServerObject& other = hero(300, 300, 1);
    ServerObject& target = hero(150, 100, 0);
    target.facing = 128;
    target.enchantments |= shield;
    ServerObject& pixie = missile("Pixie", &caster, 140, 100);
    pixie.homingTargetId = other.id;
    hit(pixie, &target);
    EXPECT_EQ(pixie.ownerId, caster.id);
    EXPECT_EQ(pixie.homingTargetId, other.id);
    EXPECT_EQ(target.health, 150);
    EXPECT_FALSE(pixie.deleted);
    // Behind the shield it strikes.
    target.facing = 0;
    hit(pixie, &target);
    EXPECT_EQ(target.health, 143);
    EXPECT_TRUE(pixie.deleted);
}

TEST_F(MissileCollisionTest, SwapsAreNeverTurnedAndCounterspelledOnesBurst) {
    ServerObject& caster = hero(100, 100, 0);
    ServerObject& reflector = hero(150, 100, 1);
    ServerObject& swap = missile("SpellProjectile", &caster, 140, 100);
    swap.carriedSpell = 115;
    swap.homingTargetId = reflector.id;
    w().reflectMissile(swap, reflector, 200);
    EXPECT_EQ(swap.ownerId, caster.id);
    EXPECT_FALSE(swap.deleted);
    swap.subclasses |= counterspell;
    const std::size_t messages = w().clientMessages.size();
    w().reflectMissile(swap, reflector, 200);
    EXPECT_TRUE(swap.flags & DESTROYED);
    EXPECT_TRUE(swap.deleted);
    ASSERT_EQ(w().clientMessages.size(), messages + 1);
    EXPECT_EQ(w().clientMessages.back().bytes.front(), 0x87);
    // Plain missiles are not reflected at all.
    ServerObject& arrow = missile("Arrow", &caster);
    arrow.homingTargetId = reflector.id;
    w().reflectMissile(arrow, reflector, 200);
    EXPECT_EQ(arrow.ownerId, caster.id);
}

TEST_F(MissileCollisionTest, ASpellProjectileCastsOnlyOnItsTargetWhileTheSubjectLives) {
    ServerObject& caster = hero(100, 100, 0);
    ServerObject& bystander = make("Ghoul", 200, 100);
    ServerObject& target = make("Ghoul", 300, 100);
    ServerObject& subject = make("Ghoul", 400, 100);
    ServerObject& p = missile("SpellProjectile", &caster, 195, 100);
    p.carriedSpell = 27;
    p.homingTargetId = target.id;
    p.spellTargetId = subject.id;
    p.vx = 10;
    hit(p, &bystander);
    EXPECT_FALSE(p.deleted);
    EXPECT_TRUE(seams.casts.empty());
    EXPECT_LT(p.vx, 0); // deflected off the bystander
    hit(p, &target);
    EXPECT_EQ(seams.casts, (std::vector<std::uint32_t>{27, caster.id, target.id}));
    EXPECT_TRUE(p.deleted);
    EXPECT_TRUE(p.flags & DESTROYED);

    seams.casts.clear();
    ServerObject& q = missile("SpellProjectile", &caster, 300, 100);
    q.carriedSpell = 27;
    q.homingTargetId = target.id;
    q.spellTargetId = 0xFFFFF; // its subject is gone
    hit(q, &target);
    EXPECT_TRUE(seams.casts.empty());
    EXPECT_TRUE(q.deleted);
}

TEST_F(MissileCollisionTest, AFireballBurstsBySoloAndNetworkRadii) {
    struct Case {
        std::uint32_t flags;
        float nearX, farX;
        int nearHealth, farHealth;
    };
    // Damage 30: 15 to the one struck; 15 about the burst, over 10 units in a
    // solo game weakening from the centre, at full strength within 15 in a
    // network game.
    const Case cases[] = {
        {world_flag::Solo, 505, 512, 93, 100},
        {0, 505, 512, 85, 85},
    };
    for (const Case& c : cases) {
        w().flags = c.flags;
        ServerObject& struck = make("Ghoul", 500, 500);
        ServerObject& nearOne = make("Ghoul", c.nearX, 500);
        ServerObject& farOne = make("Ghoul", c.farX, 500);
        ServerObject& fireball = missile("Fireball", nullptr, 500, 500);
        const std::size_t messages = w().clientMessages.size();
        hit(fireball, &struck);
        EXPECT_EQ(struck.health, 85) << c.flags; // the area damage skips it
        EXPECT_EQ(nearOne.health, c.nearHealth) << c.flags;
        EXPECT_EQ(farOne.health, c.farHealth) << c.flags;
        EXPECT_TRUE(fireball.deleted);
        ASSERT_EQ(w().clientMessages.size(), messages + 1);
        EXPECT_EQ(w().clientMessages.back().bytes, (std::vector<std::uint8_t>{0x93, 0xF4, 0x01, 0xF4, 0x01, 30}));
        for (ServerObject* o : {&struck, &nearOne, &farOne})
            o->flags |= DESTROYED; // out of the next case's way
    }
}

TEST_F(MissileCollisionTest, PlayersBurstsDoNotHarmEachOtherInQuests) {
    w().flags = world_flag::Quest;
    ServerObject& shooter = hero(100, 100, 0);
    ServerObject& mate = hero(500, 500, 0);
    ServerObject& fireball = missile("Fireball", &shooter, 500, 500);
    hit(fireball, &mate);
    EXPECT_EQ(mate.health, 150);
    EXPECT_FALSE(fireball.deleted);
    ServerObject& m = missile("MagicMissile", &shooter, 500, 500);
    hit(m, &mate);
    EXPECT_EQ(mate.health, 150);
    EXPECT_FALSE(m.deleted);
}

TEST_F(MissileCollisionTest, AMagicMissileBouncesAtHalfSpeedUntilAWallWithoutANormal) {
    ServerObject& m = missile("MagicMissile", nullptr, 500, 500);
    m.vx = 20;
    hit(m, nullptr, -0.7071f, -0.7071f);
    EXPECT_FALSE(m.deleted);
    EXPECT_FLOAT_EQ(m.vx, 0);
    EXPECT_FLOAT_EQ(m.vy, -10);
    hit(m, nullptr, 0.7071f, -0.7071f);
    EXPECT_FLOAT_EQ(m.vx, -5);
    EXPECT_FLOAT_EQ(m.vy, 0);
    ServerObject& ghoul = make("Ghoul", 520, 500);
    hit(m, nullptr);
    EXPECT_TRUE(m.deleted);
    EXPECT_EQ(ghoul.health, 97); // the splash of 6 weakens from 5 to 40 units
    EXPECT_TRUE(seams.heard(84));
}

TEST_F(MissileCollisionTest, WallNormalsFollowTheShapeTheSideAndTheQuarter) {
    w().wallMaterialFlags = {0};
    for (std::uint8_t shape : {0, 1, 2, 11}) {
        WallCell& c = *w().makeWallCell(4 + 2 * shape, 6).first;
        c.facing = shape;
    }
    // The cell of shape s has its corner at (92 + 46 s, 138).
    struct Case {
        std::uint8_t shape;
        float fromX, fromY; // within the cell
        float hitX, hitY;   // within the cell
        bool found;
        float n1, n2;
    };
    const float k = 0.7071f;
    const Case cases[] = {
        {0, 0, 11, 5, 5, true, -k, -k},   // left
        {0, 22, 11, 5, 5, true, k, k},    // right
        {1, 11, 0, 5, 5, true, k, -k},    // top
        {1, 11, 22, 5, 5, true, -k, k},   // bottom
        {2, 0, 11, 5, 5, true, -k, k},    // left, top-left quarter
        {2, 0, 11, 5, 18, true, -k, -k},  // left, bottom-left quarter
        {2, 11, 22, 18, 18, true, -k, k}, // bottom, bottom-right quarter
        {2, 11, 22, 18, 5, true, k, k},   // bottom, top-right quarter
        {11, 0, 11, 5, 5, false, 0, 0},   // no normal for the shape
    };
    for (const Case& c : cases) {
        const float ox = 92.0f + 46.0f * static_cast<float>(c.shape), oy = 138;
        const std::int32_t cx = 4 + 2 * c.shape;
        float n1 = 9, n2 = 9;
        const bool found = w().wallBounceNormal(ox + c.hitX, oy + c.hitY, cx, 6, ox + c.fromX, oy + c.fromY, n1, n2);
        EXPECT_EQ(found, c.found) << int(c.shape) << " " << c.fromX << "," << c.fromY;
        EXPECT_FLOAT_EQ(n1, c.n1) << int(c.shape) << " " << c.fromX << "," << c.fromY;
        EXPECT_FLOAT_EQ(n2, c.n2) << int(c.shape) << " " << c.fromX << "," << c.fromY;
    }
    float n1 = 0, n2 = 0;
    EXPECT_FALSE(w().wallBounceNormal(10, 10, 0, 0, 5, 5, n1, n2)); // no wall there
}

TEST_F(MissileCollisionTest, TheShooterIsThePlayerUpTheOwnerChain) {
    ServerObject& player = hero(100, 100);
    ServerObject& pet = make("Ghoul", 120, 100);
    pet.ownerId = player.id;
    ServerObject& m = missile("Arrow", &pet);
    Fight f = fight();
    EXPECT_EQ(f.missileShooter(m), &player);
    pet.ownerId = 0;
    EXPECT_EQ(f.missileShooter(m), &pet); // the chain's top
    pet.ownerId = 0xFFFFF;
    EXPECT_EQ(f.missileShooter(m), nullptr); // a link to nothing
    m.ownerId = 0;
    EXPECT_EQ(f.missileShooter(m), nullptr);
}

TEST_F(MissileCollisionTest, ACustomHitRadiusWidensTheSearchAndKeepsABoxsProportions) {
    ServerObject& disc = missile("Disc", nullptr);
    EXPECT_FLOAT_EQ(hitRadiusLimits(disc).greatest, 40);
    setHitRadius(w(), disc, 20);
    EXPECT_EQ(disc.shapeKind, 3);
    EXPECT_FLOAT_EQ(disc.shapeWidth, 20);
    EXPECT_FLOAT_EQ(disc.shapeHeight, 40);
    EXPECT_FLOAT_EQ(hitRadiusLimits(disc).greatest, 40); // from the saved shape
    setHitRadius(w(), disc, 5);
    EXPECT_FLOAT_EQ(disc.shapeWidth, 5);
    restoreHitRadius(w(), disc);
    EXPECT_FLOAT_EQ(disc.shapeWidth, 10);
    EXPECT_FLOAT_EQ(disc.shapeHeight, 20);
    EXPECT_FALSE(disc.altShape); // nothing left to keep

    ServerObject& orb = missile("Orb", nullptr, 100, 100);
    EXPECT_FLOAT_EQ(hitRadiusLimits(orb).greatest, 16);
    ServerObject& point = missile("Arrow", nullptr);
    EXPECT_FLOAT_EQ(hitRadiusLimits(point).greatest, 32);
    ServerObject& ghoul = make("Ghoul", 130, 100);
    Fight f = fight();
    EXPECT_EQ(f.missileHitAt(orb, 100, 100, 120, 100), nullptr);
    setHitRadius(w(), orb, 6);
    EXPECT_EQ(f.missileHitAt(orb, 100, 100, 120, 100), &ghoul);
    EXPECT_EQ(f.missileHitAt(orb, 100, 100, 110, 100), nullptr);
}

TEST_F(MissileCollisionTest, TheLastObjectMetAtAPointIsTheContactAndAShutDoorHidesWhatLiesBeyond) {
    // The cell's objects are met in the order they were made here.
    // The leaf runs from (200, 90) to (200, 122), across the path.
    ServerObject& door = make("Door", 200, 90);
    door.doorCurrentSwing = 20;
    ServerObject& near = make("Ghoul", 195, 100);
    ServerObject& beyond = make("Ghoul", 205, 100);
    ServerObject& first = make("Ghoul", 120, 100);
    ServerObject& last = make("Ghoul", 124, 100);
    ServerObject& arrow = missile("Arrow", nullptr, 110, 100);
    EXPECT_EQ(fight().missileHitAt(arrow, 116, 100, 122, 100), &last) << "both hold the point";
    EXPECT_EQ(fight().missileHitAt(arrow, 110, 100, 117, 100), &first) << "only one holds it";
    // The ghoul beyond the leaf holds the end of the step but is not reached;
    // met after the door, the ghoul at the start of the step is tested
    // against that start and is the contact.
    EXPECT_EQ(fight().missileHitAt(arrow, 196, 100, 205, 100), &near);
    near.x = near.newX = 150;
    EXPECT_EQ(fight().missileHitAt(arrow, 196, 100, 205, 100), &door);
    // Without the door in the way the ghoul beyond is met.
    door.doorCurrentSwing = 0;
    EXPECT_EQ(fight().missileHitAt(arrow, 196, 100, 205, 100), &beyond);
}

TEST_F(MissileCollisionTest, AWideMissileTouchesItsOwnerOnlyWithItsCentreUntilClear) {
    ServerObject& owner = hero(100, 100);
    owner.collides = 1;
    owner.flags &= ~NO_COLLIDE;
    ServerObject& orb = missile("Orb", &owner, 100, 100);
    setHitRadius(w(), orb, 8);
    Fight f = fight();
    // Overlapping its owner, but the centre outside it: no touch.
    EXPECT_EQ(f.missileHitAt(orb, 100, 100, 112, 100), nullptr);
    EXPECT_EQ(orb.altShape->objectId, 0u);
    EXPECT_EQ(f.missileHitAt(orb, 100, 100, 108, 100), &owner);
    // Once clear, the owner is like any other object.
    EXPECT_EQ(f.missileHitAt(orb, 100, 100, 130, 100), nullptr);
    EXPECT_EQ(orb.altShape->objectId, owner.id);
    EXPECT_EQ(f.missileHitAt(orb, 100, 100, 112, 100), &owner);
}

TEST_F(MissileCollisionTest, ScalesOfOneFreeTheRecord) {
    ServerObject& m = missile("Orb", nullptr);
    setDrawScale(m, 1.0f);
    EXPECT_FALSE(m.altShape);
    setBurstScale(m, 2.0f);
    setDrawScale(m, 0.5f);
    EXPECT_FLOAT_EQ(burstScale(m), 2.0f);
    EXPECT_FLOAT_EQ(drawScale(m), 0.5f);
    setHitRadius(w(), m, 10);
    restoreHitRadius(w(), m);
    setDrawScale(m, 1.0f);
    EXPECT_TRUE(m.altShape);
    setBurstScale(m, 1.0f);
    EXPECT_FALSE(m.altShape);
    EXPECT_FLOAT_EQ(drawScale(m), 1.0f);
}

TEST_F(MissileCollisionTest, AScaledBurstReachesFarther) {
    w().flags = world_flag::Solo;
    ServerObject& struck = make("Ghoul", 500, 500);
    ServerObject& bystander = make("Ghoul", 512, 500);
    ServerObject& fireball = missile("Fireball", nullptr, 500, 500);
    setBurstScale(fireball, 2.0f);
    hit(fireball, &struck);
    EXPECT_EQ(bystander.health, 94); // 15 over 20 units: 6 at 12
}

// A blow on a wall sounds by the wall kind's material: a wall that does not
// break as the hitter's material on it (a wielded weapon's, else the
// hitter's own), a breakable one by its material alone; a kind the thing
// database lacks is silent.
TEST_F(MissileCollisionTest, WallHitsSoundByTheWallsMaterialAndTheHitters) {
    constexpr std::uint16_t wood = 0x8, metal = 0x10, stone = 0x20;
    things.walls.resize(2);
    things.walls[0].material = stone;
    things.walls[1].material = wood;
    ServerObject& warrior = hero(100, 100);
    ServerObject& sword = make("Longsword");
    sword.material = metal;
    struct Case {
        const char* what;
        std::uint8_t kind;
        bool breakable;
        bool armed;
        bool byArrow;
        std::uint32_t sound; // 0: none
    };
    const Case cases[] = {
        {"an arrow on stone", 0, false, false, true, 853},         // WoodHitStone
        {"an arrow on a wooden wall", 1, false, false, true, 855}, // WoodHitWood
        {"a sword on stone", 0, false, true, false, 858},          // MetalHitStone
        {"a fist on stone", 0, false, false, false, 863},          // FleshHitStone
        {"a sword on breakable stone", 0, true, true, false, 873}, // HitStoneBreakable
        {"an arrow on breakable wood", 1, true, false, true, 875}, // HitWoodBreakable
        {"an unknown kind", 7, false, true, false, 0},
        {"an unknown breakable kind", 7, true, false, true, 0},
    };
    std::int32_t x = 10;
    for (const Case& c : cases) {
        WallCell& cell = *w().makeWallCell(x, 12).first;
        cell.material = c.kind;
        cell.breakable = c.breakable ? 1 : 0;
        cell.health = 50;
        warrior.material = 0x1; // flesh
        warrior.playerData->weaponId = c.armed ? sword.id : 0;
        w().soundEvents.clear();
        if (c.byArrow) {
            ServerObject& arrow = missile("Arrow", &warrior, x * 23.0f, 12 * 23.0f);
            arrow.material = wood;
            Fight f = fight();
            f.wallHit = 1;
            f.hitWallX = x;
            f.hitWallY = 12;
            f.missileCollide(arrow, nullptr, 1, 0);
        } else {
            Walls{w(), things, sim.rng, 5}.damageWall(x, 12, 5, &warrior);
        }
        std::vector<std::uint32_t> heard;
        for (const SoundEvent& e : w().soundEvents)
            heard.push_back(e.sound);
        EXPECT_EQ(heard, c.sound ? std::vector<std::uint32_t>{c.sound} : std::vector<std::uint32_t>{}) << c.what;
        EXPECT_EQ(cell.health < 50, c.breakable) << c.what; // worn only when breakable
        x += 2;
    }
}

} // namespace
} // namespace qor::server
