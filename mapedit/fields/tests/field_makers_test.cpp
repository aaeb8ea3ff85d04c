// The field makers: clamps, widths, cuts, NaN and the binding to one kind.

#include "mapedit/fields/tests/field_test_support.h"

#include <bit>
#include <cmath>
#include <limits>

namespace qor::mapedit {
namespace {

using namespace testing;
namespace xf = map::xfer;

std::int64_t numStored(double min, double max, std::int64_t given) {
    const FieldDesc f = num("glyph.direction", "G", "L", "", &xf::Glyph::direction, min, max);
    DocObject o = objectOf(xf::Glyph{});
    f.set(o, intValue(given));
    return f.get(o).i;
}

TEST(FieldMakers, NumClampsToTruncatedBoundsAndTheMemberWidth) {
    struct Case {
        double min, max;
        std::int64_t given, stored;
    } cases[] = {
        {0, 255, 300, 255},
        {0, 255, -5, 0},
        {1, 60, 0, 1},
        {0.9, 10.7, 11, 10},
        {0.9, 10.7, 0, 0},
        {5, 3, 4, 3},
        {0, 1e12, 1000, 255}, // bounds wider than a u8 never wrap
        {-1e300, 1e300, std::numeric_limits<std::int64_t>::min(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numStored(c.min, c.max, c.given), c.stored) << c.min << ".." << c.max << " given " << c.given;
}

TEST(FieldMakers, NumReadsSignedAndUnsignedMembersWidened) {
    xf::Hole hole;
    hole.fallX = -7;
    hole.opensAt = 0xFFFFFFFFu;
    const DocObject o = objectOf(hole);
    EXPECT_EQ(num("a", "G", "L", "", &xf::Hole::fallX, -10, 10).get(o).i, -7);
    EXPECT_EQ(num("b", "G", "L", "", &xf::Hole::opensAt, 0, 4294967295.0).get(o).i, 4294967295);
}

TEST(FieldMakers, Snum16ClampsAndReadsSigned) {
    const FieldDesc f = snum16("light.rotationSpeed", "G", "L", "", &xf::InvisibleLight::rotationSpeed);
    EXPECT_EQ(f.min, -32768);
    EXPECT_EQ(f.max, 32767);
    DocObject o = objectOf(xf::InvisibleLight{});
    f.set(o, intValue(-40000));
    EXPECT_EQ(static_cast<std::uint16_t>(std::get<xf::InvisibleLight>(o.xfer).rotationSpeed), 0x8000);
    EXPECT_EQ(f.get(o).i, -32768);
    f.set(o, intValue(40000));
    EXPECT_EQ(f.get(o).i, 32767);
}

TEST(FieldMakers, RealsClampAndANaNLeavesTheMember) {
    const FieldDesc f = flt("sentry.speed", "G", "L", "", &xf::Sentry::speed, 0, 1000);
    DocObject o = objectOf(xf::Sentry{});
    struct Case {
        double given;
        float stored;
    } cases[] = {{1000.4, 1000},
                 {-3, 0},
                 {12.5, 12.5f},
                 {std::numeric_limits<double>::quiet_NaN(), 12.5f},
                 {std::numeric_limits<double>::infinity(), 1000},
                 {-std::numeric_limits<double>::infinity(), 0}};
    for (const Case& c : cases) {
        f.set(o, realValue(c.given));
        EXPECT_EQ(std::get<xf::Sentry>(o.xfer).speed, c.stored) << c.given;
    }
    // Unbounded reals still never become infinite.
    const FieldDesc wide = flt("sentry.angle", "G", "L", "", &xf::Sentry::angle, -1e300, 1e300);
    wide.set(o, realValue(1e200));
    EXPECT_TRUE(std::isfinite(std::get<xf::Sentry>(o.xfer).angle));
}

TEST(FieldMakers, FlagsAndEnumsStoreTheLowBitsUnchecked) {
    const FieldDesc bits = flags("elevator.status", "G", "L", "", &xf::Elevator::status, {{1, "One", ""}});
    EXPECT_EQ(bits.kind, FieldKind::Flags);
    EXPECT_EQ(bits.max, 255);
    ASSERT_EQ(bits.options.size(), 1u);
    DocObject o = objectOf(xf::Elevator{});
    bits.set(o, intValue(0x1FF));
    EXPECT_EQ(std::get<xf::Elevator>(o.xfer).status, 0xFF);

    const FieldDesc choice = enumf("mover.state", "G", "L", "", &xf::Mover::state, {{0, "Ready", ""}});
    DocObject m = objectOf(xf::Mover{});
    choice.set(m, intValue(77));
    EXPECT_EQ(choice.get(m).i, 77);
    const FieldDesc wide = enumf("gold.amount", "G", "L", "", &xf::Gold::amount, {});
    EXPECT_EQ(wide.max, 4294967295.0);
}

TEST(FieldMakers, TextsAndHandlersAreCutToTheirLimitInBytes) {
    const FieldDesc text = str("exit.map", "G", "L", FieldKind::MapName, "", &xf::Exit::map, 79);
    EXPECT_EQ(text.kind, FieldKind::MapName);
    DocObject o = objectOf(xf::Exit{});
    text.set(o, textValue(std::string(100, 'a')));
    EXPECT_EQ(std::get<xf::Exit>(o.xfer).map, std::string(79, 'a'));

    const FieldDesc h = handler<xf::Hole>(
        "hole.script", "G", "L", "", [](auto& r) -> auto& { return r.onStepped; });
    EXPECT_EQ(h.max, 1023);
    DocObject pit = objectOf(xf::Hole{});
    std::get<xf::Hole>(pit.xfer).onStepped.flags = 9;
    h.set(pit, textValue(std::string(2000, 'f')));
    EXPECT_EQ(std::get<xf::Hole>(pit.xfer).onStepped.name.size(), 1023u);
    EXPECT_EQ(std::get<xf::Hole>(pit.xfer).onStepped.flags, 9u);
    EXPECT_EQ(h.get(pit).s.size(), 1023u);
}

TEST(FieldMakers, AColourGetterFillsOnlyTheColour) {
    const FieldDesc f = color("trigger.edge", "G", "L", "", &xf::Trigger::edge);
    DocObject o = objectOf(xf::Trigger{});
    FieldValue v;
    v.rgb = {1, 2, 3};
    f.set(o, v);
    FieldValue expected;
    expected.rgb = {1, 2, 3};
    EXPECT_EQ(f.get(o), expected);
}

TEST(FieldMakers, AFieldOnAnotherKindReadsEmptyAndWritesNothing) {
    const std::vector<FieldDesc> fields = {
        num("gold.amount", "G", "L", "", &xf::Gold::amount, 0, 100),
        str("exit.map", "G", "L", FieldKind::Text, "", &xf::Exit::map, 79),
        flt("sentry.speed", "G", "L", "", &xf::Sentry::speed, 0, 1),
        color("trigger.edge", "G", "L", "", &xf::Trigger::edge),
    };
    xf::Obelisk obelisk;
    obelisk.mana = 5;
    for (const map::XferRecord& rec :
         {map::XferRecord(obelisk), map::XferRecord(xf::RawBytes{{1, 2, 3}}), map::XferRecord(xf::Default{})}) {
        for (const FieldDesc& f : fields) {
            DocObject o = objectOf(rec);
            const DocObject before = o;
            EXPECT_EQ(f.get(o), FieldValue{}) << f.key;
            FieldValue v = realValue(1, 1);
            v.i = 50;
            v.s = "x";
            v.rgb = {9, 9, 9};
            f.set(o, v);
            EXPECT_EQ(o, before) << f.key;
        }
    }
}

} // namespace
} // namespace qor::mapedit
