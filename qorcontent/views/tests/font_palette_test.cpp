// The font and palette viewer's pictures: the glyph sheet, the sample, the
// shade map and blend table, and the colour under the mouse.
#include "qorcontent/views/content_views.h"
#include "qorcontent/views/record_forms.h"
#include "qorcontent/views/workspace.h"

#include "qorcontent/views/tests/drawn_text.h"

#include "qor/core/files.h"
#include "testdata/content_tool_files.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

namespace {

using namespace videotools::gui;
using videotools::content::BitmapFont;
using videotools::content::Palette;

// `count` glyphs of width 3 (glyph 5: 9), `height` rows of two bytes; each
// glyph's top-left pixel is ink. Codes 32 on map to the glyphs.
BitmapFont font(std::uint32_t count, std::uint32_t height) {
    BitmapFont f;
    f.height = height;
    f.lineSpacing = height + 1;
    f.bytesPerRow = 2;
    f.glyphSize = 1 + 2 * height;
    f.ranges.push_back({0, 32, static_cast<std::uint16_t>(32 + count - 1)});
    f.glyphs.assign(std::size_t{count} * f.glyphSize, 0);
    for (std::uint32_t j = 0; j < count; ++j) {
        f.glyphs[j * f.glyphSize] = j == 5 ? 9 : 3;
        f.glyphs[j * f.glyphSize + 1] = 0x80;
    }
    return f;
}

bool white(const Picture& p, int x, int y) {
    return p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4 + 3] == 255;
}

TEST(FontPictures, TheSheetHasSixteenCellsARowOfTheWidestGlyphPlusTwo) {
    const BitmapFont f = font(200, 12);
    const Picture sheet = glyphSheet(f);
    EXPECT_EQ(sheet.width, 176);
    EXPECT_EQ(sheet.height, 182);
    EXPECT_TRUE(white(sheet, 1, 1));           // glyph 0
    EXPECT_TRUE(white(sheet, 11 + 1, 14 + 1)); // glyph 17: column 1, row 1
    EXPECT_FALSE(white(sheet, 0, 0));
    BitmapFont none;
    const Picture empty = glyphSheet(none);
    EXPECT_EQ(empty.width, 48);
    EXPECT_EQ(empty.height, 1);
}

TEST(FontPictures, ASheetOrSampleTooLargeIsNotMade) {
    BitmapFont tall = font(2, 1);
    tall.height = 1u << 31; // as a file may claim
    std::uint64_t w = 0, h = 0;
    const Picture sheet = glyphSheet(tall, &w, &h);
    EXPECT_EQ(sheet.width, 0);
    EXPECT_TRUE(sheet.rgba.empty());
    EXPECT_EQ(w, 16u * 5);
    EXPECT_EQ(h, (std::uint64_t{1} << 31) + 2);
    EXPECT_EQ(fontSample(tall, u"!").width, 0);
}

TEST(FontPictures, ASampleSkipsCharactersWithoutAGlyph) {
    const BitmapFont f = font(10, 4);
    const Picture sample = fontSample(f, u"\u00e9 !\u4e00");
    EXPECT_EQ(sample.width, 4 + 4); // ' ' and '!' of width 3, each plus 1
    EXPECT_EQ(sample.height, 4);
    EXPECT_TRUE(white(sample, 0, 0));
    EXPECT_TRUE(white(sample, 4, 0));
    const Picture nothing = fontSample(f, u"\u00e9\u4e00");
    EXPECT_EQ(nothing.width, 1);
}

TEST(PalettePictures, ShadeMapAndBlendTableOnlyWhenWhole) {
    Palette p;
    for (int i = 0; i < 256; ++i) {
        p.colours[i * 3] = static_cast<std::uint8_t>(i);
        p.colours[i * 3 + 1] = static_cast<std::uint8_t>(255 - i);
        p.colours[i * 3 + 2] = 128;
    }
    EXPECT_EQ(shadeMapPicture(p).width, 0);
    EXPECT_EQ(blendTablePicture(p).width, 0);
    p.shadeMap.assign(8192, 0);
    p.shadeMap[3 * 32 + 5] = 7;
    const Picture shade = shadeMapPicture(p);
    ASSERT_EQ(shade.width, 32);
    ASSERT_EQ(shade.height, 256);
    const std::size_t at = (3 * 32 + 5) * 4;
    EXPECT_EQ(shade.rgba[at], 7);
    EXPECT_EQ(shade.rgba[at + 1], 248);
    EXPECT_EQ(shade.rgba[at + 2], 128);
    EXPECT_EQ(shade.rgba[at + 3], 255);
    EXPECT_EQ(blendTablePicture(p).width, 0);
    p.blendTable.assign(65535, 0);
    EXPECT_EQ(blendTablePicture(p).width, 0);
    p.blendTable.push_back(1);
    EXPECT_EQ(blendTablePicture(p).height, 256);
}

