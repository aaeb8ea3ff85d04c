#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/devices/update_dispatch.h"

#include <gtest/gtest.h>

#include "qor/audio/sound_names.h"

#include <cmath>
#include <string>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_flag;
using namespace object_class;

qor::things::ThingDb dispatchThings() {
    qor::testdata::ThingDbBuilder b;
    b.addType("Expirer", {"UPDATE = ExpireUpdate"});
    b.addType("Smoke", {"UPDATE = OneSecondDieUpdate"});
    b.addType("Poof", {"UPDATE = SelfDestructUpdate"});
    b.addType("Timed", {"UPDATE = LifetimeUpdate 90"});
    b.addType("Egg", {"UPDATE = LifetimeUpdate 5", "DIE = ImpEggDie"});
    b.addType("Shower", {"UPDATE = MeteorShowerUpdate"});
    b.addType("Meteor", {"UPDATE = MeteorUpdate"});
    b.addType("Fist", {"UPDATE = FistUpdate", "EXTENT = CIRCLE 10"});
    b.addType("Glow", {"UPDATE = MoonglowUpdate"});
    b.addType("Hand", {"UPDATE = TelekinesisUpdate"});
    b.addType("Splash", {"UPDATE = WaterBarrelUpdate"});
    b.addTypeOfClass("Flame", "FIRE", {"EXTENT = CIRCLE 5"});
    b.addType("Bolt", {"UPDATE = SpellProjectileUpdate"});
    b.addType("Odd", {"UPDATE = NoSuchUpdate"});
    b.addType("Ball", {"UPDATE = BallUpdate"});
    b.addType("Burn", {"UPDATE = BlackPowderBurnUpdate"});
    b.addType("Switch", {"UPDATE = SwitchUpdate"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"HEALTH = 50", "EXTENT = CIRCLE 10"});
    auto& tk = b.addSpell(127);
    tk.offSound = "TelekinesisOff";
    return b.parsed();
}

class DispatchSeams : public SeamOverrides {
public:
    std::vector<std::string> calls;
    bool clear = true;
    std::vector<std::pair<float, float>> placed;
    void ballUpdate(Fight&, ServerObject&) override { calls.emplace_back("ball"); }
    void shakeScreens(World&, float, float, int strength) override {
        calls.push_back("shake " + std::to_string(strength));
    }
    bool traceRay(World&, std::uint32_t, float, float, float, float) override { return clear; }
    void placeObject(World& w, ServerObject& o, float x, float y, std::uint32_t frame) override {
        placed.emplace_back(x, y);
        MapRules::placeObject(w, o, x, y, frame);
    }
};

class DispatchTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = dispatchThings();
    DispatchSeams seams;
    Simulation sim{things, testOptions(1, &seams)};
    World& w() { return *sim.world; }
    ServerObject& spawn(std::string_view type, std::uint32_t frame = 100, float x = 500, float y = 500) {
        ServerObject* o = w().spawnObject(things, type, frame, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    // Runs the object's handler at a frame.
    void run(ServerObject& o, std::uint32_t frame) {
        w().frame = frame;
        Fight ctx = sim.fight(frame);
        runUpdateHandler(ctx, o);
    }
    std::vector<std::uint32_t> sounds() const {
        std::vector<std::uint32_t> out;
        for (const SoundEvent& e : sim.world->soundEvents)
            out.push_back(e.sound);
        return out;
    }
};

TEST_F(DispatchTest, TheMissilesHandlersAndOtherNamesAreNotRunHere) {
    // The missile code runs these; the objects pass's dispatch leaves them,
    // and any name that is no update handler, alone.
    for (const char* name : {"ChakramInMotionUpdate", "DeathBallFragmentUpdate", "DeathBallUpdate", "HarpoonUpdate",
                             "HomingProjectileUpdate", "MagicMissileUpdate", "PixieUpdate", "SpellProjectileUpdate",
                             "AnkhCollide", "NoSuchUpdate"}) {
        ServerObject& o = spawn("Odd");
        o.updateAtom = handlerAtom(name);
        const std::uint32_t timer = o.timer;
        run(o, 500);
        EXPECT_FALSE(o.deleted) << name;
        EXPECT_EQ(o.timer, timer) << name;
        EXPECT_EQ(o.x, 500) << name;
    }
    EXPECT_TRUE(seams.calls.empty());
    EXPECT_TRUE(w().soundEvents.empty());
}

TEST_F(DispatchTest, UnknownAndMissileHandlersDoNothing) {
    for (const char* type : {"Odd", "Bolt"}) {
        ServerObject& o = spawn(type);
        const std::uint32_t timer = o.timer;
        run(o, 500);
        EXPECT_FALSE(o.deleted) << type;
        EXPECT_EQ(o.timer, timer);
    }
    ServerObject& ball = spawn("Ball");
    run(ball, 101);
    EXPECT_EQ(seams.calls, (std::vector<std::string>{"ball"}));
}

TEST_F(DispatchTest, TheObjectsPassReachesHandlersThroughTheDispatch) {
    sim.run(1);
    const std::uint32_t made = w().frame;
    const std::uint32_t id = spawn("Smoke", made).id;
    std::uint32_t gone = 0;
    for (int i = 0; i < 40 && gone == 0; ++i) {
        sim.run(1);
        if (w().objectById(id) == nullptr)
            gone = w().frame;
    }
    // Removed by its handler in the frame it is 30 frames old and swept at
    // that frame's end (the counter may already name the next frame).
    EXPECT_GE(gone, made + 30);
    EXPECT_LE(gone, made + 31);
}

TEST_F(DispatchTest, RemovalByAgeAndTimer) {
    struct Case {
        const char* type;
        std::uint32_t frame;
        bool removed;
    };
    for (const Case& c :
         {Case{"Smoke", 129, false}, Case{"Smoke", 130, true}, Case{"Poof", 102, false}, Case{"Poof", 103, true},
          Case{"Expirer", 100, false}, Case{"Expirer", 101, true}, Case{"Expirer", 99, true}}) {
        ServerObject& o = spawn(c.type, 100);
        const std::uint32_t before = w().deletionCount;
        run(o, c.frame);
        EXPECT_EQ(o.deleted != 0, c.removed) << c.type << " at " << c.frame;
        EXPECT_EQ(w().deletionCount - before, c.removed ? 1u : 0u);
    }
}

TEST_F(DispatchTest, LifetimeRunsTheDieHandlerOnce) {
    ServerObject& timed = spawn("Timed", 100);
    EXPECT_EQ(timed.param, 90);
    run(timed, 190);
    EXPECT_FALSE(timed.hasFlag(DEAD));
    run(timed, 191);
    EXPECT_TRUE(timed.hasFlag(DEAD));
    EXPECT_TRUE(timed.deleted); // no die handler: deleted

    ServerObject& egg = spawn("Egg", 100);
    for (std::uint32_t f = 106; f < 120; ++f)
        run(egg, f);
    EXPECT_EQ(sounds(), (std::vector<std::uint32_t>{764})); // "EggBreak", once
    EXPECT_TRUE(egg.hasFlag(NO_COLLIDE));
    EXPECT_FALSE(egg.deleted);
}

TEST_F(DispatchTest, AMeteorShowerBehindAWallDropsNothingButWaits) {
    ServerObject& shower = spawn("Shower", 100);
    shower.param = 40;
    seams.clear = false;
    run(shower, 101);
    EXPECT_EQ(w().objects.size(), 1u);
    EXPECT_GE(shower.timer, 105u);
    EXPECT_LE(shower.timer, 109u);

    seams.clear = true;
    run(shower, shower.timer);
    ServerObject* meteor = nullptr;
    for (auto& [id, o] : w().objects)
        if (&o != &shower)
            meteor = &o;
    ASSERT_NE(meteor, nullptr);
    EXPECT_EQ(meteor->ownerId, shower.id);
    EXPECT_EQ(meteor->param, 40);
    EXPECT_EQ(meteor->z, 255);
    EXPECT_EQ(meteor->vz, -8);
    const float d = std::hypot(meteor->x - shower.x, meteor->y - shower.y);
    EXPECT_GE(d, 15.9f);
    EXPECT_LE(d, 144.1f);

    run(shower, 250);
    EXPECT_TRUE(shower.deleted);
}

TEST_F(DispatchTest, AMeteorExplodesOnTheFloorCreditingTheShowersPlayer) {
    ServerObject& player = spawn("Hero", 100, 400, 400);
    player.playerData.make();
    ServerObject& shower = spawn("Shower", 100);
    shower.ownerId = player.id;
    ServerObject& ghoul = spawn("Ghoul", 100, 510, 500);
    w().updateGrid();
    ServerObject& meteor = spawn("Meteor", 100);
    meteor.ownerId = shower.id;
    meteor.param = 20;
    meteor.z = 10;
    run(meteor, 101);
    EXPECT_FALSE(meteor.deleted);
    meteor.z = 0;
    run(meteor, 102);
    EXPECT_TRUE(meteor.deleted);
    EXPECT_EQ(sounds(), (std::vector<std::uint32_t>{87}));
    EXPECT_EQ(seams.calls, (std::vector<std::string>{"shake 10"}));
    EXPECT_LT(ghoul.health, 50); // within 30 units: the whole amount
    EXPECT_EQ(ghoul.referenceId, player.id);
}

TEST_F(DispatchTest, AFistLandsOnce) {
    ServerObject& fist = spawn("Fist", 100);
    fist.z = 0;
    for (std::uint32_t f = 101; f < 105; ++f)
        run(fist, f);
    EXPECT_EQ(sounds(), (std::vector<std::uint32_t>{48}));
    EXPECT_EQ(w().clientMessages.size(), 3u);
    EXPECT_EQ(seams.calls, (std::vector<std::string>{"shake 30"}));
    EXPECT_FALSE(fist.deleted);
    fist.z = 200;
    run(fist, 105);
    EXPECT_TRUE(fist.deleted);
}

TEST_F(DispatchTest, MoonglowFollowsTheCursorWithinTheGrid) {
    ServerObject& caster = spawn("Hero", 100, 300, 300);
    caster.playerData.make();
    ServerObject& glow = spawn("Glow", 100);
    glow.ownerId = caster.id;
    struct Case {
        float cx, cy;
        bool placed;
    };
    for (const Case& c : {Case{-1, 200, false}, Case{200, -0.5f, true}, Case{5950, 10, false}, Case{5949, 10, true},
                          Case{1234.7f, 99.2f, true}}) {
        seams.placed.clear();
        caster.playerData->cursorX = c.cx;
        caster.playerData->cursorY = c.cy;
        run(glow, 150);
        EXPECT_EQ(!seams.placed.empty(), c.placed) << c.cx << ", " << c.cy;
    }
    EXPECT_EQ(glow.x, 1234);
    EXPECT_EQ(glow.y, 99);
    caster.flags |= DESTROYED;
    caster.enchantments |= 1u << 1;
    run(glow, 151);
    EXPECT_TRUE(glow.deleted);
    EXPECT_EQ(caster.enchantments & (1u << 1), 0u);
}

TEST_F(DispatchTest, ATelekinesisHandEndsWhenItsOwnerDies) {
    ServerObject& caster = spawn("Hero", 100, 300, 300);
    caster.playerData.make();
    caster.enchantments |= 1u << 24;
    ServerObject& hand = spawn("Hand", 100);
    hand.ownerId = caster.id;
    caster.playerData->cursorX = 320;
    caster.playerData->cursorY = 330;
    run(hand, 101);
    EXPECT_EQ(hand.x, 320);
    caster.flags |= DEAD;
    run(hand, 102);
    EXPECT_TRUE(hand.deleted);
    EXPECT_EQ(caster.enchantments & (1u << 24), 0u);
    const std::uint32_t off = *qor::audio::soundId("TelekinesisOff");
    bool played = false;
    for (const SoundEvent& e : w().soundEvents)
        played = played || (e.sound == off && e.objectId == caster.id);
    EXPECT_TRUE(played);
}

TEST_F(DispatchTest, AWaterBarrelPutsOutFiresAtAgeEight) {
    ServerObject& near = spawn("Flame", 100, 530, 500);
    ServerObject& far = spawn("Flame", 100, 560, 500); // 60 - 5 > 40
    ServerObject& splash = spawn("Splash", 100);
    w().updateGrid();
    run(splash, 107);
    EXPECT_FALSE(near.deleted);
    run(splash, 108);
    EXPECT_TRUE(near.deleted);
    EXPECT_FALSE(far.deleted);
    EXPECT_EQ(sounds(), (std::vector<std::uint32_t>{283}));
    EXPECT_FALSE(splash.deleted);

    // With another grid query running nothing is put out.
    ServerObject& other = spawn("Flame", 100, 520, 500);
    ServerObject& second = spawn("Splash", 100);
    w().updateGrid();
    w().objectGrid.queryDepth = 1;
    run(second, 108);
    w().objectGrid.queryDepth = 0;
    EXPECT_FALSE(other.deleted);
    run(second, 130);
    EXPECT_TRUE(second.deleted);
}

TEST_F(DispatchTest, BlackPowderBurnHurtsOnItsTimerFrame) {
    ServerObject& ghoul = spawn("Ghoul", 100, 505, 500);
    ServerObject& burn = spawn("Burn", 100);
    w().updateGrid();
    run(burn, 100);
    EXPECT_EQ(burn.timer, 103u);
    run(burn, 101);
    EXPECT_EQ(ghoul.health, 50);
    run(burn, 103);
    EXPECT_EQ(ghoul.health, 49);
    run(burn, 159);
    EXPECT_FALSE(burn.deleted);
    run(burn, 160);
    EXPECT_TRUE(burn.deleted);
}

TEST_F(DispatchTest, SwitchCollidesOnlyWhileEnabled) {
    ServerObject& sw = spawn("Switch");
    sw.flags &= ~ENABLED;
    run(sw, 101);
    EXPECT_TRUE(sw.hasFlag(NO_COLLIDE));
    EXPECT_EQ(sw.animState, 1u);
    sw.flags |= ENABLED;
    run(sw, 102);
    EXPECT_FALSE(sw.hasFlag(NO_COLLIDE));
}

} // namespace
} // namespace qor::server
