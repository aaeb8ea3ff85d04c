// Key timing, key interpolation and the cone of a map's light.
#include "qorsdl/src/lighting/map_light.h"

#include "qorsdl/src/draw/degrees_to_turns.h"

#include <gtest/gtest.h>

#include <limits>

namespace qorsdl {
namespace {

std::uint16_t turns(std::int64_t degrees) {
    return static_cast<std::uint16_t>(degreesToTurns(degrees));
}

TEST(KeyTiming, LoopingAndForthAndBack) {
    struct Case {
        int count;
        std::uint16_t step;
        bool loops;
        double time;
        int current, next;
        int frames;
    };
    // Four keys eight frames apart: a cycle of 32 frames.
    const Case cases[] = {
        {4, 8, true, 0, 0, 1, 0},        {4, 8, true, 12, 1, 2, 4},  {4, 8, true, 28, 3, 0, 4},
        {4, 8, true, 44, 1, 2, 4},       {4, 8, false, 12, 1, 2, 4}, {4, 8, false, 28, 3, 3, 4}, // the last key holds
        {4, 8, false, 44, 2, 1, 4},      {4, 8, false, 60, 0, 0, 4},                             // and back
        {2, 1024, true, 500, 0, 1, 244}, // 500 frames into the step, kept in 8 bits
    };
    for (const Case& c : cases) {
        const KeyTiming t = keyTiming(c.count, c.step, c.loops, c.time);
        SCOPED_TRACE(testing::Message() << c.count << " keys, step " << c.step << (c.loops ? " looping" : "") << " at "
                                        << c.time);
        ASSERT_TRUE(t.valid);
        EXPECT_EQ(t.current, c.current);
        EXPECT_EQ(t.next, c.next);
        EXPECT_EQ(t.frames, c.frames);
        EXPECT_FLOAT_EQ(t.fraction, static_cast<float>(c.frames) / c.step);
    }
    EXPECT_FALSE(keyTiming(1, 8, true, 5).valid);
    EXPECT_FALSE(keyTiming(0, 8, true, 5).valid);
    EXPECT_FALSE(keyTiming(4, 0, true, 5).valid);
    EXPECT_FALSE(keyTiming(4, 8, true, std::numeric_limits<double>::quiet_NaN()).valid);
    EXPECT_FALSE(keyTiming(4, 8, true, std::numeric_limits<double>::infinity()).valid);

    EXPECT_FLOAT_EQ(lerpKey(10, 20, 4, 2), 15);
    EXPECT_FLOAT_EQ(lerpKey(20, 10, 4, 1), 17.5f);
    EXPECT_FLOAT_EQ(lerpKey(10, 20, 0, 3), 10); // no step: the first key
}

qor::map::xfer::InvisibleLight record(std::uint32_t omni, std::uint16_t direction, std::uint16_t cone) {
    qor::map::xfer::InvisibleLight r;
    r.omni = omni;
    r.direction = direction;
    r.cone = cone;
    return r;
}

TEST(MapLightCone, FixedAndAnimatedCones) {
    // Not animated: all round gives no cone, anything else the fixed one.
    EXPECT_FALSE(MapLight(record(0xFFFF, 100, 200)).coneAt(0, 30, 0, 0).valid);
    for (const std::uint32_t omni : {0u, 1u}) {
        const LightCone c = MapLight(record(omni, 100, 200)).coneAt(50, 30, 0, 0);
        EXPECT_TRUE(c.valid);
        EXPECT_EQ(c.direction, 100);
        EXPECT_EQ(c.penumbra, 200);
    }

    // Animated by its cone keys, 10 and 30 degrees ten frames apart.
    auto keyed = record(0, 100, 200);
    keyed.coneKeys[0] = 10;
    keyed.coneKeys[1] = 30;
    keyed.coneStep = 10;
    keyed.anim = MapLight::keysLoop;
    const MapLight light(keyed);
    EXPECT_TRUE(light.animated);
    EXPECT_EQ(light.coneKeys, (std::vector<std::uint8_t>{10, 30}));
    EXPECT_EQ(light.coneAt(0, 30, 0, 0).penumbra, turns(10));
    EXPECT_EQ(light.coneAt(5, 30, 0, 0).penumbra, turns(20));
    EXPECT_EQ(light.coneAt(15, 30, 0, 0).penumbra, turns(20)); // on the way back round
    EXPECT_EQ(light.coneAt(5, 30, 0, 0).direction, 100);
    // An animated light with a cone of its own keeps it when not aiming.
    keyed.omni = 5;
    EXPECT_EQ(MapLight(keyed).coneAt(5, 30, 0, 0).penumbra, 200);
    keyed.omni = 0xFFFF;
    EXPECT_FALSE(MapLight(keyed).coneAt(5, 30, 0, 0).valid);
}

TEST(MapLightCone, RotationSweepAndAim) {
    auto spinning = record(0, 0, 300);
    spinning.intensityKeys[0] = 1; // animated
    spinning.anim = MapLight::rotates;
    spinning.rotationSpeed = 90; // a quarter turn a second: 120 frames a turn
    struct Case {
        std::int16_t speed;
        double time;
        int degrees;
    };
    for (const Case c : {Case{90, 0, 0}, Case{90, 30, 90}, Case{90, 90, 270}, Case{90, 150, 90}, Case{-90, 30, 270},
                         Case{-90, 60, 180}}) {
        spinning.rotationSpeed = c.speed;
        EXPECT_EQ(MapLight(spinning).coneAt(c.time, 30, 0, 0).direction, turns(c.degrees))
            << c.speed << " at " << c.time;
    }

    // A sweep from 90 degrees to 90 has no period: the light keeps its direction.
    auto stuck = record(0, 16384, 300);
    stuck.intensityKeys[0] = 1;
    stuck.anim = MapLight::rotates | MapLight::sweeps;
    stuck.rotationSpeed = 45;
    stuck.rotationMax = 90;
    for (const double time : {0.0, 7.0, 1000.0}) {
        const LightCone c = MapLight(stuck).coneAt(time, 30, 0, 0);
        EXPECT_TRUE(c.valid);
        EXPECT_EQ(c.direction, 16384) << time;
    }
    // A sweep from 0 to 90 degrees at 45 a second: 60 frames a sweep.
    stuck.direction = 0;
    EXPECT_EQ(MapLight(stuck).coneAt(30, 30, 0, 0).direction, turns(45));

    // Aiming at a target: along +x when it stands on the light. The angle's
    // factor is a little over 180 / pi, so 360 minus a quarter truncates to 269.
    auto aiming = record(0, 1234, 300);
    aiming.intensityKeys[0] = 1;
    aiming.anim = MapLight::aimsAtTarget;
    MapLight aimed(aiming);
    aimed.hasTarget = true;
    struct Aim {
        float tx, ty;
        int degrees;
    };
    for (const Aim a : {Aim{100, 100, 0}, Aim{100.9f, 100.2f, 0}, Aim{150, 100, 0}, Aim{100, 150, 90},
                        Aim{50, 100, 180}, Aim{100, 50, 269}}) {
        aimed.targetX = a.tx;
        aimed.targetY = a.ty;
        const LightCone c = aimed.coneAt(0, 30, 100, 100);
        EXPECT_TRUE(c.valid);
        EXPECT_EQ(c.direction, turns(a.degrees)) << a.tx << "," << a.ty;
    }
    // A target across the whole range of positions: its distance squared
    // lies beyond 64-bit integers.
    aimed.targetX = 2.1e9f;
    aimed.targetY = 100;
    EXPECT_EQ(aimed.coneAt(0, 30, -2.1e9f, 100).direction, 0);
    aimed.targetX = -2.1e9f;
    EXPECT_EQ(aimed.coneAt(0, 30, 2.1e9f, 100).direction, turns(180));
    // A target that is not a number never makes an angle of NaN.
    aimed.targetX = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(aimed.coneAt(0, 30, 100, 100).valid);
    // Without a target the aiming light is a fixed cone.
    aimed.hasTarget = false;
    EXPECT_EQ(aimed.coneAt(0, 30, 100, 100).direction, 1234);
}

} // namespace
} // namespace qorsdl
