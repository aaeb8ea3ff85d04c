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

Bytes sequence(std::size_t n, std::uint8_t first) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(first + i);
    return b;
}

TEST(InvisibleLightXfer, FixedLayoutWithItsGroupedPuts) {
    const Puts stored = Puts()
                            .u32(2)
                            .f32(-12.5f)
                            .u32(150)
                            .i32(-819200)
                            .u32s({255, 10, 40})
                            .u16(90)
                            .u16(45)
                            .u32(0xFFFF)
                            .u16(0x1D5)
                            .put(sequence(48, 1))
                            .put(sequence(16, 100))
                            .put(sequence(16, 200))
                            .u16(30)
                            .u16(15)
                            .u16(10)
                            .u32(77)
                            .u16(0xFFD3)
                            .u16(270)
                            .u8(0x80)
                            .u32(1);
    ASSERT_EQ(stored.b.size(), 137u);
    auto light = std::get<xfer::InvisibleLight>(decode("InvisibleLightXfer", 60, stored.b));
    EXPECT_EQ(light.intensity, -12.5f);
    EXPECT_EQ(light.intensityFixed, -819200);
    EXPECT_EQ(light.green, 10u);
    EXPECT_EQ(light.colorKeys[1], (xfer::Colour{4, 5, 6}));
    EXPECT_EQ(light.coneKeys[15], 215);
    EXPECT_EQ(light.rotationSpeed, -45);
    EXPECT_EQ(light.anti, 1u);
    expectPuts(light, 60, stored);

    Bytes shorter(stored.b.begin(), stored.b.end() - 1);
    EXPECT_EQ(errorOf([&] { decode("InvisibleLightXfer", 60, shorter); }),
              "InvisibleLightXfer: unexpected end of data (need 4 bytes, have 3) at offset 133");
    Bytes longer = stored.b;
    longer.push_back(0);
    EXPECT_EQ(errorOf([&] { decode("InvisibleLightXfer", 60, longer); }),
              "InvisibleLightXfer: 1 unread trailing bytes at offset 137");
}

TEST(RewardMarkerXfer, TrailingFieldsByVersion) {
    const Puts common = Puts()
                            .u32(0x9)
                            .u32(0x5)
                            .u16(2)
                            .str8("SPELL_HASTE")
                            .str8("")
                            .u16(0)
                            .u16(1)
                            .str8("Wolf")
                            .u32(1)
                            .u32(2)
                            .u32(3)
                            .u32(4)
                            .u32(5);
    for (std::uint16_t v : {60, 61, 62, 63}) {
        SCOPED_TRACE(v);
        Puts stored = common;
        if (v >= 62)
            stored.u32(3);
        if (v >= 63)
            stored.u8(0x81);
        auto m = std::get<xfer::RewardMarker>(decode("RewardMarkerXfer", v, stored.b));
        EXPECT_EQ(m.spells, (std::vector<std::string>{"SPELL_HASTE", ""}));
        EXPECT_TRUE(m.abilities.empty());
        EXPECT_EQ(m.guides, (std::vector<std::string>{"Wolf"}));
        EXPECT_EQ(m.reserved[4], 5u);
        EXPECT_EQ(m.chance, v >= 62 ? 3u : 0u);
        EXPECT_EQ(m.flags, v >= 63 ? 0x81 : 0);
        expectPuts(m, v, stored);
    }
    // Three empty lists are three zero counts.
    Bytes empty = writeXfer(xfer::RewardMarker{}, 60, {}, 0);
    EXPECT_EQ(empty.size(), 8u + 6 + 20);
    EXPECT_EQ(Bytes(empty.begin() + 8, empty.begin() + 14), Bytes(6, 0));
}

} // namespace
} // namespace qor::map
