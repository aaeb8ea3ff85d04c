// Texts of the toolkit: keys through the string table, animated interface
// images by the clock, and text drawn with a real font (the built-in one) on
// the software renderer, including password fields and a font without height.
#include "qorsdl/src/gui/tests/gui_fixture.h"
#include "qorsdl/src/gui/tests/string_table_fixture.h"

#include "qorsdl/src/draw/builtin_font.h"
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/tests/software_target.h"

#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace qorsdl::gui {
namespace {

TEST(ResourcesText, KeysSectionsAndNoTable) {
    const auto table = test::stringTable({{"GUIShop.c:NotEnoughGold", u"Not enough gold"},
                                          {"Bare", u"bare text"},
                                          {"GuiMsg.c:SystemMsg", u"System"},
                                          {"GUIShop.c:", u"empty key"}});
    Resources with;
    with.strings = &table;
    const Resources without;
    struct Case {
        const char* key;
        const char* section;
        const char* expected;
    };
    const Case cases[] = {
        {"NotEnoughGold", "GUIShop.c", "Not enough gold"}, // the section is added
        {"Bare", "GUIShop.c", "bare text"},                // the bare key wins
        {"GuiMsg.c:SystemMsg", "GUIShop.c", "System"},     // a full key as it is
        {"SystemMsg", "GuiMsg.c", "System"},
        {"GuiMsg.c:Missing", "GUIShop.c", "GuiMsg.c:Missing"}, // a colon: never a section
        {"NotEnoughGold", "", "NotEnoughGold"},                // no section: the key
        {"Missing", "GUIShop.c", "Missing"},
        {"", "GUIShop.c", "empty key"}, // an empty key still takes the section
    };
    for (const Case& c : cases) {
        EXPECT_EQ(with.text(c.key, c.section), c.expected) << c.key << " / " << c.section;
        EXPECT_EQ(without.text(c.key, c.section), c.key) << c.key;
    }
    EXPECT_EQ(with.lookUp("Bare"), "bare text");
    EXPECT_EQ(with.lookUp("Missing"), "");
    EXPECT_EQ(without.lookUp("Missing"), "Missing");
    EXPECT_EQ(with.lookUp(""), "");
}

qor::things::ImageRef ref(int index) {
    qor::things::ImageRef r;
    r.index = index;
    return r;
}

TEST(NamedImages, AnimationsRunAtThirtyFramesASecond) {
    qor::testdata::ThingDbBuilder b;
    qor::things::Animation fast;
    fast.frameDelay = 0;
    fast.frames = {ref(10), ref(11), ref(12)};
    b.addNamedAnimation("Fast", fast);
    qor::things::Animation slow = fast;
    slow.frameDelay = 2;
    b.addNamedAnimation("Slow", slow);
    b.addNamedAnimation("NoFrames", qor::things::Animation{});
    b.addNamedImage("Twice", ref(1));
    b.addNamedImage("Twice", ref(2));
    const qor::things::ThingDb& db = b.db;

    struct Case {
        const char* name;
        std::uint64_t ticks;
        int frame;
    };
    const Case cases[] = {
        {"Fast", 0, 10},   {"Fast", 33, 10},  {"Fast", 34, 11},  {"Fast", 67, 12},
        {"Fast", 100, 10}, {"Slow", 0, 10},   {"Slow", 99, 10},  {"Slow", 100, 11},
        {"Slow", 199, 11}, {"Slow", 200, 12}, {"Slow", 300, 10}, {"Slow", 3600000, 10}, // an hour: 108,000 frames
        {"Twice", 0, 1},   {"Twice", 500, 1},                                           // the first of a name
    };
    for (const Case& c : cases) {
        const auto found = findImage(&db, c.name, c.ticks);
        ASSERT_TRUE(found) << c.name << " at " << c.ticks;
        EXPECT_EQ(found->index, c.frame) << c.name << " at " << c.ticks;
    }
    EXPECT_FALSE(findImage(&db, "NoFrames", 0)); // an animation without frames and no image
    EXPECT_FALSE(findImage(&db, "twice", 0));    // names keep their letter case
    EXPECT_FALSE(findImage(&db, "", 0));
    EXPECT_FALSE(findImage(nullptr, "Fast", 0));
    EXPECT_TRUE(hasImage(&db, "Slow"));
    EXPECT_FALSE(hasImage(&db, "Missing"));

    // Another database: the index is made again.
    qor::testdata::ThingDbBuilder other;
    other.addNamedImage("Twice", ref(7));
    EXPECT_EQ(findImage(&other.db, "Twice", 0)->index, 7);
    EXPECT_FALSE(findImage(&other.db, "Fast", 0));
    EXPECT_EQ(findImage(&db, "Twice", 0)->index, 1);
}

// The built-in font with its vertical metrics set to nothing: a face whose
// lines have no height.
std::vector<std::uint8_t> flatFont() {
    const auto bytes = builtinFontBytes();
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    const auto u16 = [&](std::size_t at) { return static_cast<std::size_t>(data.at(at) << 8 | data.at(at + 1)); };
    const auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    const auto zero = [&](std::size_t at) { data.at(at) = data.at(at + 1) = 0; };
    const std::size_t tables = u16(4);
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t record = 12 + i * 16;
        const std::size_t offset = u32(record + 8);
        if (std::memcmp(&data[record], "hhea", 4) == 0) {
            zero(offset + 4); // ascender
            zero(offset + 6); // descender
            zero(offset + 8); // line gap
        } else if (std::memcmp(&data[record], "OS/2", 4) == 0) {
            for (std::size_t field = 68; field <= 76; field += 2) // typo and win metrics
                zero(offset + field);
        }
    }
    return data;
}

