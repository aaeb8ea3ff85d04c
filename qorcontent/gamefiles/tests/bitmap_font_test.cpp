#include "qorcontent/gamefiles/bitmap_font.h"

#include "testdata/font_file_builder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace videotools::content;
using qor::testdata::bitmapFontBytes;
using qor::testdata::FontGlyphSpec;
using qor::testdata::FontRangeSpec;
using qor::testdata::FontSpec;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string failure(const Bytes& bytes) {
    try {
        parseBitmapFont(bytes);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(decoded)";
}

// Glyphs of one blank row each for n characters.
std::vector<FontGlyphSpec> blankGlyphs(std::size_t n) {
    return std::vector<FontGlyphSpec>(n, FontGlyphSpec{4, {}});
}

FontSpec twoByTwo(bool newLayout) {
    FontSpec f;
    f.newLayout = newLayout;
    f.bytesPerRow = 2;
    f.height = 2;
    f.ranges = {{0, 'A', 'B'}};
    f.glyphs = {{10, {"#........#", ".#"}}, {3, {"###"}}};
    return f;
}

Bytes withSize(Bytes b, std::size_t size) {
    b.resize(size, 0);
    return b;
}

Bytes nineOldRanges() {
    FontSpec f;
    f.newLayout = false;
    f.rangeCount = 9;
    return bitmapFontBytes(f);
}

Bytes newLayoutWithCount(std::uint32_t count) {
    FontSpec f;
    f.rangeCount = count;
    return bitmapFontBytes(f);
}

FontSpec glyphSizeCase(std::uint32_t glyphSize, std::uint32_t bytesPerRow, std::uint32_t height) {
    FontSpec f;
    f.glyphSize = glyphSize;
    f.bytesPerRow = bytesPerRow;
    f.height = height;
    f.ranges = {{0, 'a', 'a'}};
    f.glyphs = blankGlyphs(1);
    return f;
}

} // namespace

