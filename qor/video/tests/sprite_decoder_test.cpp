#include "qor/video/sprite_decoder.h"

#include "testdata/byte_builder.h"
#include "testdata/image_bag_builder.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace qor::testdata;
using qor::video::decodeSprite;
using Rgba = std::array<int, 4>;

Rgba pixel(const qor::video::DecodedImage& img, int x, int y) {
    const std::uint8_t* p = img.pixels.data() + (y * img.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A one-row sprite of the given type holding one run.
Bytes oneRun(std::uint8_t type, std::uint8_t op, const Bytes& data, std::uint8_t count = 1) {
    Bytes r = spriteHeader(count, 1);
    r.push_back(op);
    r.push_back(count);
    r.insert(r.end(), data.begin(), data.end());
    (void)type;
    return r;
}

TEST(SpriteDecoder, ColourConversionsPerType) {
    struct Case {
        std::uint8_t type;
        std::uint8_t op;
        Bytes data;
        Rgba want;
    };
    const std::vector<Case> cases = {
        {8, 0x02, {0x00, 0xF8}, {255, 0, 0, 255}}, // 0xF800 as RGB565
        {3, 0x02, {0x00, 0xF8}, {247, 0, 0, 255}}, // as RGB555: bit 15 ignored
        {4, 0x07, {0x00, 0xF8}, {247, 0, 0, 255}},   {5, 0x02, {0x00, 0x7C}, {255, 0, 0, 255}}, // 0x7C00
        {6, 0x72, {0x00, 0x7C}, {255, 0, 0, 255}},   // high bits of a colour op ignored
        {8, 0x02, {0x00, 0x7C}, {123, 130, 0, 255}}, // 0x7C00 as RGB565
        {8, 0x02, {0x1F, 0x00}, {0, 0, 255, 255}},   {3, 0x02, {0xE0, 0x03}, {0, 255, 0, 255}}, // 0x03E0
        {5, 0x05, {0x0F, 0xF0}, {255, 0, 0, 255}},  // RGBA4444 red 15, alpha 15
        {3, 0x05, {0x84, 0x21}, {34, 17, 136, 68}}, // 0x2184
        {5, 0x34, {128}, {128, 128, 128, 255}},     // material run, slot 3
    };
    for (const Case& c : cases) {
        auto img = decodeSprite(oneRun(c.type, c.op, c.data), c.type);
        EXPECT_EQ(pixel(img, 0, 0), c.want) << "type " << int(c.type) << " op " << int(c.op);
        EXPECT_EQ(img.trailing, 0u);
    }
    auto material = decodeSprite(oneRun(5, 0x34, {128}), 5);
    ASSERT_EQ(material.materials.size(), 1u);
    EXPECT_EQ(material.materials[0], 4);
    EXPECT_TRUE(decodeSprite(oneRun(5, 0x02, {0, 0}), 5).materials.empty());

    // Type 2: alpha from bit 15, the colour kept under zero alpha.
    Bytes full = spriteHeader(2, 1, -3, 4, 0xAB);
    for (int b : {0x1F, 0x80, 0x1F, 0x00})
        full.push_back(static_cast<std::uint8_t>(b));
    auto img = decodeSprite(full, 2);
    EXPECT_EQ(pixel(img, 0, 0), (Rgba{0, 0, 255, 0}));
    EXPECT_EQ(pixel(img, 1, 0), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(img.offsetX, -3);
    EXPECT_EQ(img.offsetY, 4);
    EXPECT_EQ(img.headerByte, 0xAB);
    EXPECT_EQ(decodeSprite(full, 7).pixels, img.pixels);
}

TEST(SpriteDecoder, FloorTileDiamond) {
    DrawnImage tile = drawFloorTile(5);
    ASSERT_EQ(tile.record.size(), 2116u);
    auto img = decodeSprite(tile.record, 0);
    EXPECT_EQ(img.width, 46);
    EXPECT_EQ(img.trailing, 0u);
    EXPECT_EQ(img.pixels, tile.rgba);
    EXPECT_EQ(pixel(img, 23, 0)[3], 255);
    EXPECT_EQ(pixel(img, 22, 0)[3], 0);
    for (int y = 0; y < 46; ++y)
        EXPECT_EQ(pixel(img, 0, y), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(pixel(img, 1, 22)[3], 255);
    EXPECT_EQ(pixel(img, 45, 23)[3], 255);

    Bytes extra = tile.record;
    extra.push_back(9);
    EXPECT_EQ(decodeSprite(extra, 0).trailing, 1u);
    Bytes shortTile(tile.record.begin(), tile.record.end() - 1);
    EXPECT_EQ(errorOf([&] { decodeSprite(shortTile, 0); }),
              "image: unexpected end of data (need 2 bytes, have 1) at offset 2114");
}

TEST(SpriteDecoder, TileEdges) {
    DrawnImage edge = drawTileEdge(11);
    auto img = decodeSprite(edge.record, 1);
    EXPECT_EQ(img.pixels, edge.rgba);
    EXPECT_EQ(img.edgeMask, edge.edgeMask);
    EXPECT_TRUE(img.materials.empty());

    auto empty = decodeSprite(Bytes{10, 9}, 1);
    EXPECT_EQ(empty.edgeMask, Bytes(46 * 46, 0));
    EXPECT_EQ(empty.pixels, Bytes(46 * 46 * 4, 0));

    // Row 0 spans one pixel, at column 23.
    auto one = decodeSprite(Bytes{0, 0, 9, 0, 2, 1, 0x00, 0x7C}, 1);
    EXPECT_EQ(pixel(one, 23, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(one.edgeMask[23], 1);
    auto taken = decodeSprite(Bytes{0, 0, 3, 1}, 1);
    EXPECT_EQ(taken.edgeMask[23], 2);
    EXPECT_EQ(pixel(taken, 23, 0), (Rgba{0, 0, 0, 0}));

    struct Case {
        Bytes record;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{0, 46}, "image: edge rows out of range at offset 2"},
        {{0, 0, 2, 2, 0, 0, 0, 0}, "image: edge run crosses the end of a row at offset 4"},
        {{0, 0, 9, 1}, "image: invalid edge op 9 at offset 4"},
        {{0, 0, 2, 1, 0}, "image: unexpected end of data (need 2 bytes, have 1) at offset 4"},
        {{0, 1, 1, 1}, "image: unexpected end of data (need 1 bytes, have 0) at offset 4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { decodeSprite(c.record, 1); }), c.error);
}

TEST(SpriteDecoder, RunLengthSpritesOfEveryType) {
    for (std::uint8_t type : {3, 4, 5, 6, 8}) {
        DrawnImage drawn = drawRunLengthSprite(type, 70, 23, type);
        auto img = decodeSprite(drawn.record, type);
        EXPECT_EQ(img.width, 70);
        EXPECT_EQ(img.height, 23);
        EXPECT_EQ(img.offsetX, drawn.offsetX);
        EXPECT_EQ(img.offsetY, drawn.offsetY);
        EXPECT_EQ(img.headerByte, drawn.headerByte);
        EXPECT_EQ(img.pixels, drawn.rgba) << int(type);
        EXPECT_EQ(img.materials, drawn.materials) << int(type);
        EXPECT_TRUE(img.edgeMask.empty());
    }
    for (std::uint8_t type : {2, 7}) {
        DrawnImage drawn = drawFullImage(type, 9, 5, 3);
        EXPECT_EQ(decodeSprite(drawn.record, type).pixels, drawn.rgba);
    }
    // A sprite of width 0 reads no runs, whatever its height.
    auto none = decodeSprite(spriteHeader(0, 500), 3);
    EXPECT_EQ(none.height, 500);
    EXPECT_TRUE(none.pixels.empty());
}

TEST(SpriteDecoder, SizeLimitsTypesAndBadRuns) {
    // 1024 passes in both directions.
    Bytes wide = spriteHeader(1024, 1);
    for (int count : {255, 255, 255, 255, 4})
        wide.insert(wide.end(), {0x01, static_cast<std::uint8_t>(count)});
    EXPECT_EQ(decodeSprite(wide, 3).pixels.size(), 4096u);
    Bytes tall = spriteHeader(1, 1024);
    for (int row = 0; row < 1024; ++row)
        tall.insert(tall.end(), {0x06, 1});
    EXPECT_EQ(decodeSprite(tall, 3).height, 1024);
    EXPECT_EQ(decodeSprite(spriteHeader(0, 1024), 2).pixels.size(), 0u);

    struct Case {
        std::uint8_t type;
        Bytes record;
        std::string error;
    };
    auto withRun = [](std::uint32_t width, Bytes runs) {
        Bytes r = spriteHeader(width, 1);
        r.insert(r.end(), runs.begin(), runs.end());
        return r;
    };
    const std::vector<Case> cases = {
        {3, spriteHeader(1025, 4), "image: invalid image size 1025x4 at offset 17"},
        {2, spriteHeader(0xFFFFFFFFu, 4), "image: invalid image size 4294967295x4 at offset 17"},
        {8, spriteHeader(3, 1025), "image: invalid image size 3x1025 at offset 17"},
        {9, spriteHeader(1, 1), "unsupported image type 9"},
        {255, {}, "unsupported image type 255"},
        {3, withRun(2, {0x02, 3}), "image: run crosses the end of a row at offset 19"},
        {8, withRun(2, {0x04, 0}), "image: material run in an RGB565 sprite at offset 19"},
        {8, withRun(2, {0x05, 0}), "image: RGBA4444 run in an RGB565 sprite at offset 19"},
        {3, withRun(2, {0x03, 0}), "image: invalid run op 3 at offset 19"},
        {3, withRun(2, {0xF8, 1}), "image: invalid run op 248 at offset 19"},
        {5, withRun(2, {0x02, 2, 1, 2, 3}), "image: unexpected end of data (need 2 bytes, have 1) at offset 21"},
        {3, spriteHeader(2, 2), "image: unexpected end of data (need 1 bytes, have 0) at offset 17"},
        {2, spriteHeader(2, 2), "image: unexpected end of data (need 2 bytes, have 0) at offset 17"},
        {3, Bytes(16, 0), "image: unexpected end of data (need 1 bytes, have 0) at offset 16"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { decodeSprite(c.record, c.type); }), c.error) << c.error;
    // A run of count 0 reads nothing, for the kinds that allow it; a material
    // run of no pixels still brings the (empty) material plane.
    auto zero = decodeSprite(withRun(1, {0x04, 0, 0x05, 0, 0x01, 1}), 5);
    EXPECT_EQ(zero.materials, Bytes{0});
    EXPECT_TRUE(decodeSprite(withRun(1, {0x05, 0, 0x01, 1}), 5).materials.empty());
}

} // namespace
