#include "qorcontent/images/bc7_levels.h"

#include "qor/video/bc7_decoder.h"
#include "qor/video/pack_format.h"
#include "testdata/hd_pack_builder.h"
#include "testdata/image_bag_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using videotools::encodeBc7;
using videotools::mipLevels;

Bytes filled(int width, int height, std::array<std::uint8_t, 4> colour) {
    Bytes out;
    for (int i = 0; i < width * height; ++i)
        out.insert(out.end(), colour.begin(), colour.end());
    return out;
}

double psnr(const Bytes& a, const Bytes& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

Bytes decodedLevel0(const Bytes& rgba, int width, int height) {
    const auto levels = encodeBc7(rgba, width, height, 0);
    const auto layout = qor::video::bc7LevelLayout(width, height, 1);
    return qor::video::decodeBc7Level(levels[0].data(), levels[0].size(), layout[0]);
}

TEST(Bc7Levels, ChainSizesAndBlockBytes) {
    struct Case {
        int width, height;
        std::vector<std::pair<int, int>> sizes;
        std::vector<std::size_t> bytes; // empty: not encoded here
    };
    const Case cases[] = {
        {64, 64, {{64, 64}, {32, 32}, {16, 16}, {8, 8}}, {4096, 1024, 256, 64}},
        {1024, 1024, {{1024, 1024}, {512, 512}, {256, 256}, {128, 128}, {64, 64}}, {}},
        {30, 20, {{30, 20}, {15, 10}}, {640, 192}},
        {17, 17, {{17, 17}, {9, 9}}, {400, 144}},
        {15, 200, {{15, 200}}, {3200}},
        {5, 3, {{5, 3}}, {32}},
        {16, 16, {{16, 16}, {8, 8}}, {256, 64}},
    };
    for (const Case& c : cases) {
        const Bytes rgba = filled(c.width, c.height, {10, 20, 30, 255});
        const auto chain = mipLevels(rgba, c.width, c.height);
        ASSERT_EQ(chain.size(), c.sizes.size()) << c.width << "x" << c.height;
        for (std::size_t i = 0; i < chain.size(); ++i) {
            EXPECT_EQ(chain[i].width, c.sizes[i].first) << c.width << "x" << c.height << " level " << i;
            EXPECT_EQ(chain[i].height, c.sizes[i].second) << c.width << "x" << c.height << " level " << i;
            EXPECT_EQ(chain[i].rgba.size(), std::size_t(chain[i].width) * std::size_t(chain[i].height) * 4);
        }
        if (c.bytes.empty())
            continue;
        const auto levels = encodeBc7(rgba, c.width, c.height, 0);
        ASSERT_EQ(levels.size(), c.bytes.size()) << c.width << "x" << c.height;
        for (std::size_t i = 0; i < levels.size(); ++i)
            EXPECT_EQ(levels[i].size(), c.bytes[i]) << c.width << "x" << c.height << " level " << i;
    }
}

TEST(Bc7Levels, HalvingWeighsColourByAlpha) {
    // 16 x 16, its top-left 2 x 2 block: one opaque red pixel and three clear
    // ones (of another colour, which must not bleed in); the next block all
    // clear.
    Bytes rgba = filled(16, 16, {0, 200, 0, 0});
    auto at = [&](int x, int y) { return rgba.data() + (y * 16 + x) * 4; };
    std::uint8_t* red = at(0, 0);
    red[0] = 255, red[1] = 0, red[2] = 0, red[3] = 255;
    const auto chain = mipLevels(rgba, 16, 16);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(Bytes(chain[1].rgba.begin(), chain[1].rgba.begin() + 4), (Bytes{255, 0, 0, 64}));
    EXPECT_EQ(Bytes(chain[1].rgba.begin() + 4, chain[1].rgba.begin() + 8), (Bytes{0, 0, 0, 0}));
}

TEST(Bc7Levels, OddSidesAverageOnlyThePixelsInside) {
    // 17 x 17: the last column holds 200, the last row 100, the corner 50,
    // all else 0, every pixel opaque. The second level's last column and
    // row average two source pixels, its corner one.
    Bytes rgba = filled(17, 17, {0, 0, 0, 255});
    for (int i = 0; i < 17; ++i) {
        rgba[std::size_t(i * 17 + 16) * 4] = 200;
        rgba[std::size_t(16 * 17 + i) * 4] = 100;
    }
    rgba[std::size_t(16 * 17 + 16) * 4] = 50;
    const auto chain = mipLevels(rgba, 17, 17);
    ASSERT_EQ(chain.size(), 2u);
    const videotools::MipLevel& half = chain[1];
    auto red = [&](int x, int y) { return half.rgba[std::size_t(y * 9 + x) * 4]; };
    EXPECT_EQ(red(8, 0), 200); // (200 + 200) / 2
    EXPECT_EQ(red(0, 8), 100); // (100 + 100) / 2
    EXPECT_EQ(red(8, 8), 50);  // the corner alone
    EXPECT_EQ(red(7, 7), 0);   // four pixels of 0
    EXPECT_EQ(half.rgba[std::size_t(8 * 9 + 8) * 4 + 3], 255);
}

TEST(Bc7Levels, PaddingIsOpaqueBlack) {
    const Bytes clear = filled(5, 3, {0, 0, 0, 0});
    const auto levels = encodeBc7(clear, 5, 3, 0);
    ASSERT_EQ(levels.size(), 1u);
    ASSERT_EQ(levels[0].size(), 32u);
    const auto padded = qor::video::bc7LevelLayout(8, 4, 1);
    const Bytes decoded = qor::video::decodeBc7Level(levels[0].data(), levels[0].size(), padded[0]);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_NEAR(decoded[std::size_t(y * 8 + x) * 4 + 3], x < 5 && y < 3 ? 0 : 255, 1) << x << "," << y;
}

TEST(Bc7Levels, EmptyOrMismatchedImagesAreRefused) {
    const Bytes none;
    for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-1, 4}}) {
        try {
            encodeBc7(none, w, h, 0);
            ADD_FAILURE() << w << "x" << h;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "encodeBc7: empty image");
        }
    }
    EXPECT_THROW(encodeBc7(Bytes(15), 2, 2, 0), std::invalid_argument);
    EXPECT_THROW(mipLevels(Bytes(64 * 4), 65536, 65536), std::invalid_argument);
}

TEST(Bc7Levels, FidelityOfGradientsAndSprites) {
    Bytes gradient(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = gradient.data() + (y * 64 + x) * 4;
            p[0] = static_cast<std::uint8_t>(x * 4);
            p[1] = static_cast<std::uint8_t>(y * 4);
            p[2] = static_cast<std::uint8_t>(255 - (x + y) * 2);
            p[3] = static_cast<std::uint8_t>(128 + x * 2);
        }
    EXPECT_GE(psnr(gradient, decodedLevel0(gradient, 64, 64)), 36.0);

    // The bag's sprites as HD images, drawn at twice their size (every pixel
    // of noise a 2 x 2 square, so a block holds four colours).
    const auto bag = qor::testdata::syntheticImageBag(2, 6, 3);
    for (std::size_t i = 0; i < bag.images.size(); ++i) {
        const auto hd = qor::testdata::scaledPackImage(bag.images[i], 2, "img" + std::to_string(i));
        const double value = psnr(hd.pixels, decodedLevel0(hd.pixels, hd.width, hd.height));
        EXPECT_GE(value, 30.0) << "image " << i;
    }
}

} // namespace