TEST(BitmapFont, BadFilesFailWithTheirTexts) {
    FontSpec reversed;
    reversed.ranges = {{0, 0x41, 0x40}};
    FontSpec shortGlyphs = twoByTwo(true);
    shortGlyphs.glyphs.pop_back();
    FontSpec oldTwoRanges;
    oldTwoRanges.newLayout = false;
    oldTwoRanges.ranges = {{0, 1, 1}, {1, 2, 2}};
    oldTwoRanges.glyphs = blankGlyphs(2);
    FontSpec zeroRows = glyphSizeCase(1, 0, 16);

    const struct {
        const char* what;
        Bytes bytes;
        std::string error;
    } cases[] = {
        {"empty", {}, "cut short at 0 (needs 2 more bytes)"},
        {"one byte", {1}, "cut short at 0 (needs 1 more bytes)"},
        {"three bytes", {1, 2, 3}, "cut short at 2 (needs 1 more bytes)"},
        {"27 bytes of the newer layout", withSize(bitmapFontBytes(FontSpec{}), 27),
         "cut short at 24 (needs 1 more bytes)"},
        {"newer header without its ranges", withSize(bitmapFontBytes(twoByTwo(true)), 30),
         "cut short at 28 (needs 2 more bytes)"},
        {"4097 ranges", newLayoutWithCount(4097), "implausible range count"},
        {"9 old ranges", nineOldRanges(), "not a font (more than 8 ranges in the old layout)"},
        {"old layout of 2 ranges needs 76 header bytes", withSize(bitmapFontBytes(oldTwoRanges), 75),
         "cut short at 72 (needs 1 more bytes)"},
        {"glyph size 34", bitmapFontBytes(glyphSizeCase(34, 2, 16)), "glyph size 34 isn't 1 + 2 x 16"},
        {"bytes per row 0", bitmapFontBytes(zeroRows), "glyph size 1 isn't 1 + 0 x 16"},
        {"reversed range", bitmapFontBytes(reversed), "a range ends before it starts"},
        {"glyphs cut short", bitmapFontBytes(shortGlyphs), "cut short at 36 (needs 5 more bytes)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure(c.bytes), c.error) << c.what;
}

TEST(BitmapFont, HugeGlyphCountsDoNotWrapPastTheCutShortCheck) {
    // 1 + 65536 x 65536 is 1 in 32 bits.
    FontSpec f;
    f.bytesPerRow = 0x10000;
    f.height = 0x10000;
    f.glyphSize = 1;
    EXPECT_EQ(failure(bitmapFontBytes(f)), "glyph size 1 isn't 1 + 65536 x 65536");

    FontSpec wide;
    wide.bytesPerRow = 0x10000;
    wide.height = 0x10000 - 1;
    wide.glyphSize = 0x10000u * 0xFFFFu + 1; // 4294901761
    // 65537 characters of 4294901761 bytes: 2^48 + 1 bytes, which is 1 in
    // 32 bits, and the file holds one byte of glyphs.
    wide.ranges = {{0, 0, 0xFFFF}, {0, 0, 0}};
    Bytes bytes = bitmapFontBytes(wide);
    bytes.push_back(7);
    EXPECT_EQ(failure(bytes), "cut short at 44 (needs 281474976710656 more bytes)");
}

TEST(BitmapFont, DecodesBothLayoutsAlike) {
    for (bool layout : {true, false}) {
        const BitmapFont font = parseBitmapFont(bitmapFontBytes(twoByTwo(layout)));
        EXPECT_EQ(font.newLayout, layout);
        EXPECT_EQ(font.lineSpacing, 12u);
        EXPECT_EQ(font.bytesPerRow, 2u);
        EXPECT_EQ(font.height, 2u);
        EXPECT_EQ(font.glyphSize, 5u);
        ASSERT_EQ(font.ranges.size(), 1u);
        EXPECT_EQ(font.ranges[0], (GlyphRange{0, 'A', 'B'}));
        EXPECT_EQ(font.glyphCount(), 2u);
        EXPECT_EQ(font.glyphIndex('A'), 0u);
        EXPECT_EQ(font.glyphIndex('B'), 1u);
        EXPECT_EQ(font.glyphIndex('C'), std::nullopt);
        EXPECT_EQ(font.glyphWidth(0), 10);
        EXPECT_EQ(font.glyphWidth(1), 3);
        EXPECT_EQ(font.glyphWidth(2), 0);
        // The second byte of a row holds pixels 8 to 15.
        EXPECT_TRUE(font.pixel(0, 0, 0));
        EXPECT_FALSE(font.pixel(0, 1, 0));
        EXPECT_TRUE(font.pixel(0, 9, 0));
        EXPECT_TRUE(font.pixel(0, 1, 1));
        EXPECT_FALSE(font.pixel(0, 0, 2)) << "below the height";
        EXPECT_FALSE(font.pixel(0, -1, 0));
        EXPECT_FALSE(font.pixel(2, 0, 0)) << "no such glyph";
    }
}

TEST(BitmapFont, SizesAndCountsAtTheirLimits) {
    FontSpec many;
    for (std::uint32_t i = 0; i < 4096; ++i)
        many.ranges.push_back({i, static_cast<std::uint16_t>(i * 2), static_cast<std::uint16_t>(i * 2)});
    many.glyphs = blankGlyphs(4096);
    const BitmapFont font = parseBitmapFont(bitmapFontBytes(many));
    EXPECT_EQ(font.ranges.size(), 4096u);
    EXPECT_EQ(font.glyphIndex(8190), 4095u);
    EXPECT_EQ(font.glyphIndex(8189), std::nullopt);

    for (bool layout : {true, false}) {
        FontSpec none;
        none.newLayout = layout;
        const BitmapFont empty = parseBitmapFont(bitmapFontBytes(none));
        EXPECT_TRUE(empty.ranges.empty());
        EXPECT_EQ(empty.glyphCount(), 0u);
        EXPECT_EQ(empty.glyphIndex(0), std::nullopt);
    }

    const BitmapFont tall = parseBitmapFont(bitmapFontBytes(glyphSizeCase(33, 2, 16)));
    EXPECT_EQ(tall.glyphSize, 33u);
    EXPECT_EQ(tall.glyphCount(), 1u);

    FontSpec one;
    one.ranges = {{0, 'x', 'x'}};
    one.glyphs = blankGlyphs(1);
    EXPECT_EQ(parseBitmapFont(bitmapFontBytes(one)).glyphIndex('x'), 0u);

    // Bytes after the glyphs are ignored.
    Bytes extra = bitmapFontBytes(one);
    extra.insert(extra.end(), {1, 2, 3});
    EXPECT_EQ(parseBitmapFont(extra).glyphs.size(), 9u);
}

TEST(BitmapFont, TheFirstRangeHoldingACharacterDecides) {
    FontSpec f;
    // 'b' is in both ranges; the first one points past the glyphs.
    f.ranges = {{100, 'a', 'c'}, {0, 'b', 'b'}, {1, 'z', 'z'}};
    f.glyphs = blankGlyphs(5);
    const BitmapFont font = parseBitmapFont(bitmapFontBytes(f));
    EXPECT_EQ(font.glyphIndex('b'), std::nullopt);
    EXPECT_EQ(font.glyphIndex('z'), 1u);
}

TEST(BitmapFont, PixelsStopAtTheGlyphsWidth) {
    FontSpec f;
    f.ranges = {{0, 'i', 'i'}};
    f.glyphs = {{3, {"########"}}};
    const BitmapFont font = parseBitmapFont(bitmapFontBytes(f));
    EXPECT_TRUE(font.pixel(0, 2, 0));
    EXPECT_FALSE(font.pixel(0, 3, 0)) << "the bit is set, but past the width";

    // A width wider than the row bytes ends at the row bytes.
    FontSpec wide;
    wide.ranges = {{0, 'w', 'w'}};
    wide.glyphs = {{200, {"########"}}};
    const BitmapFont w = parseBitmapFont(bitmapFontBytes(wide));
    EXPECT_TRUE(w.pixel(0, 7, 0));
    EXPECT_FALSE(w.pixel(0, 8, 0));
}
