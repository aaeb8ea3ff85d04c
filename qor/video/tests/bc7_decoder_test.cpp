#include "qor/video/bc7_decoder.h"

#include "qor/video/bc7_tables.h"
#include "testdata/byte_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<int, 4>;

// A block written field by field, least significant bit first.
class BlockWriter {
public:
    BlockWriter& put(unsigned value, int bits) {
        for (int i = 0; i < bits; ++i, ++position_)
            if ((value >> i) & 1)
                block_[static_cast<std::size_t>(position_ / 8)] |= static_cast<std::uint8_t>(1 << (position_ % 8));
        return *this;
    }
    BlockWriter& mode(int m) { return put(1u << m, m + 1); }
    // The same value for each of the listed endpoints, channel by channel.
    BlockWriter& each(std::initializer_list<unsigned> values, int bits) {
        for (unsigned v : values)
            put(v, bits);
        return *this;
    }
    std::array<std::uint8_t, 16> done() const {
        EXPECT_EQ(position_, 128);
        return block_;
    }

private:
    std::array<std::uint8_t, 16> block_{};
    int position_ = 0;
};

std::array<Rgba, 16> decode(const std::array<std::uint8_t, 16>& block) {
    std::uint8_t out[64];
    qor::video::decodeBc7Block(block.data(), out);
    std::array<Rgba, 16> pixels;
    for (int i = 0; i < 16; ++i)
        pixels[static_cast<std::size_t>(i)] = {out[i * 4], out[i * 4 + 1], out[i * 4 + 2], out[i * 4 + 3]};
    return pixels;
}

Rgba grey(int v, int a = 255) {
    return {v, v, v, a};
}

TEST(Bc7Decoder, TablesHoldTheirAnchorsInTheirSubsets) {
    using namespace qor::video::bc7;
    for (int p = 0; p < 64; ++p) {
        EXPECT_EQ(kTwoSubsetMasks[static_cast<std::size_t>(p)] & 1, 0) << p;
        EXPECT_TRUE((kTwoSubsetMasks[static_cast<std::size_t>(p)] >> kTwoSubsetAnchor[static_cast<std::size_t>(p)]) & 1)
            << p;
        const auto& subset = kThreeSubsets.subset[static_cast<std::size_t>(p)];
        EXPECT_EQ(subset[0], 0) << p;
        EXPECT_EQ(subset[kThreeSubsetAnchor1[static_cast<std::size_t>(p)]], 1) << p;
        EXPECT_EQ(subset[kThreeSubsetAnchor2[static_cast<std::size_t>(p)]], 2) << p;
    }
}

