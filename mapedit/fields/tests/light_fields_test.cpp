// Lights: the reach worked out from the brightness, cone angles, colours
// read within range, the two switches, and values that must leave a light
// as it was.

#include "mapedit/fields/tests/field_test_support.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace qor::mapedit {
namespace {

using namespace testing;
namespace xf = map::xfer;

const xf::InvisibleLight& lightOf(const DocObject& o) {
    return std::get<xf::InvisibleLight>(o.xfer);
}

TEST(LightFields, SixteenFieldsInOrder) {
    const auto keys = kindKeysOf(objectOf(xf::InvisibleLight{}));
    ASSERT_EQ(keys.size(), 16u);
    EXPECT_EQ(keys.front(), "light.type");
    EXPECT_EQ(keys[9], "light.direction");
    EXPECT_EQ(keys.back(), "light.unused");
    EXPECT_EQ(fieldOf(objectOf(xf::InvisibleLight{}), "light.cone").group, "Light cone");
    EXPECT_TRUE(fieldOf(objectOf(xf::InvisibleLight{}), "light.radius").runtime);
}

TEST(LightFields, IntensitySetsTheReachAsTheGameWorksItOut) {
    struct Case {
        double intensity;
        std::uint32_t radius;
        float stored;
        std::int32_t fixed;
    } cases[] = {
        {0, 0, 0, 0},
        {0.5, 0, 0.5f, 32768},
        {1, 0, 1, 65536},
        {1.5, 2, 1.5f, 98304},
        {2, 3, 2, 131072},
        {10, 19, 10, 655360},
        {20, 49, 20, 1310720},
        {31, 89, 31, 2031616},
        {32, 92, 32, 2097152},
        {40, 115, 40, 2621440},
        {63, 181, 63, 4128768},
        {100, 181, 63, 4128768},
        {-10, 19, -10, -10 * 65536 + 1},
        {-100, 181, -63, -63 * 65536 + 1},
    };
    for (const Case& c : cases) {
        const DocObject o = afterSet(objectOf(xf::InvisibleLight{}), "light.intensity", realValue(c.intensity));
        EXPECT_EQ(lightOf(o).radius, c.radius) << c.intensity;
        EXPECT_EQ(lightOf(o).intensity, c.stored) << c.intensity;
        EXPECT_EQ(lightOf(o).intensityFixed, c.fixed) << c.intensity;
    }
    // A NaN leaves all three members; infinities clamp.
    const DocObject lit = afterSet(objectOf(xf::InvisibleLight{}), "light.intensity", realValue(10));
    EXPECT_EQ(afterSet(lit, "light.intensity", realValue(std::nan(""))), lit);
    EXPECT_EQ(lightOf(afterSet(lit, "light.intensity", realValue(-std::numeric_limits<double>::infinity()))).radius,
              181u);
}

TEST(LightFields, ConeAnglesWrapToSteps) {
    constexpr double pi = std::numbers::pi;
    struct Case {
        double angle;
        std::uint16_t steps;
    } cases[] = {{2 * pi, 0}, {-pi / 2, 49152}, {pi, 32768}, {0, 0}, {5 * pi, 32768}};
    for (const Case& c : cases) {
        const DocObject o = afterSet(objectOf(xf::InvisibleLight{}), "light.direction", realValue(c.angle));
        EXPECT_EQ(lightOf(o).direction, c.steps) << c.angle;
    }
    DocObject o = afterSet(objectOf(xf::InvisibleLight{}), "light.cone", realValue(pi / 4));
    EXPECT_EQ(lightOf(o).cone, 8192);
    EXPECT_NEAR(fieldOf(o, "light.cone").get(o).f, pi / 4, 1e-9);
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(afterSet(o, "light.cone", realValue(bad)), o) << bad;
}

TEST(LightFields, ColourReadsWithinRangeAndSwitchesStoreTheirWords) {
    xf::InvisibleLight l;
    l.red = 300;
    l.green = static_cast<std::uint32_t>(-5);
    l.blue = 128;
    const DocObject o = objectOf(l);
    EXPECT_EQ(fieldOf(o, "light.color").get(o).rgb, (std::array<std::uint8_t, 3>{255, 0, 128}));
    FieldValue c;
    c.rgb = {1, 2, 3};
    EXPECT_EQ(lightOf(afterSet(o, "light.color", c)).green, 2u);

    EXPECT_EQ(lightOf(afterSet(o, "light.omni", intValue(1))).omni, 0xFFFFu);
    EXPECT_EQ(lightOf(afterSet(o, "light.anti", intValue(7))).anti, 1u);
    EXPECT_EQ(lightOf(afterSet(o, "light.anti", intValue(0))).anti, 0u);
    xf::InvisibleLight odd;
    odd.omni = 5;
    const DocObject oddLight = objectOf(odd);
    EXPECT_EQ(fieldOf(oddLight, "light.omni").get(oddLight).i, 1);
    EXPECT_EQ(lightOf(afterSet(o, "light.rotationSpeed", intValue(-40000))).rotationSpeed, -32768);
}

} // namespace
} // namespace qor::mapedit
