#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/devices/pentagrams.h"
#include "server/devices/sentry_globes.h"
#include "server/devices/shooting_skulls.h"
#include "server/devices/steam_pipes.h"
#include "server/world/directions.h"

#include "qor/tables/game_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_flag;
using namespace object_class;

qor::things::ThingDb trapThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("SteamPipe", "OBSTACLE", {"EXTENT = CIRCLE 5", "UPDATE = BlowUpdate"});
    b.addTypeOfClass("Sentry", "OBSTACLE", {"EXTENT = CIRCLE 8", "UPDATE = SentryGlobeUpdate"});
    b.addTypeOfClass("Skull", "OBSTACLE", {"EXTENT = CIRCLE 8", "UPDATE = SkullUpdate Bolt"});
    b.addTypeOfClass("ArrowTrap1", "OBSTACLE", {"EXTENT = CIRCLE 8", "UPDATE = SkullUpdate Bolt"});
    b.addTypeOfClass("Bolt", "MISSILE", {"SPEED = 10", "EXTENT = CENTER"});
    b.addTypeOfClass("Pentagram", "TRANSPORTER", {"EXTENT = CIRCLE 20", "UPDATE = PentagramUpdate"});
    b.addTypeOfClass("Hidden", "TRANSPORTER", {"EXTENT = CIRCLE 20", "UPDATE = InvisiblePentagramUpdate"});
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = CIRCLE 5", "MASS = 1"});
    b.addTypeOfClass("Anvil", "OBSTACLE", {"EXTENT = CIRCLE 5", "MASS = 4"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"HEALTH = 900", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    return b.parsed();
}

// A wall along x = 800 for the rays.
class WallSeams : public SeamOverrides {
public:
    bool rayWallPoint(World&, std::uint32_t, float x0, float, float& x1, float& y1) override {
        if ((x0 < 800) == (x1 < 800))
            return true;
        const float t = (800 - x0) / (x1 - x0);
        y1 = y1 * t + (1 - t) * y1; // the beam here runs along x
        x1 = 800;
        return false;
    }
};

class TrapsTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = trapThings();
    WallSeams seams;
    Simulation sim{things, testOptions(1, &seams)};
    World& w() { return *sim.world; }
    ServerObject& make(std::string_view type, float x, float y) {
        ServerObject* o = w().spawnObject(things, type, 100, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    Fight at(std::uint32_t frame) {
        w().frame = frame;
        return sim.fight(frame);
    }
};

TEST_F(TrapsTest, ASteamPipePushesWhatIsInItsCone) {
    struct Case {
        std::uint16_t facing;
        float dx, dy;
        bool pushed;
    };
    // Along x: about 15 degrees of the x axis. Along y the ratio is still
    // |dy| / |dx|: within about 20 degrees of the x axis, on the side the
    // pipe blows to. Diagonal: nothing at all.
    for (const Case& c : {Case{0, 100, 20, true},      Case{0, 100, -20, true},    Case{0, 100, 40, false},
                          Case{0, -100, 0, false},     Case{0, 399, 0, true},      Case{0, 400, 0, false},
                          Case{64, 100, 20, true},     Case{64, -100, 37, true},   Case{64, 100, 40, false},
                          Case{64, 20, 100, false},    Case{64, 0, 100, false},    Case{64, 100, -20, false},
                          Case{192, 100, -20, true},   Case{192, 10, -100, false}, Case{128, -100, 10, true},
                          Case{32, 100, 100, false},   Case{32, 100, 70, false},   Case{32, 100, 10, false},
                          Case{32, -100, -100, false}, Case{96, -100, 100, false}}) {
        World& world = w();
        world.objects.clear();
        world.objectIndex.clear();
        world.objectGrid = ObjectGrid{}; // no entry may point at the objects just freed
        ServerObject& pipe = make("SteamPipe", 2000, 2000);
        pipe.facing = c.facing;
        ServerObject& crate = make("Crate", 2000 + c.dx, 2000 + c.dy);
        world.updateGrid();
        Fight ctx = at(101);
        blowUpdate(ctx, pipe);
        const bool pushed = crate.pushX != 0 || crate.pushY != 0;
        EXPECT_EQ(pushed, c.pushed) << "facing " << c.facing << " at " << c.dx << ", " << c.dy;
        if (pushed) {
            const DirectionVector d = directionVector(static_cast<std::uint8_t>(c.facing));
            EXPECT_GT(crate.pushX * d.x + crate.pushY * d.y, 0);
        }
    }
}

TEST_F(TrapsTest, AHeavierObjectIsPushedLessAndASwitchedOffPipeNotAtAll) {
    ServerObject& pipe = make("SteamPipe", 2000, 2000);
    ServerObject& crate = make("Crate", 2100, 2000);
    ServerObject& anvil = make("Anvil", 2100, 2001);
    w().updateGrid();
    Fight ctx = at(101);
    blowUpdate(ctx, pipe);
    const float dist = std::sqrt(100.0f * 100.0f) + 0.1f;
    EXPECT_NEAR(crate.pushX, std::pow(400 - dist, 3.0f) * 0.0000005f / crate.mass, 1e-3f);
    ASSERT_GT(anvil.mass, crate.mass);
    EXPECT_LT(anvil.pushX, crate.pushX);
    EXPECT_NEAR(anvil.pushX * anvil.mass, crate.pushX * crate.mass, 0.05f);
    crate.pushX = 0;
    pipe.flags &= ~ENABLED;
    blowUpdate(ctx, pipe);
    EXPECT_EQ(crate.pushX, 0);
}

TEST_F(TrapsTest, ASentryBeamStopsAtAWall) {
    ServerObject& globe = make("Sentry", 500, 500);
    ServerObject& near = make("Ghoul", 700, 503);
    ServerObject& behind = make("Ghoul", 900, 500);
    ServerObject& player = make("Hero", 600, 560); // off the beam
    near.flags &= ~NO_COLLIDE;
    behind.flags &= ~NO_COLLIDE;
    globe.sentryData.make().values = {0, 1.5f, 0.25f};
    w().updateGrid();
    Fight ctx = at(101);
    sentryGlobeUpdate(ctx, globe);
    EXPECT_EQ(globe.targetX, 800);
    EXPECT_NEAR(globe.targetY, 500, 0.01f);
    EXPECT_LT(near.health, 900);
    EXPECT_EQ(behind.health, 900);
    EXPECT_EQ(player.health, player.maxHealth);
    ASSERT_EQ(w().soundEvents.size(), 1u);
    EXPECT_EQ(w().soundEvents[0].sound, 298u);
    EXPECT_EQ(globe.sentryData->values[0], 0.25f);

    // Switched off it rests; on again it sweeps from its rest angle.
    globe.flags &= ~ENABLED;
    sentryGlobeUpdate(ctx, globe);
    EXPECT_EQ(globe.sentryData->values[0], 1.5f);
    globe.flags |= ENABLED;
    sentryGlobeUpdate(ctx, globe);
    EXPECT_EQ(globe.sentryData->values[0], 1.75f);
}

TEST_F(TrapsTest, ASkullFiresEveryThirtyFramesWhileItSeesAnEnemy) {
    ServerObject& skull = make("Skull", 500, 500);
    ASSERT_TRUE(skull.shooterData);
    EXPECT_EQ(skull.shooterData->text, "Bolt");
    ServerObject& hero = make("Hero", 650, 500); // in front, along +x
    w().updateGrid();
    std::vector<std::uint32_t> shots;
    auto bolts = [&] {
        std::size_t n = 0;
        for (auto& [id, o] : w().objects)
            n += atomName(o.typeAtom) == "Bolt";
        return n;
    };
    std::size_t seen = 0;
    for (std::uint32_t f = 101; f < 200; ++f) {
        Fight ctx = at(f);
        skullUpdate(ctx, skull);
        if (bolts() != seen) {
            seen = bolts();
            shots.push_back(f);
        }
        if (f == 150)
            hero.x = 350; // behind it now: no new look finds it
    }
    ASSERT_GE(shots.size(), 2u);
    EXPECT_EQ(shots[0], 101u); // at once when first seen
    EXPECT_EQ(shots[1], 131u);
    EXPECT_LE(shots.size(), 3u);
    for (auto& [id, o] : w().objects)
        if (atomName(o.typeAtom) == "Bolt") {
            EXPECT_EQ(o.ownerId, skull.id);
            EXPECT_EQ(o.vx, o.speed);
            EXPECT_EQ(o.x, 500 + 8 + 4);
        }
}

TEST_F(TrapsTest, AnArrowTrapUsesTheGameDataDamage) {
    qor::things::GameData rules{"ArrowTrapDamage = 17;\n"};
    w().gameData = &rules;
    ServerObject& trap = make("ArrowTrap1", 500, 500);
    make("Hero", 600, 500);
    w().updateGrid();
    Fight ctx = at(101);
    skullUpdate(ctx, trap);
    ServerObject* bolt = nullptr;
    for (auto& [id, o] : w().objects)
        if (atomName(o.typeAtom) == "Bolt")
            bolt = &o;
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->collideNumber1, 17);
    EXPECT_EQ(bolt->collideNumber2, 17);
    ASSERT_EQ(w().clientMessages.size(), 1u);
    EXPECT_EQ(w().clientMessages[0].bytes, (std::vector<std::uint8_t>{0xA1, 0xF4, 0x01, 0xF4, 0x01, 1}));
}

TEST_F(TrapsTest, APentagramSendsWhatStandsOnItOnce) {
    ServerObject& a = make("Pentagram", 500, 500);
    ServerObject& b = make("Pentagram", 1500, 500);
    a.transporterData.make().target = b.id;
    b.transporterData.make().target = a.id;
    ServerObject& hero = make("Hero", 505, 500);
    w().updateGrid();
    std::uint32_t sentAt = 0;
    for (std::uint32_t f = 101; f < 200; ++f) {
        a.transporterData->touched = hero.x < 1000 ? 1 : 0; // its collide handler's part
        Fight ctx = at(f);
        pentagramUpdate(ctx, a);
        pentagramUpdate(ctx, b);
        if (f == 101) {
            EXPECT_EQ(a.transporterData->mode, 1);
            EXPECT_EQ(b.transporterData->mode, 2);
        }
        if (f == 103) { // stepped on again while sending: no restart
            EXPECT_EQ(a.transporterData->tick, 0);
        }
        if (sentAt == 0 && hero.x == 1500)
            sentAt = f;
    }
    EXPECT_EQ(sentAt, 109u); // 8 updates after the start
    EXPECT_EQ(a.transporterData->mode, 0);
    EXPECT_EQ(b.transporterData->mode, 0);
    std::size_t teleportSounds = 0;
    for (const SoundEvent& e : w().soundEvents)
        teleportSounds += e.sound == 147;
    EXPECT_EQ(teleportSounds, 2u); // before and after the move
}

TEST_F(TrapsTest, AnInvisiblePentagramSendsAtOnceWithoutEffects) {
    ServerObject& a = make("Hidden", 500, 500);
    ServerObject& b = make("Hidden", 1500, 500);
    a.transporterData.make().target = b.id;
    ServerObject& hero = make("Hero", 505, 500);
    w().updateGrid();
    Fight ctx = at(101);
    invisiblePentagramUpdate(ctx, a);
    EXPECT_EQ(hero.x, 505); // not touched
    a.transporterData->touched = 1;
    invisiblePentagramUpdate(ctx, a);
    EXPECT_EQ(hero.x, 1500);
    EXPECT_EQ(a.transporterData->touched, 0);
    EXPECT_TRUE(w().soundEvents.empty());
    EXPECT_TRUE(w().clientMessages.empty());
}

// A pentagram teleports with the guards of a teleport: outside solo games
// only creatures go, and an anchored one stays. Who goes is placed as any
// placed unit is: an arena player's client is told to forget what it drew.
TEST_F(TrapsTest, APentagramSendsOnlyWhatMayTeleport) {
    w().flags = world_flag::Arena | world_flag::Deathmatch;
    ServerObject& a = make("Hidden", 500, 500);
    ServerObject& b = make("Hidden", 1500, 500);
    a.transporterData.make().target = b.id;
    ServerObject& hero = make("Hero", 505, 500);
    hero.playerData.make();
    ServerObject& held = make("Hero", 495, 500);
    held.playerData.make();
    held.enchantments |= 1u << 14; // anchored
    ServerObject& crate = make("Crate", 500, 505);
    ServerObject& ghoul = make("Ghoul", 500, 495);
    w().updateGrid();
    w().clientMessages.clear();
    a.transporterData->touched = 1;
    Fight ctx = at(101);
    invisiblePentagramUpdate(ctx, a);
    EXPECT_EQ(hero.x, 1500);
    EXPECT_EQ(ghoul.x, 1500);
    EXPECT_EQ(held.x, 495);
    EXPECT_EQ(crate.x, 500);
    EXPECT_EQ(hero.playerData->viewX, 1500);
    ASSERT_EQ(w().clientMessages.size(), 1u);
    EXPECT_EQ(w().clientMessages[0].target, hero.id);
    EXPECT_EQ(w().clientMessages[0].bytes, (std::vector<std::uint8_t>{0xEA, 101, 0, 0, 0}));
    EXPECT_EQ(w().forgetQueue, (std::vector<std::uint32_t>{hero.id}));
    // In a solo game things go too.
    w().flags = world_flag::Solo;
    a.transporterData->touched = 1;
    invisiblePentagramUpdate(ctx, a);
    EXPECT_EQ(crate.x, 1500);
}

} // namespace
} // namespace qor::server