class FontDrawing : public ::testing::Test {
protected:
    FontDrawing() : target(640, 480) {
        font = Font::load(target.renderer, folder.path());
        resources.font = font.get();
    }

    // Whether any pixel of the layout rectangle was drawn.
    bool inked(int x, int y, int width, int height) {
        const auto pixels = target.pixels(x, y, width, height);
        for (std::size_t i = 3; i < pixels.size(); i += 4)
            if (pixels[i] != 0)
                return true;
        return false;
    }

    qor::testdata::TempFolder folder;
    qorsdl::test::SoftwareTarget target;
    std::unique_ptr<Font> font;
    Resources resources;
};

TEST_F(FontDrawing, SizesWidthsAndWrapping) {
    const Painter one(target.renderer, &resources, 640, 480);
    const Painter two(target.renderer, &resources, 1280, 960);
    // Line height 137 at size 100: 16 and 10 layout pixels a line.
    EXPECT_EQ(one.fontSize(true), 12);
    EXPECT_EQ(one.fontSize(false), 7);
    EXPECT_EQ(two.fontSize(true), 23);
    EXPECT_EQ(two.fontSize(false), 15);
    const Painter tiny(target.renderer, &resources, 0.1f, 0, 0);
    EXPECT_EQ(tiny.fontSize(true), 6); // never below 6

    const int word = one.textWidth("word", true);
    EXPECT_GT(word, 0);
    EXPECT_EQ(word, static_cast<int>(std::ceil(font->measure("word", 12))));
    EXPECT_EQ(one.textWidth("", true), 0);
    // Widths stay layout widths at twice the size, within the rounding of the
    // font size (23 is not quite twice 12).
    EXPECT_NEAR(two.textWidth("word word word", true), one.textWidth("word word word", true), 6);

    const std::string three = "word word word";
    const int narrow = word + 2;
    EXPECT_EQ(one.wrapLines(three, true, narrow), (std::vector<std::string>{"word", "word", "word"}));
    EXPECT_EQ(one.textHeight(three, true, narrow), 48);
    EXPECT_EQ(one.textHeight("word word word", false, one.textWidth("word", false) + 1), 30);
    EXPECT_EQ(one.textHeight(three, true, 1000), 16);
    EXPECT_EQ(one.textHeight(three, false, 0), 10); // no width: one line
    EXPECT_EQ(one.textHeight("", true, narrow), 16);
    EXPECT_EQ(one.firstLine(three, true, narrow), "word");
    EXPECT_EQ(one.firstLine(three, true, 0), three);
    EXPECT_EQ(one.wrappedWidth(three, true, narrow), word);
    EXPECT_EQ(one.wrappedWidth("", true, narrow), 0);
}

TEST_F(FontDrawing, TextIsDrawnWrappedAtItsLayoutPoint) {
    const Painter painter(target.renderer, &resources, 640, 480);
    const int word = painter.textWidth("word", true);
    target.clear();
    painter.text("word word", 100, 100, true, 0x00FFFF, word + 2);
    EXPECT_TRUE(inked(100, 100, word + 2, 16));
    EXPECT_TRUE(inked(100, 116, word + 2, 16)); // the second line, 16 lower
    EXPECT_FALSE(inked(100, 132, 200, 40));
    EXPECT_FALSE(inked(100 + word + 4, 100, 100, 40));
    EXPECT_FALSE(inked(0, 0, 100, 100));
    // The colour word's red, green and blue, at full alpha where fully covered.
    bool yellow = false;
    const auto pixels = target.pixels(100, 100, word, 32);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        if (pixels[i + 3] == 255) {
            yellow = true;
            EXPECT_EQ(pixels[i], 255);
            EXPECT_EQ(pixels[i + 1], 255);
            EXPECT_EQ(pixels[i + 2], 0);
        }
    EXPECT_TRUE(yellow);

    // Width 0: one line, however long.
    target.clear();
    painter.text("word word", 100, 200, true, 0xFFFFFF, 0);
    EXPECT_TRUE(inked(100 + word + 2, 200, word, 16));
    EXPECT_FALSE(inked(100, 216, 200, 16));

    // Transparent colours and empty strings draw nothing.
    target.clear();
    painter.text("word", 100, 300, true, kTransparent, 0);
    painter.text("", 100, 300, true, 0xFFFFFF, 0);
    EXPECT_FALSE(inked(0, 0, 640, 480));
}

