#include "qor/video/bc7_encoder.h"

#include "qor/video/bc7_decoder.h"
#include "qor/video/pack_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using qor::video::decodeBc7Block;
using qor::video::encodeBc7Level;

// One 4 x 4 block: an image of one block, with nothing to trade for size.
void encodeBc7Block(const std::uint8_t* rgba, std::uint8_t* block) {
    const Bytes level = encodeBc7Level(rgba, 4, 4, 0);
    std::memcpy(block, level.data(), 16);
}

int modeOf(const std::uint8_t* block) {
    return block[0] == 0 ? 8 : __builtin_ctz(block[0]);
}

double psnr(const Bytes& a, const Bytes& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    if (sum == 0)
        return 99;
    return 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

Bytes roundTrip(const Bytes& rgba, int width, int height, float lambda = 0) {
    const Bytes blocks = encodeBc7Level(rgba.data(), width, height, lambda);
    const auto layout = qor::video::bc7LevelLayout(width, height, 1);
    EXPECT_EQ(blocks.size(), layout[0].size);
    return qor::video::decodeBc7Level(blocks.data(), blocks.size(), layout[0]);
}

Bytes gradient(int width, int height) {
    Bytes out(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = out.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
            p[0] = static_cast<std::uint8_t>(x * 255 / (width - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / (height - 1));
            p[2] = static_cast<std::uint8_t>((x + y) * 255 / (width + height - 2));
            p[3] = static_cast<std::uint8_t>(255 - x * 200 / (width - 1));
        }
    return out;
}

int maxDifference(const Bytes& a, const Bytes& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

TEST(Bc7Encoder, SmoothGradientKeepsDetail) {
    const Bytes image = gradient(64, 64);
    EXPECT_GE(psnr(image, roundTrip(image, 64, 64)), 36.0);
}

TEST(Bc7Encoder, BlocksOfKnownShapes) {
    struct Case {
        const char* what;
        std::vector<std::array<std::uint8_t, 4>> pixels; // 16, row by row
        int maxError;
        std::set<int> modes;
    };
    auto fill = [](std::array<std::uint8_t, 4> a, std::array<std::uint8_t, 4> b, std::uint16_t bMask) {
        std::vector<std::array<std::uint8_t, 4>> out;
        for (int i = 0; i < 16; ++i)
            out.push_back((bMask >> i) & 1 ? b : a);
        return out;
    };
    std::vector<Case> cases = {
        {"one colour", fill({12, 200, 99, 255}, {12, 200, 99, 255}, 0), 1, {6}},
        {"clear black", fill({0, 0, 0, 0}, {0, 0, 0, 0}, 0), 0, {6}},
        {"two colours", fill({255, 0, 0, 255}, {0, 0, 255, 255}, 0xCCCC), 2, {6, 1}},
        {"clear and opaque", fill({0, 0, 0, 0}, {200, 40, 10, 255}, 0xF0F0), 1, {6}},
    };
    // Four opaque colours in two halves: no one line holds them.
    {
        Case c{"opaque hard edge", {}, 12, {1}};
        for (int i = 0; i < 16; ++i) {
            const bool right = i % 4 >= 2;
            const bool odd = (i / 4) % 2 == 1;
            const auto green = static_cast<std::uint8_t>(right ? (odd ? 40 : 0) : (odd ? 200 : 160));
            c.pixels.push_back(right ? std::array<std::uint8_t, 4>{0, green, 255, 255}
                                     : std::array<std::uint8_t, 4>{255, green, 0, 255});
        }
        cases.push_back(c);
    }
    // Clear pixels beside two unlike opaque colours: alpha too.
    {
        Case c{"clear beside two colours", {}, 24, {7}};
        for (int i = 0; i < 16; ++i) {
            const int column = i % 4;
            c.pixels.push_back(column < 2    ? std::array<std::uint8_t, 4>{0, 0, 0, 0}
                               : (i / 4) % 2 ? std::array<std::uint8_t, 4>{255, 255, 0, 255}
                                             : std::array<std::uint8_t, 4>{0, 255, 255, 255});
        }
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        Bytes rgba;
        for (const auto& p : c.pixels)
            rgba.insert(rgba.end(), p.begin(), p.end());
        std::uint8_t block[16];
        encodeBc7Block(rgba.data(), block);
        Bytes decoded(64);
        decodeBc7Block(block, decoded.data());
        EXPECT_LE(maxDifference(rgba, decoded), c.maxError) << c.what;
        EXPECT_TRUE(c.modes.count(modeOf(block))) << c.what << ": mode " << modeOf(block);
    }
}

TEST(Bc7Encoder, LevelsArePaddedWithOpaqueBlack) {
    // 5 x 3 white: two blocks; what lies outside the image decodes opaque black.
    const Bytes white(5 * 3 * 4, 255);
    const Bytes blocks = encodeBc7Level(white.data(), 5, 3, 0);
    ASSERT_EQ(blocks.size(), 32u);
    const auto padded = qor::video::bc7LevelLayout(8, 4, 1);
    const Bytes decoded = qor::video::decodeBc7Level(blocks.data(), blocks.size(), padded[0]);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const std::uint8_t* p = decoded.data() + (y * 8 + x) * 4;
            const bool inside = x < 5 && y < 3;
            EXPECT_NEAR(p[0], inside ? 255 : 0, 2) << x << "," << y;
            EXPECT_NEAR(p[3], 255, 2) << x << "," << y;
        }
}

TEST(Bc7Encoder, RandomPixelsDecodeToValidBlocksOfKnownModes) {
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        Bytes rgba(64);
        const bool opaque = round % 2 == 0;
        for (std::size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = static_cast<std::uint8_t>(opaque && i % 4 == 3 ? 255 : rng());
        std::uint8_t block[16];
        encodeBc7Block(rgba.data(), block);
        const int mode = modeOf(block);
        EXPECT_TRUE(mode == 6 || mode == 1 || mode == 7) << mode;
        if (opaque) {
            Bytes decoded(64);
            decodeBc7Block(block, decoded.data());
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(decoded[std::size_t(i) * 4 + 3], 255);
        }
    }
}

TEST(Bc7Encoder, LambdaRepeatsBlocksForLittleLoss) {
    // A flat colour with faint noise: most blocks can repeat an earlier one.
    std::mt19937 rng(9);
    const int side = 64;
    Bytes rgba(std::size_t(side) * side * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : 120 + int(rng() % 3));
    auto distinct = [](const Bytes& blocks) {
        std::set<Bytes> seen;
        for (std::size_t i = 0; i < blocks.size(); i += 16)
            seen.insert(Bytes(blocks.begin() + long(i), blocks.begin() + long(i) + 16));
        return seen.size();
    };
    const Bytes plain = encodeBc7Level(rgba.data(), side, side, 0);
    const Bytes reduced = encodeBc7Level(rgba.data(), side, side, 4.0f);
    EXPECT_LT(distinct(reduced) * 4, distinct(plain));
    const auto layout = qor::video::bc7LevelLayout(side, side, 1);
    EXPECT_GE(psnr(rgba, qor::video::decodeBc7Level(reduced.data(), reduced.size(), layout[0])), 36.0);
}

TEST(Bc7Encoder, CallsOnManyThreadsGiveTheSameBytes) {
    const Bytes image = gradient(96, 40);
    const Bytes expected = encodeBc7Level(image.data(), 96, 40, 0.5f);
    std::vector<Bytes> results(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] { results[t] = encodeBc7Level(image.data(), 96, 40, 0.5f); });
    for (auto& thread : threads)
        thread.join();
    for (const Bytes& r : results)
        EXPECT_EQ(r, expected);
}

} // namespace
