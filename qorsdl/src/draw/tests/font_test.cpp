// Fonts through FreeType, with the built-in font, on the software renderer.
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/builtin_font.h"
#include "qorsdl/src/draw/tests/software_target.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qorsdl {
namespace {

using test::LogCapture;
using test::SoftwareTarget;

class FontTest : public ::testing::Test {
protected:
    FontTest() : target(256, 128) { font = Font::load(target.renderer, folder.path()); }

    qor::testdata::TempFolder folder;
    SoftwareTarget target;
    std::unique_ptr<Font> font;
};

TEST_F(FontTest, BuiltInMetrics) {
    EXPECT_EQ(font->name(), "Noto Sans SemiBold (built-in)");
    EXPECT_EQ(font->lineHeight(100), 137);
    EXPECT_EQ(font->ascent(100), 107);
    EXPECT_EQ(font->sizeForHeight(8, 11, 1), 8);
    EXPECT_EQ(font->sizeForHeight(8, 11, 2), 16);
    EXPECT_EQ(font->sizeForCapHeight(1), 10);
    EXPECT_EQ(font->sizeForCapHeight(2), 20);
    EXPECT_EQ(font->sizeForCapHeight(0.1f), 6);
    EXPECT_EQ(&font->face(0), &font->face(1));
    EXPECT_EQ(&font->face(-5), &font->face(1));
}

TEST_F(FontTest, GlyphsOnPages) {
    Font::Face& face = font->face(20);
    const Font::Glyph space = font->glyph(face, ' ');
    EXPECT_GT(space.advance, 0);
    EXPECT_EQ(space.page, -1);
    const Font::Glyph newline = font->glyph(face, '\n');
    EXPECT_EQ(newline.advance, 0);
    EXPECT_EQ(newline.page, -1);
    const Font::Glyph a = font->glyph(face, 'a');
    const Font::Glyph b = font->glyph(face, 'b');
    ASSERT_EQ(a.page, 0);
    ASSERT_EQ(b.page, 0);
    EXPECT_EQ(b.x, a.x + a.width + 1); // one pixel apart
    EXPECT_GT(a.offsetY, -20);
    EXPECT_LT(a.offsetY, 0);
    EXPECT_FLOAT_EQ(font->measure("a b", 20), a.advance + space.advance + b.advance);
    EXPECT_EQ(font->measure("", 20), 0);
    EXPECT_EQ(font->wrap("aaa bbb", 20, font->measure("aaa b", 20)), (std::vector<std::string>{"aaa", "bbb"}));
    // A code point the font lacks, and broken UTF-8, still advance.
    EXPECT_GT(font->measure("\xF0\x9F\x98\x80", 20), 0);
    EXPECT_GT(font->measure("\xC3\x28", 20), font->measure("\x28", 20));
}

TEST_F(FontTest, DrawsInTheColourAtTheBaseline) {
    font->draw("Il", 40, 0xFF00FF00u, 10, 20); // green, opaque
    // Coverage only between the top of the line and the baseline + descent.
    int inked = 0, outside = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            const auto p = target.pixel(x, y);
            if (p[3] == 0)
                continue;
            EXPECT_EQ(p[0], 0);
            EXPECT_EQ(p[2], 0);
            (y >= 20 && y < 20 + font->lineHeight(40) && x >= 10 ? inked : outside) += 1;
        }
    EXPECT_GT(inked, 100);
    EXPECT_EQ(outside, 0);
}

TEST_F(FontTest, FontFilesOfTheGameFolder) {
    const std::span<const std::uint8_t> builtin = builtinFontBytes();
    const std::vector<std::uint8_t> good(builtin.begin(), builtin.end());
    struct Case {
        bool garbageTtf, goodOtf;
        const char* name; // of the font loaded: a file, else the built-in one
        std::size_t logLines;
    };
    for (Case c : {Case{false, false, nullptr, 0}, Case{true, false, nullptr, 1}, Case{true, true, "default.otf", 1},
                   Case{false, true, "default.otf", 0}}) {
        qor::testdata::TempFolder game;
        if (c.garbageTtf)
            game.write("default.ttf", "this is not a font at all");
        if (c.goodOtf)
            game.write("default.otf", good);
        LogCapture log;
        auto loaded = Font::load(target.renderer, game.path());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->name(), c.name ? (game / c.name).string() : std::string(kBuiltinFontName));
        ASSERT_EQ(log.lines.size(), c.logLines);
        if (c.logLines) {
            EXPECT_EQ(log.lines[0],
                      (game / "default.ttf").string() + ": not a TrueType/OpenType font (using the built-in font)");
        }
    }
    EXPECT_THROW(Font(target.renderer, {}, "empty"), std::runtime_error);
}

TEST_F(FontTest, PagesStopAtTheLimit) {
    LogCapture log;
    Font::Face& face = font->face(900);
    std::size_t withoutImage = 0;
    for (char32_t c : std::u32string(U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")) {
        const Font::Glyph& g = font->glyph(face, static_cast<std::uint32_t>(c));
        EXPECT_GT(g.advance, 0);
        withoutImage += g.page < 0;
    }
    EXPECT_EQ(font->pages().size(), Font::kMaxPages);
    EXPECT_GT(withoutImage, 0u);
    EXPECT_EQ(log.lines.size(), 1u);
    // Text still measures and draws.
    EXPECT_GT(font->measure("xyz", 900), 0);
    font->draw("xyz", 900, 0xFFFFFFFFu, 0, 0);
}

} // namespace
} // namespace qorsdl
