#include "qor/audio/ima_adpcm_encoder.h"

#include "qor/audio/ima_adpcm.h"
#include "testdata/sound_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace qor::audio {
namespace {

std::vector<std::int16_t> ramp(std::size_t count) {
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::int16_t>((i * 37) % 20000 - 10000);
    return out;
}

TEST(ImaAdpcmEncoder, EncodedLengths) {
    struct Case {
        std::uint32_t channels;
        std::size_t samples;
        std::size_t bytes;
    };
    const std::vector<Case> cases = {
        {1, 22050, 11104},                        // 21 full blocks and one of 693 frames (352 bytes)
        {2, 2 * 1017, 1024}, {2, 2 * 1018, 1032}, // the 1018th frame: a header alone
        {1, 1, 4},           {2, 2, 8},
        {2, 1, 0}, // a sample short of a frame
        {1, 0, 0},           {2, 2 * 1017 + 1, 1024},
    };
    for (const Case& c : cases) {
        const std::uint32_t block = c.channels == 2 ? 1024 : 512;
        EXPECT_EQ(encodeImaAdpcmBlocks(ramp(c.samples), c.channels, block).size(), c.bytes)
            << c.channels << " channels, " << c.samples << " samples";
    }
    EXPECT_THROW(encodeImaAdpcmBlocks(ramp(4), 3, 1024), std::invalid_argument);
    EXPECT_THROW(encodeImaAdpcmBlocks(ramp(4), 2, 4), std::invalid_argument);
}

TEST(ImaAdpcmEncoder, BlocksCarryTheStepIndexAndStartAtTheirFirstSample) {
    const std::vector<std::int16_t> sound = testdata::sine(1000, 22050, 3000, 1, 20000);
    const std::vector<std::uint8_t> bytes = encodeImaAdpcmBlocks(sound, 1, 512);
    ASSERT_EQ(bytes.size(), 512u * 2 + 4 + 4 * ((3000 - 2034 + 6) / 8));
    // The first block starts from index 0; the decoder's state at the end of
    // a block is what the next block's header holds.
    EXPECT_EQ(bytes[2], 0);
    for (std::size_t block = 0; block < 2; ++block) {
        const std::uint8_t* b = bytes.data() + block * 512;
        ImaChannel state;
        state.predictor = static_cast<std::int16_t>(b[0] | b[1] << 8);
        state.index = b[2];
        for (std::size_t i = 4; i < 512; ++i) {
            state.decode(b[i] & 15U);
            state.decode(b[i] >> 4);
        }
        const std::uint8_t* next = b + 512;
        EXPECT_EQ(next[2], state.index) << block;
        EXPECT_NE(next[2], 0) << block;
        EXPECT_EQ(static_cast<std::int16_t>(next[0] | next[1] << 8), sound[(block + 1) * 1017]) << block;
    }
}

TEST(ImaAdpcmEncoder, DecodesBackCloseToTheSource) {
    for (std::uint32_t channels : {1U, 2U}) {
        const std::vector<std::int16_t> sound = testdata::sine(440, 22050, 5000, static_cast<std::uint16_t>(channels));
        const std::uint32_t block = channels == 2 ? 1024 : 512;
        const std::vector<std::uint8_t> bytes = encodeImaAdpcmBlocks(sound, channels, block);
        std::vector<std::int16_t> decoded;
        decodeImaAdpcm(bytes.data(), bytes.size(), channels, block, decoded);
        // Up to 7 frames coded from silence follow the end.
        ASSERT_GE(decoded.size(), sound.size());
        ASSERT_LT(decoded.size(), sound.size() + 8 * channels);
        // The step starts at its smallest, so the first frames lag behind.
        int worst = 0;
        for (std::size_t i = 32 * channels; i < sound.size(); ++i)
            worst = std::max(worst, std::abs(decoded[i] - sound[i]));
        EXPECT_LT(worst, 400) << channels;
    }
}

TEST(ImaAdpcmEncoder, ResamplingTo22050) {
    Pcm fast{44100, 1, ramp(100)};
    EXPECT_EQ(resampleTo22050(fast).size(), 50u);
    EXPECT_EQ(resampleTo22050(fast)[1], fast.samples[2]);

    Pcm slow{11025, 2, {}};
    for (int i = 0; i < 100; ++i)
        slow.samples.insert(slow.samples.end(), {static_cast<std::int16_t>(i * 100), static_cast<std::int16_t>(-i)});
    const std::vector<std::int16_t> up = resampleTo22050(slow);
    ASSERT_EQ(up.size(), 400u);
    EXPECT_EQ(up[2], 50); // halfway between frames 0 and 1
    EXPECT_EQ(up[3], -1); // -0.5 rounds away from zero
    for (std::size_t frame : {198U, 199U}) {
        EXPECT_EQ(up[frame * 2], 9900);
        EXPECT_EQ(up[frame * 2 + 1], -99);
    }

    EXPECT_EQ(resampleTo22050(Pcm{22050, 2, {1, 2, 3}}), (std::vector<std::int16_t>{1, 2, 3}));
    EXPECT_TRUE(resampleTo22050(Pcm{44100, 2, {7}}).empty());
    // Fewer frames than one output frame still give one.
    EXPECT_EQ(resampleTo22050(Pcm{96000, 1, {7, 8}}), (std::vector<std::int16_t>{7}));
}

} // namespace
} // namespace qor::audio