// Endpoints are chosen so that the 8-bit values are easy to work out: a
// channel of n bits widens by repeating its top bits (5 bits: 16 -> 132,
// 30 -> 247; 6 bits: 20 -> 81, 40 -> 162; 7 bits: 1 -> 2, 64 -> 129); a
// weight w gives ((64 - w) e0 + w e1 + 32) / 64 (0 to 255: w 21 -> 84,
// w 27 -> 108, w 37 -> 147, w 43 -> 171).
TEST(Bc7Decoder, HandMadeBlocksOfEachMode) {
    // Mode 0: partition 0 (subsets 0011 0011 0221 2222, anchors 3 and 15),
    // 4-bit endpoints and a p-bit each.
    BlockWriter m0;
    m0.mode(0).put(0, 4);
    for (int c = 0; c < 3; ++c)
        m0.each({0, 15, 8, 8, 15, 15}, 4);
    m0.each({0, 1, 0, 0, 0, 0}, 1);
    for (int i = 0; i < 16; ++i)
        m0.put(i == 1 ? 7 : i == 4 ? 4 : 0, (i == 0 || i == 3 || i == 15) ? 2 : 3);
    auto p0 = decode(m0.done());
    EXPECT_EQ(p0[0], grey(0));
    EXPECT_EQ(p0[1], grey(255));
    EXPECT_EQ(p0[4], grey(147));
    EXPECT_EQ(p0[2], grey(132));
    EXPECT_EQ(p0[9], grey(247));

    // Mode 1: partition 13 (rows 2 and 3 in subset 1, anchor 15), 6-bit
    // endpoints, one shared p-bit per subset.
    BlockWriter m1;
    m1.mode(1).put(13, 6);
    for (int c = 0; c < 3; ++c)
        m1.each({0, 63, 32, 32}, 6);
    m1.each({1, 0}, 1);
    for (int i = 0; i < 16; ++i)
        m1.put(i == 7 ? 7 : i == 4 ? 4 : 0, (i == 0 || i == 15) ? 2 : 3);
    auto p1 = decode(m1.done());
    EXPECT_EQ(p1[0], grey(2));
    EXPECT_EQ(p1[7], grey(255));
    EXPECT_EQ(p1[4], grey(148)); // (27 * 2 + 37 * 255 + 32) / 64
    EXPECT_EQ(p1[8], grey(129));

    // Mode 2: partition 0 of three subsets, 5-bit endpoints, 2-bit indices.
    BlockWriter m2;
    m2.mode(2).put(0, 6);
    for (int c = 0; c < 3; ++c)
        m2.each({0, 31, 16, 16, 30, 30}, 5);
    for (int i = 0; i < 16; ++i)
        m2.put(i == 1 ? 3 : i == 4 ? 1 : 0, (i == 0 || i == 3 || i == 15) ? 1 : 2);
    auto p2 = decode(m2.done());
    EXPECT_EQ(p2[1], grey(255));
    EXPECT_EQ(p2[4], grey(84));
    EXPECT_EQ(p2[6], grey(132));
    EXPECT_EQ(p2[12], grey(247));

    // Mode 3: partition 13, 7-bit endpoints and a p-bit each.
    BlockWriter m3;
    m3.mode(3).put(13, 6);
    for (int c = 0; c < 3; ++c)
        m3.each({0, 127, 50, 50}, 7);
    m3.each({0, 1, 1, 1}, 1);
    for (int i = 0; i < 16; ++i)
        m3.put(i == 5 ? 2 : 0, (i == 0 || i == 15) ? 1 : 2);
    auto p3 = decode(m3.done());
    EXPECT_EQ(p3[5], grey(171));
    EXPECT_EQ(p3[8], grey(101));

    // Mode 4 with the index-selection bit set: colour takes the 3-bit indices,
    // alpha the 2-bit ones; cleared, the other way round.
    for (unsigned selection : {1u, 0u}) {
        BlockWriter m4;
        m4.mode(4).put(0, 2).put(selection, 1);
        for (int c = 0; c < 3; ++c)
            m4.each({0, 31}, 5);
        m4.each({0, 63}, 6);
        for (int i = 0; i < 16; ++i)
            m4.put(i == 0 ? 0 : 2, i == 0 ? 1 : 2);
        for (int i = 0; i < 16; ++i)
            m4.put(i == 0 ? 3 : 7, i == 0 ? 2 : 3);
        auto p4 = decode(m4.done());
        if (selection) {
            EXPECT_EQ(p4[0], grey(108, 0));
            EXPECT_EQ(p4[1], grey(255, 171));
        } else {
            EXPECT_EQ(p4[0], grey(0, 108));
            EXPECT_EQ(p4[1], grey(171, 255));
        }
    }

    // Mode 5 with rotation 1: alpha and red trade places.
    BlockWriter m5;
    m5.mode(5).put(1, 2);
    m5.each({0, 127}, 7).each({64, 64}, 7).each({10, 10}, 7);
    m5.each({0, 255}, 8);
    for (int i = 0; i < 16; ++i)
        m5.put(i == 0 ? 1 : 3, i == 0 ? 1 : 2);
    for (int i = 0; i < 16; ++i)
        m5.put(i == 0 ? 0 : 2, i == 0 ? 1 : 2);
    auto p5 = decode(m5.done());
    EXPECT_EQ(p5[0], (Rgba{0, 129, 20, 84}));
    EXPECT_EQ(p5[1], (Rgba{171, 129, 20, 255}));

    // Mode 6: one subset, 7-bit endpoints with p-bits, 4-bit indices 0..15.
    BlockWriter m6;
    m6.mode(6);
    m6.each({0, 127}, 7).each({0, 127}, 7).each({0, 127}, 7).each({0, 127}, 7);
    m6.each({0, 1}, 1);
    for (int i = 0; i < 16; ++i)
        m6.put(static_cast<unsigned>(i), i == 0 ? 3 : 4);
    auto p6 = decode(m6.done());
    const int ramp[16] = {0, 16, 36, 52, 68, 84, 104, 120, 135, 151, 171, 187, 203, 219, 239, 255};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p6[static_cast<std::size_t>(i)], grey(ramp[i], ramp[i])) << i;

    // Mode 7: two subsets with alpha, 5-bit endpoints and p-bits.
    BlockWriter m7;
    m7.mode(7).put(13, 6);
    for (int c = 0; c < 3; ++c)
        m7.each({0, 31, 10, 10}, 5);
    m7.each({0, 31, 20, 20}, 5);
    m7.each({0, 1, 0, 0}, 1);
    for (int i = 0; i < 16; ++i)
        m7.put(i == 1 ? 1 : 0, (i == 0 || i == 15) ? 1 : 2);
    auto p7 = decode(m7.done());
    EXPECT_EQ(p7[1], grey(84, 84));
    EXPECT_EQ(p7[9], grey(81, 162));

    // The reserved mode, and a block of zero bytes: transparent black.
    std::array<std::uint8_t, 16> reserved{};
    reserved.fill(0xFF);
    reserved[0] = 0;
    for (const Rgba& p : decode(reserved))
        EXPECT_EQ(p, (Rgba{0, 0, 0, 0}));
    for (const Rgba& p : decode(std::array<std::uint8_t, 16>{}))
        EXPECT_EQ(p, (Rgba{0, 0, 0, 0}));
}