// The shop's text box: its paragraphs each start a line, blank lines and
// CR LF pairs add none, and the box holds at most the lines it is given.
TEST_F(FontDrawing, ParagraphsStartLinesAndStopAtTheLimit) {
    const Painter painter(target.renderer, &resources, 640, 480);
    const int word = painter.textWidth("word", false);
    target.clear();
    painter.paragraphs("word\r\n\r\nword word", 100, 100, false, 0xFFFFFF, 1000, 128);
    EXPECT_TRUE(inked(100, 100, 2 * word, 10));
    EXPECT_TRUE(inked(100, 110, 2 * word, 10)); // the second paragraph, one line lower
    EXPECT_TRUE(inked(100 + word + 2, 110, word, 10));
    EXPECT_FALSE(inked(100, 120, 300, 40)); // no line for the blank one
    target.clear();
    painter.paragraphs("word\nword\nword", 100, 100, false, 0xFFFFFF, 1000, 2);
    EXPECT_TRUE(inked(100, 110, word, 10));
    EXPECT_FALSE(inked(100, 120, 300, 40));
}

TEST_F(FontDrawing, PasswordFieldsShowStars) {
    using test::desc;
    WindowSet set{resources};
    WindowDesc root = desc(1, kUser, 0, 0, 640, 480);
    root.backgroundColor = kTransparent;
    WindowDesc secret = desc(2, kEntryField, 10, 10, 200, 20);
    secret.data = EntryFieldData{0, -1, true, 0};
    WindowDesc plain = desc(3, kEntryField, 10, 60, 200, 20);
    plain.data = EntryFieldData{0, -1, false, 0};
    WindowDesc open = desc(4, kEntryField, 10, 110, 200, 20);
    open.data = EntryFieldData{0, -1, false, 0};
    for (WindowDesc* d : {&secret, &plain, &open}) {
        d->textColor = 0xFFFFFF;
        d->backgroundColor = 0x000080;
        d->enabledColor = 0x808080;
    }
    root.children = {secret, plain, open};
    Window* top = set.create(root, {});
    top->find(2)->entryText = u"ab\xD83D\xDE00";
    top->find(3)->entryText = u"****";
    top->find(4)->entryText = u"ab\xD83D\xDE00";
    target.clear();
    set.draw(target.renderer, 640, 480);
    // A password field shows a star per UTF-16 unit, never its text.
    EXPECT_EQ(target.pixels(10, 10, 200, 20), target.pixels(10, 60, 200, 20));
    EXPECT_NE(target.pixels(10, 10, 200, 20), target.pixels(10, 110, 200, 20));
    EXPECT_TRUE(inked(15, 12, 40, 16));
}

TEST_F(FontDrawing, AFontWithoutLineHeightCountsAsNone) {
    Font flat(target.renderer, flatFont(), "flat");
    ASSERT_EQ(flat.lineHeight(100), 0);
    Resources r;
    r.font = &flat;
    const Painter painter(target.renderer, &r, 1280, 960);
    EXPECT_EQ(painter.fontSize(true), 10);
    EXPECT_EQ(painter.fontSize(false), 10);
    EXPECT_EQ(painter.textWidth("word", true), 0);
    EXPECT_EQ(painter.textHeight("word word word", true, 5), 16);
    EXPECT_EQ(painter.wrappedWidth("word", true, 5), 0);
    EXPECT_EQ(painter.firstLine("word word", true, 5), "word word");
    EXPECT_EQ(painter.wrapLines("word word", true, 5), (std::vector<std::string>{"word word"}));
    target.clear();
    painter.text("word", 10, 10, true, 0xFFFFFF, 0);
    painter.text("word word", 10, 10, true, 0xFFFFFF, 20);
    EXPECT_FALSE(inked(0, 0, 640, 480));
}

} // namespace
} // namespace qorsdl::gui
