#include "qor/map/xfer_registry.h"

#include "qor/core/byte_writer.h"
#include "qor/map/tests/xfer_test_puts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::map {
namespace {

using xfertest::Bytes;
using xfertest::errorOf;
using xfertest::Puts;

XferRecord decode(const char* kind, std::uint16_t version, const Bytes& b) {
    return readXfer(kind, version, b.data(), b.size(), {}, 0);
}

void expectPuts(const XferRecord& rec, std::uint16_t version, const Puts& expected) {
    ByteWriter w = xfertest::foldingWriter();
    putXfer(w, rec, version, {}, 0);
    EXPECT_EQ(w.bytes, expected.b);
    EXPECT_EQ(w.crc, expected.crc());
}

Puts triggerStart() {
    // Six one-byte colour puts: edge, then back.
    return Puts().u32(40).u32(30).u8(255).u8(128).u8(0).u8(1).u8(2).u8(3).u32(0x2);
}

TEST(TriggerXfer, LayoutAtBothVersions) {
    const Puts v60 = triggerStart().handler().handler().handler().u32(0).u32(0).u8(0).u8(0);
    EXPECT_EQ(v60.b.size(), 58u);
    const Puts v61 = triggerStart()
                         .handler(1, "OnPress", 2)
                         .handler(-1, "", 0)
                         .handler(0, "Touch", 1)
                         .u32(0x4)
                         .u32(0x80)
                         .u8(3)
                         .u8(4)
                         .u8(5)
                         .u8(0xEE)
                         .u32(1);
    EXPECT_EQ(v61.b.size(), 34u + 3 * 10 + 7 + 5);

    auto t60 = std::get<xfer::Trigger>(decode("TriggerXfer", 60, v60.b));
    EXPECT_EQ(t60.edge, (xfer::Colour{255, 128, 0}));
    EXPECT_EQ(t60.back, (xfer::Colour{1, 2, 3}));
    EXPECT_EQ(t60.flags, 2u);
    EXPECT_EQ(t60.state, 0);
    expectPuts(t60, 60, v60);

    auto t61 = std::get<xfer::Trigger>(decode("TriggerXfer", 61, v61.b));
    EXPECT_EQ(t61.onPressed, (ScriptHandler{1, "OnPress", 2}));
    EXPECT_EQ(t61.onReleased.version, -1);
    EXPECT_EQ(t61.onCollided.name, "Touch");
    EXPECT_EQ(t61.allowedTeam, 3);
    EXPECT_EQ(t61.ignoredTeam, 4);
    EXPECT_EQ(t61.state, 5);
    EXPECT_EQ(t61.stateByte, 0xEE);
    EXPECT_EQ(t61.anim, 1u);
    expectPuts(t61, 61, v61);
    // The version-61 fields are not written at 60.
    EXPECT_EQ(writeXfer(t61, 60, {}, 0).size(), v61.b.size() - 6);
}

TEST(HoleXfer, FallPointIsOnePutAndSigned) {
    const Puts stored = Puts().u32(1).handler(1, "Fell", 0).u32s({0xFFFFFF9Cu, 2500}).u32(900).u16(30);
    EXPECT_EQ(stored.b.size(), 18u + 14);
    auto hole = std::get<xfer::Hole>(decode("HoleXfer", 60, stored.b));
    EXPECT_EQ(hole.fallX, -100);
    EXPECT_EQ(hole.fallY, 2500);
    EXPECT_EQ(hole.timeout, 30);
    expectPuts(hole, 60, stored);
}

TEST(FixtureXfer, HandlersTheGameCannotLoadAreRefused) {
    xfer::Trigger trigger;
    trigger.onReleased.version = 2;
    xfer::Hole hole;
    hole.onStepped.name.assign(1024, 'h');
    for (const XferRecord& rec : {XferRecord(trigger), XferRecord(hole)})
        EXPECT_EQ(errorOf([&] { writeXfer(rec, 60, {}, 0); }), "script handler the game can't load");

    Bytes bad = triggerStart().handler().handler(2, "", 0).b;
    EXPECT_EQ(errorOf([&] { decode("TriggerXfer", 60, bad); }),
              "TriggerXfer: unsupported script handler version 2 at offset 30");
}

TEST(ExitXfer, MapNamesLongerThanTheGamesBufferAreReadAndWrittenWhole) {
    for (const std::size_t n : {std::size_t{79}, std::size_t{80}, std::size_t{100}, std::size_t{255}}) {
        const std::string name(n, 'm');
        const Bytes stored = Puts().str32(name).f32(1).f32(2).b;
        const auto exit = std::get<xfer::Exit>(decode("ExitXfer", 60, stored));
        EXPECT_EQ(exit.map, name);
        expectPuts(exit, 60, Puts().str32(name).f32(1).f32(2));
    }
}

} // namespace
} // namespace qor::map