TEST(Bc7Decoder, LevelLayoutAndLevels) {
    auto layout = qor::video::bc7LevelLayout(5, 3, 3);
    ASSERT_EQ(layout.size(), 3u);
    EXPECT_EQ(layout[0].width, 5);
    EXPECT_EQ(layout[0].paddedWidth, 8);
    EXPECT_EQ(layout[0].paddedHeight, 4);
    EXPECT_EQ(layout[0].size, 32u);
    EXPECT_EQ(layout[1].width, 3);
    EXPECT_EQ(layout[1].height, 2);
    EXPECT_EQ(layout[1].offset, 32u);
    EXPECT_EQ(layout[1].size, 16u);
    EXPECT_EQ(layout[2].width, 2);
    EXPECT_EQ(layout[2].height, 1);
    EXPECT_EQ(layout[2].offset, 48u);
    EXPECT_EQ(qor::video::packedImageSize(5, 3, 1, 3, 3), 64u);
    EXPECT_EQ(qor::video::packedImageSize(5, 3, 7, 3, 3), 64u + 30u);
    EXPECT_EQ(qor::video::packedImageSize(5, 3, 5, 1, 0), 75u);
    EXPECT_EQ(qor::video::packedImageSize(5, 3, 2, 0, 0), 15u);
    EXPECT_EQ(qor::video::packedImageSize(16384, 16384, 1, 0, 0), 1ull << 30);

    // A 5 x 5 level: four blocks, a 5 x 5 area of them copied.
    auto five = qor::video::bc7LevelLayout(5, 5, 1)[0];
    ASSERT_EQ(five.size, 64u);
    Bytes blocks(64, 0);
    for (int b = 0; b < 4; ++b) { // mode 6, every pixel the second endpoint: 255 grey
        BlockWriter w;
        w.mode(6).each({0, 127}, 7).each({0, 127}, 7).each({0, 127}, 7).each({0, 127}, 7).each({0, 1}, 1);
        for (int i = 0; i < 16; ++i)
            w.put(i == 0 ? 7 : 15, i == 0 ? 3 : 4);
        auto block = w.done();
        std::copy(block.begin(), block.end(), blocks.begin() + b * 16);
    }
    blocks[3 * 16] = 0; // the last block reserved: transparent black
    auto pixels = qor::video::decodeBc7Level(blocks.data(), blocks.size(), five);
    ASSERT_EQ(pixels.size(), 100u);
    // Each block's first pixel is its anchor, whose largest index is 7 (weight 30).
    EXPECT_EQ(pixels[0], 120);
    EXPECT_EQ(pixels[(0 * 5 + 3) * 4], 255);
    EXPECT_EQ(pixels[(0 * 5 + 4) * 4 + 3], 120);
    EXPECT_EQ(pixels[(1 * 5 + 1) * 4], 255);
    EXPECT_EQ(pixels[(4 * 5 + 4) * 4 + 3], 0);
    EXPECT_EQ(qor::testdata::errorOf([&] { qor::video::decodeBc7Level(blocks.data(), 48, five); }),
              "image pack: BC7 blocks don't match their level's size");
}

} // namespace
