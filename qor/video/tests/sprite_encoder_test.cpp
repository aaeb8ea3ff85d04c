#include "qor/video/sprite_encoder.h"

#include "qor/core/format_error.h"
#include "qor/video/sprite_decoder.h"
#include "testdata/image_bag_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace qor::testdata;
using qor::video::DecodedImage;
using qor::video::decodeSprite;
using qor::video::encodeSprite;

DecodedImage solid(std::uint8_t type, int width, int height, std::array<std::uint8_t, 4> rgba) {
    DecodedImage img;
    img.type = type;
    img.width = width;
    img.height = height;
    for (int i = 0; i < width * height; ++i)
        img.pixels.insert(img.pixels.end(), rgba.begin(), rgba.end());
    return img;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The operation bytes of a one-row sprite's runs, with their lengths.
std::vector<std::pair<int, int>> runsOfOneRow(const Bytes& record) {
    std::vector<std::pair<int, int>> runs;
    std::size_t at = 17;
    const std::uint32_t width = record[0] | record[1] << 8;
    for (std::uint32_t x = 0; x < width;) {
        const int op = record[at], length = record[at + 1];
        runs.emplace_back(op, length);
        at += 2 + static_cast<std::size_t>(length) * ((op & 15) == 4 ? 1 : (op & 15) == 1 ? 0 : 2);
        x += static_cast<std::uint32_t>(length);
    }
    return runs;
}

void expectSameImage(const DecodedImage& got, const DecodedImage& want, const std::string& what) {
    EXPECT_EQ(got.type, want.type) << what;
    EXPECT_EQ(got.width, want.width) << what;
    EXPECT_EQ(got.height, want.height) << what;
    EXPECT_EQ(got.offsetX, want.offsetX) << what;
    EXPECT_EQ(got.offsetY, want.offsetY) << what;
    EXPECT_EQ(got.headerByte, want.headerByte) << what;
    EXPECT_TRUE(got.pixels == want.pixels) << what;
    // A plane of no material and no plane say the same; only a material run
    // of no pixels makes the first.
    auto material = [](const DecodedImage& img, std::size_t i) { return img.materials.empty() ? 0 : img.materials[i]; };
    bool sameMaterials = true;
    for (std::size_t i = 0; i < got.pixels.size() / 4; ++i)
        sameMaterials = sameMaterials && material(got, i) == material(want, i);
    EXPECT_TRUE(sameMaterials) << what;
    EXPECT_TRUE(got.edgeMask == want.edgeMask) << what;
}

TEST(SpriteEncoder, GoldenRecords) {
    // A tile edge with nothing on it: rows 0 to 0, one skip over its pixel.
    EXPECT_EQ(encodeSprite(solid(1, 46, 46, {9, 9, 9, 0})), (Bytes{0, 0, 1, 1}));
    // No pixels: the header and the closing zeros.
    DecodedImage empty = solid(3, 0, 7, {});
    empty.offsetX = -5;
    empty.offsetY = 3;
    empty.headerByte = 0xAB;
    EXPECT_EQ(encodeSprite(empty), concat({spriteHeader(0, 7, -5, 3, 0xAB), {0, 0}}));
    // Pure red is exact in 4 and 5 bits: RGB555 wins.
    EXPECT_EQ(encodeSprite(solid(3, 1, 1, {255, 0, 0, 255})), concat({spriteHeader(1, 1), {2, 1, 0x00, 0x7C, 0, 0}}));
    EXPECT_EQ(encodeSprite(solid(3, 1, 1, {17, 34, 51, 255})), concat({spriteHeader(1, 1), {5, 1, 0x3F, 0x12, 0, 0}}));
    EXPECT_EQ(encodeSprite(solid(3, 1, 1, {16, 32, 48, 255}))[17], 2);
    // A nearly transparent black keeps its alpha as RGBA4444 0; decoded, it
    // is transparent black, which is a skip.
    const Bytes faint = encodeSprite(solid(3, 1, 1, {0, 0, 0, 5}));
    EXPECT_EQ(faint, concat({spriteHeader(1, 1), {5, 1, 0, 0, 0, 0}}));
    EXPECT_EQ(encodeSprite(decodeSprite(faint, 3)), concat({spriteHeader(1, 1), {1, 1, 0, 0}}));
    // Runs stop at 253 pixels.
    EXPECT_EQ(runsOfOneRow(encodeSprite(solid(4, 300, 1, {10, 20, 30, 255}))),
              (std::vector<std::pair<int, int>>{{2, 253}, {2, 47}}));
    // A full image: RGBA5551 with bit 15 for alpha below 128.
    EXPECT_EQ(encodeSprite(solid(7, 1, 1, {255, 255, 255, 127})), concat({spriteHeader(1, 1), {0xFF, 0xFF}}));
}

TEST(SpriteEncoder, RunOperationsByAlphaMaterialAndType) {
    struct Case {
        std::array<std::uint8_t, 4> rgba;
        std::uint8_t material; // 0: no plane
        bool rgb565;
        int op;
    };
    const std::vector<Case> cases = {
        {{200, 100, 50, 255}, 3, false, 0x24},                                      // material slot 2
        {{200, 100, 50, 0}, 3, false, 1},                                           // no alpha: the material is dropped
        {{17, 34, 51, 0}, 3, false, 5},                                             // ... and a colour kept as RGBA4444
        {{200, 100, 50, 128}, 16, true, 2},                                         // type 8 ignores materials
        {{17, 34, 51, 200}, 0, true, 2},                                            // and partial alpha
        {{17, 34, 51, 100}, 0, true, 1},       {{255, 255, 255, 128}, 0, false, 5}, // partial alpha
        {{0, 0, 0, 0}, 0, false, 1},           {{0, 0, 0, 255}, 0, false, 2},       // exact in both: RGB555
        {{8, 8, 8, 255}, 0, false, 2},                                              // exact in 5 bits only
    };
    for (const Case& c : cases) {
        DecodedImage img = solid(c.rgb565 ? 8 : 3, 1, 1, c.rgba);
        if (c.material)
            img.materials = {c.material};
        EXPECT_EQ(qor::video::chooseRunOp(img, 0, 0, c.rgb565), c.op)
            << int(c.rgba[0]) << "," << int(c.rgba[3]) << " m" << int(c.material);
    }

    // A type-8 sprite never holds material or RGBA4444 runs.
    DecodedImage mixed = solid(8, 4, 1, {17, 34, 51, 255});
    mixed.pixels[7] = 60;
    mixed.materials = {5, 5, 0, 0};
    for (auto [op, length] : runsOfOneRow(encodeSprite(mixed)))
        EXPECT_TRUE(op == 1 || op == 2) << op;

    // The grey level of a material pixel.
    DecodedImage grey = solid(3, 1, 1, {100, 150, 200, 255});
    grey.materials = {1};
    EXPECT_EQ(encodeSprite(grey)[19], (299 * 100 + 587 * 150 + 114 * 200 + 500) / 1000);
}

TEST(SpriteEncoder, RefusalsNameTheProblem) {
    struct Case {
        std::function<void(DecodedImage&)> change;
        std::string error;
    };
    const std::vector<Case> cases = {
        {[](DecodedImage& i) { i.type = 9; }, "can't encode image type 9"},
        {[](DecodedImage& i) { i.width = 1025; }, "image size 1025x46 out of range (0-1024)"},
        {[](DecodedImage& i) { i.height = -1; }, "image size 46x-1 out of range (0-1024)"},
        {[](DecodedImage& i) { i.type = 0, i.height = 45; }, "floor tiles and edges are 46x46, not 46x45"},
        {[](DecodedImage& i) { i.pixels.pop_back(); }, "image: pixels don't match its size"},
        {[](DecodedImage& i) { i.materials.assign(3, 0); }, "image: material plane doesn't match its size"},
        // Checked for every type, although a floor tile has no use for it.
        {[](DecodedImage& i) { i.type = 0, i.edgeMask.assign(3, 0); }, "image: edge mask doesn't match its size"},
        {[](DecodedImage& i) { i.materials.assign(46 * 46, 17); }, "sprite: material slot 16 (0-15 only)"},
        {[](DecodedImage& i) {
             i.type = 1;
             i.edgeMask.assign(46 * 46, 0);
             i.edgeMask[20 * 46 + 20] = 3;
         },
         "tile edge: mask code 3 (0-2 only)"},
    };
    for (const Case& c : cases) {
        DecodedImage img = solid(3, 46, 46, {1, 2, 3, 255});
        c.change(img);
        try {
            encodeSprite(img);
            ADD_FAILURE() << "accepted: " << c.error;
        } catch (const qor::FormatError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
    // A mask code outside the diamond is never looked at.
    DecodedImage edge = solid(1, 46, 46, {0, 0, 0, 0});
    edge.edgeMask.assign(46 * 46, 0);
    edge.edgeMask[0] = 3;
    EXPECT_EQ(encodeSprite(edge), (Bytes{0, 0, 1, 1}));
}

TEST(SpriteEncoder, RecordsOfEveryTypeComeBackAsDecoded) {
    std::vector<DrawnImage> drawn = {
        drawFloorTile(3),
        drawTileEdge(4),
        drawFullImage(2, 17, 9, 5),
        drawFullImage(7, 3, 30, 6),
        drawRunLengthSprite(8, 40, 30, 7),
        drawClassedImage(20, 6, 0x1234, 77, 16),
        drawShapeImage(5, 5, [](int x, int y) { return std::uint16_t(x * 0x421 ^ y << 15); })};
    for (std::uint8_t type = 3; type <= 6; ++type)
        for (std::uint32_t seed = 1; seed <= 3; ++seed)
            drawn.push_back(drawRunLengthSprite(type, 300, 4, seed * 11 + type));
    for (const DrawnImage& d : drawn) {
        const DecodedImage first = decodeSprite(d.record, d.type);
        const Bytes record = encodeSprite(first);
        const DecodedImage again = decodeSprite(record, d.type);
        expectSameImage(again, first, "type " + std::to_string(d.type) + " " + std::to_string(d.width));
        // Only the two closing zeros of a run-length sprite go unread.
        const bool runs = d.type >= 3 && d.type != 7;
        EXPECT_EQ(again.trailing, runs ? 2u : 0u);
        // The encoding is settled by the image: encoding again changes nothing.
        EXPECT_EQ(encodeSprite(again), record);
    }
}

TEST(SpriteEncoder, QuantisationTables) {
    int ties5 = 0, ties6 = 0;
    for (int v = 0; v < 256; ++v) {
        const auto b = static_cast<std::uint8_t>(v);
        EXPECT_EQ(qor::video::quantize4(b), static_cast<int>(std::lround(v * 15.0 / 255.0))) << v;
        auto check = [&](int code, int bits, auto widen, int& ties) {
            const int d = std::abs(widen(code) - v);
            if (code + 1 < (1 << bits)) {
                EXPECT_LE(d, std::abs(widen(code + 1) - v)) << v;
                ties += d == std::abs(widen(code + 1) - v);
            }
            if (code > 0) {
                EXPECT_LT(d, std::abs(widen(code - 1) - v)) << v;
            }
        };
        check(
            qor::video::quantize5(b), 5, [](int c) { return int(qor::video::expand5(unsigned(c))); }, ties5);
        check(
            qor::video::quantize6(b), 6, [](int c) { return int(qor::video::expand6(unsigned(c))); }, ties6);
    }
    EXPECT_EQ(ties5, 24);
    EXPECT_EQ(ties6, 60);
    for (unsigned c = 0; c < 32; ++c)
        EXPECT_EQ(qor::video::quantize5(qor::video::expand5(c)), c);
    for (unsigned c = 0; c < 64; ++c)
        EXPECT_EQ(qor::video::quantize6(qor::video::expand6(c)), c);
    EXPECT_TRUE(qor::video::isKnownImageType(8));
    EXPECT_FALSE(qor::video::isKnownImageType(9));
}

} // namespace