TEST(PalettePictures, TheGapAfterACellAndItsLeftEdgePickThatCell) {
    struct Case {
        float x, y;
        std::optional<int> cell;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{19.5f, 0, 0}, Case{20, 0, 1}, Case{39.9f, 19.9f, 1}, Case{0, 20, 16},
                          Case{319.9f, 319.9f, 255}, Case{320, 0, std::nullopt}, Case{-0.1f, 0, std::nullopt}})
        EXPECT_EQ(colourUnder(c.x, c.y, 20), c.cell) << c.x << "," << c.y;
}

TEST(FontPaletteForm, AFileThatDoesNotParseSaysWhy) {
    qor::testdata::TempFolder folder;
    Settings settings;
    Session session{nullptr, nullptr, settings, 1.0f};
    CatalogView catalog{session};
    ImagesView images{session};
    Workspace w{session, catalog, images};
    const auto path = folder.path() / "broken.fnt";
    qor::writeFile(path, "xy", 2);
    w.files.fontFiles.push_back(path);
    videotools::content::RecordTable table;
    table.kind = videotools::content::TableType::Fonts;
    table.records.emplace_back(videotools::content::TableType::Fonts, videotools::content::RecordKind::File, 0,
                               "broken.fnt");
    w.index.tables.push_back(table);
    w.index.reindex();
    w.selection = table.records[0].ref();
    RecordPanel panel(w);
    HeadlessGui gui;
    const std::string text = drawnText(gui, [&] { panel.draw(); });
    EXPECT_NE(text.find("Can't read it: "), std::string::npos) << text;
}

TEST(FontPaletteForm, TheContentToolsFixtureFilesShowInTheirForms) {
    qor::testdata::TempFolder folder;
    qor::testdata::writeFixtureGame(folder.path());
    qor::testdata::writeContentToolFiles(folder.path());
    Settings settings;
    Session session{nullptr, nullptr, settings, 1.0f};
    CatalogView catalog{session};
    ImagesView images{session};
    Workspace w{session, catalog, images};
    w.files = videotools::content::GameFiles::load({folder.path(), {}, {}});
    w.index = videotools::content::RecordIndex::build(w.files);
    RecordPanel panel(w);
    HeadlessGui gui;
    const auto show = [&](std::string_view name) {
        const auto key = w.index.find(videotools::content::RecordKind::File, name);
        EXPECT_TRUE(key) << name;
        w.selection = key;
        return drawnText(gui, [&] { panel.draw(); });
    };
    for (const char* font : {"zorbanew.fnt", "zorbaold.fnt"}) {
        const std::string text = show(font);
        EXPECT_NE(text.find("37 glyphs, 10 pixels high (lines 12 apart)"), std::string::npos) << text;
        EXPECT_NE(text.find("0x0020-0x0020, 0x0030-0x0039, 0x0041-0x005a"), std::string::npos);
    }
    EXPECT_NE(show("zorbanew.fnt").find("\"tNoF\" layout"), std::string::npos);
    EXPECT_NE(show("default.pal").find("(PALETTE, SHADEMAP, TRANSMAP)"), std::string::npos);
    ASSERT_TRUE(panel.fonts.palette);
    EXPECT_EQ(panel.fonts.palette->colours[0], 0);
    EXPECT_EQ(panel.fonts.palette->colours[1], 255);
    EXPECT_EQ(panel.fonts.palette->colours[2], 128);
    EXPECT_NE(show("Zorbatester.plr").find("Wizard, level"), std::string::npos);
    EXPECT_NE(show("motd.txt").find("a zero byte at 33: the players' games stop reading there"), std::string::npos);
}

} // namespace
