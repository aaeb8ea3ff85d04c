// Windows and drawing: window specs, anchors and margins, the draws and
// their checks, colours, hit areas and the HUD reserve.
#include "modes/client/tests/ui_test_support.h"

#include "modes/mods/assets.h"
#include "qor/things/thing_db.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using namespace qor::modes::script;
using qor::modes::script::test::PreviewClient;

// A UI whose start runs `start` and whose draw of window "w" runs `draw`.
std::string ui(const std::string& start, const std::string& draw = "") {
    return "local ui = {}\nfunction ui.start()\n" + start + "\nend\nfunction ui.draw(id)\nif id == 'w' then\n" + draw +
           "\nend\nend\nfunction ui.click() return true end\nreturn ui\n";
}

const UiWindow& only(const PreviewClient& c) {
    return c.ui.windows().at(0);
}

TEST(UiWindows, SpecsFramedAndFrameless) {
    struct Case {
        const char* spec;
        int api;
        int x, y, w, h;
        bool frame;
    };
    const Case cases[] = {
        {"{ x = 0, y = 0, w = 1000, h = 5 }", 3, 4, 20, 600, 16, true},
        {"{ x = 0, y = 0, w = 1000, h = 5, frame = false }", 3, 0, 0, 640, 5, false},
        {"{ x = 700 }", 3, 476, 40, 160, 100, true},
        {"{}", 3, 20, 40, 160, 100, true},
        {"{ x = '30.9', y = -5e9, w = 'wide' }", 3, 30, 20, 160, 100, true},
        // Below API 3 every window is framed and centred.
        {"{ frame = false, anchor = 'right', x = 0 }", 2, 4, 40, 160, 100, true},
    };
    for (const Case& k : cases) {
        PreviewClient c;
        ASSERT_TRUE(c.load(ui(std::string("qor.window('w', ") + k.spec + ")"), k.api)) << c.ui.errorText();
        const UiWindow& w = only(c);
        EXPECT_EQ(w.x, k.x) << k.spec;
        EXPECT_EQ(w.y, k.y) << k.spec;
        EXPECT_EQ(w.w, k.w) << k.spec;
        EXPECT_EQ(w.h, k.h) << k.spec;
        EXPECT_EQ(w.frame, k.frame) << k.spec;
    }
}

TEST(UiWindows, LongIdsAreCutAndClosedTheSameWay) {
    const std::string id(40, 'i');
    PreviewClient c;
    ASSERT_TRUE(c.load(ui("qor.window('" + id + "', {})\nqor.window('" + id + "', { x = 100 })"), 3));
    ASSERT_EQ(c.ui.windows().size(), 1u);
    EXPECT_EQ(only(c).id, id.substr(0, 32));
    EXPECT_EQ(only(c).title, id);
    EXPECT_EQ(only(c).x, 100);
    PreviewClient closed;
    ASSERT_TRUE(
        closed.load(ui("qor.window('" + id + "', {})\nqor.closeWindow('" + id + "')\nqor.closeWindow('none')")));
    EXPECT_TRUE(closed.ui.windows().empty());
}

TEST(UiWindows, AnchorsFollowTheMargins) {
    PreviewClient c;
    ASSERT_TRUE(c.load(ui("qor.window('r', { x = 400, anchor = 'right' })\n"
                          "qor.window('l', { x = 400, anchor = 'left' })\n"
                          "qor.window('c', { x = 400 })\n"
                          "qor.window('b', { y = 100, anchor = 'bottomright' })"),
                       3));
    c.ui.setMargins(80, 0);
    const auto& w = c.ui.windows();
    EXPECT_EQ(w[0].x, 480);
    EXPECT_EQ(w[1].x, 320);
    EXPECT_EQ(w[2].x, 400);
    c.ui.setMargins(0, 30.4f);
    EXPECT_EQ(w[0].x, 400);
    EXPECT_EQ(w[1].x, 400);
    EXPECT_EQ(w[3].y, 130);
    c.ui.setMargins(-5, 200000);
    EXPECT_EQ(w[3].y, 100);
}

TEST(UiWindows, Refusals) {
    struct Case {
        std::string source;
        const char* error;
    };
    const Case cases[] = {
        {ui("for i = 1, 9 do qor.window('w' .. i, {}) end"), "at most 8 windows"},
        {ui("qor.window('w', {})", "qor.window('x', {})"), "windows open and close outside ui.draw"},
        {ui("qor.window('w', {})", "qor.closeWindow('w')"), "windows open and close outside ui.draw"},
        {ui("qor.box(0, 0, 1, 1)"), "drawing only in ui.draw"},
        {ui("qor.window('w', 5)"), "argument #2 to 'window'"},
        {ui("qor.window('w', { frame = 1 })"), "frame, clickThrough and hud are booleans"},
        {ui("qor.window('w', { anchor = 'Top' })"), "anchor is \"center\", \"topleft\""},
        {ui("qor.window('w', { anchor = 3 })"), "\"bottomright\""},
        {ui("qor.window('w', {})", "for i = 1, 2001 do qor.box(0, 0, 1, 1) end"), "over 2000 draws in a window"},
        {ui("qor.window('w', {})", "qor.box(0, 0, 1, 1, 'Gold')"), "a colour's name: gold, bright"},
        {ui("qor.window('w', {})", "qor.box(0, 0, 1, 1, 5)"), "a colour: a name or { r, g, b [, a] }"},
        {ui("qor.window('w', {})", "qor.box(0, 0, 1, 1, '5')"), "a colour: a name or"},
        {ui("qor.window('w', {})", "qor.text('a', 0, 0, nil, 5)"), "a text size is 1-4"},
        {ui("qor.window('w', {})", "qor.image('nothing', 0, 0)"), "no such image among the mod's assets"},
        {ui("qor.window('w', {})", "qor.thing('NoSuchThing', 0, 0)"), "no thing type of that name"},
        {ui("qor.window('w', {})", "qor.box(0, 0, 1)"), "argument #4 to 'box'"},
        {ui("qor.hitArea(0, 0, 1, 1)"), "hit areas only in ui.draw"},
        {ui("qor.hudReserve({ x = 1 })"), "x, y, w and h are numbers"},
        {ui("qor.hudReserve({ x = 1, y = 1, w = 1, h = 1, anchor = 'up' })"), "anchor is"},
    };
    for (const Case& k : cases) {
        PreviewClient c;
        c.load(k.source);
        c.ui.frame(1);
        EXPECT_FALSE(c.ui.running()) << k.source;
        EXPECT_NE(c.ui.errorText().find(k.error), std::string::npos) << k.source << "\n" << c.ui.errorText();
    }
    // Moving an open window never counts as a ninth.
    PreviewClient c;
    EXPECT_TRUE(c.load(ui("for i = 1, 8 do qor.window('w' .. i, {}) end\nqor.window('w1', { x = 50 })")));
}

TEST(UiWindows, DrawsAreKeptPerFrame) {
    PreviewClient c;
    ASSERT_TRUE(c.load(ui("qor.window('w', {})", "for i = 1, 2000 do qor.box(i, 0, 1, 1) end"), 5));
    c.ui.frame(1);
    ASSERT_TRUE(c.ui.running()) << c.ui.errorText();
    EXPECT_EQ(only(c).draws.size(), 2000u);
    c.ui.frame(2);
    EXPECT_EQ(only(c).draws.size(), 2000u);
}

TEST(UiWindows, DrawRecords) {
    PreviewClient c;
    ASSERT_TRUE(c.load(ui("qor.window('w', {})", R"(
        qor.box(1, 2, 3, 4)
        qor.outline(1, 2, 3, 4, { 300, -5 })
        qor.text(string.rep("t", 300), 5, 6, "blue", 2)
        qor.line(0, 0, 1e9, 0 / 0, "red", 0.5)
        qor.line(0, 0, 1, 1, nil, 20)
        qor.spellIcon("SPELL_NOT_A_SPELL", 0, 0)
        qor.spellIcon("ABILITY_INVALID", 0, 0)
        qor.spellIcon("ABILITY_WARCRY", 1, 2, -4, 900)
        qor.spellIcon("SPELL", 0, 0)
        qor.text(12, 0, 0, frozen)
    )"),
                       5));
    c.ui.frame(1);
    ASSERT_TRUE(c.ui.running()) << c.ui.errorText();
    const auto& d = only(c).draws;
    ASSERT_EQ(d.size(), 7u);
    EXPECT_EQ(d[0].kind, UiDraw::Box);
    EXPECT_EQ(d[0].colour, 0xFF2AB4F0u); // gold: 240, 180, 42
    EXPECT_EQ(d[0].index, -1);
    EXPECT_EQ(d[1].kind, UiDraw::Outline);
    EXPECT_EQ(d[1].colour, 0xFFFF00FFu); // 255, 0, 255, 255
    EXPECT_EQ(d[2].text.size(), 256u);
    EXPECT_EQ(d[2].textSize, 2);
    EXPECT_EQ(d[2].colour, 0xFFE68C50u); // blue: 80, 140, 230
    EXPECT_EQ(d[3].w, 100000);
    EXPECT_EQ(d[3].h, 0);
    EXPECT_EQ(d[3].lineWidth, 1);
    EXPECT_EQ(d[4].lineWidth, 8);
    EXPECT_EQ(d[5].kind, UiDraw::SpellIcon);
    EXPECT_EQ(d[5].index, 0x10002);
    EXPECT_EQ(d[5].w, 0);
    EXPECT_EQ(d[5].h, 640);
    EXPECT_EQ(d[6].text, "12");
}

TEST(UiWindows, FrozenTablesWorkAsSpecsAndColours) {
    PreviewClient c;
    ASSERT_TRUE(c.load(R"(
        local spec = table.freeze({ x = 100, y = 60, w = 200, h = 50, frame = false, anchor = "right" })
        local colour = table.freeze({ 1, 2, 3 })
        return {
            start = function() qor.window("w", spec) end,
            draw = function() qor.box(0, 0, 1, 1, colour) end,
        })",
                       3))
        << c.ui.errorText();
    c.ui.frame(1);
    ASSERT_TRUE(c.ui.running()) << c.ui.errorText();
    EXPECT_EQ(only(c).w, 200);
    EXPECT_FALSE(only(c).frame);
    EXPECT_EQ(only(c).anchorH, 1);
    EXPECT_EQ(only(c).draws.at(0).colour, 0xFF030201u);
}

TEST(UiWindows, TextWidth) {
    struct Case {
        int api;
        const char* call;
        int width;
    };
    const Case cases[] = {{5, "qor.textWidth('abc', 2)", 36},
                          {4, "qor.textWidth('abc', 2)", 18},
                          {5, "qor.textWidth(string.rep('a', 300))", 1536}};
    for (const Case& k : cases) {
        PreviewClient c;
        ASSERT_TRUE(c.load(std::string("return { start = function() qor.send(") + k.call + ") end }", k.api))
            << c.ui.errorText();
        ASSERT_FALSE(c.sent.empty());
        // A number: tag 3 and its 8 bytes.
        double value = 0;
        std::memcpy(&value, c.sent[0].payload.data() + 1, 8);
        EXPECT_EQ(value, k.width) << k.call;
    }
    PreviewClient measured;
    measured.ui.setTextMeasurer([](std::string_view text) { return static_cast<std::int32_t>(text.size() * 5); });
    ASSERT_TRUE(measured.load("return { start = function() qor.send(qor.textWidth('abcd', 1.5)) end }"));
    double value = 0;
    std::memcpy(&value, measured.sent[0].payload.data() + 1, 8);
    EXPECT_EQ(value, 30);
}

TEST(UiWindows, ImagesAndThings) {
    auto assets = std::make_shared<ModAssets>();
    ModAsset picture;
    picture.name = "icons/star";
    picture.kind = ModAsset::Image;
    picture.width = 12;
    picture.height = 10;
    picture.pixels.resize(12 * 10 * 4);
    assets->assets.push_back(picture);
    assets->finish();
    qor::things::ThingDb things;
    things.types.resize(3);
    things.types[0].name = "Apple";
    things.types[2].name = "Pear";
    things.buildIndex();
    PreviewClient c;
    c.ui.setAssets(assets);
    c.ui.setThingDb(&things);
    ASSERT_TRUE(c.load(ui("qor.window('w', {})",
                          "qor.image('icons/star', 1, 2)\nqor.image('icons/star', 1, 2, 30, 40)\n"
                          "qor.thing('Pear', 5, 6)"),
                       2));
    c.ui.frame(1);
    ASSERT_TRUE(c.ui.running()) << c.ui.errorText();
    const auto& d = only(c).draws;
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].index, 0);
    EXPECT_EQ(d[0].w, 12);
    EXPECT_EQ(d[0].h, 10);
    EXPECT_EQ(d[1].w, 30);
    EXPECT_EQ(d[2].kind, UiDraw::Thing);
    EXPECT_EQ(d[2].index, 3);
}

TEST(UiWindows, HitAreasAndWindowAt) {
    PreviewClient c;
    ASSERT_TRUE(c.load(R"(
        local ui = {}
        function ui.start()
            qor.window("framed", { x = 100, y = 50, w = 100, h = 100 })
            qor.window("areas", { frame = false, x = 300, y = 300, w = 100, h = 100 })
            qor.window("open", { frame = false, x = 0, y = 300, w = 100, h = 100 })
            qor.window("through", { frame = false, clickThrough = true, x = 100, y = 50, w = 50, h = 50 })
        end
        function ui.draw(id)
            if id == "areas" then
                qor.hitArea(10, 10, 20, 20)
                qor.hitArea(50, 50, 0, 10)
                qor.hitArea(50, 50, 10, 0 / 0)
                for i = 1, 40 do qor.hitArea(90, 90, 5, 5) end
            end
        end
        return ui)",
                       4));
    c.ui.frame(1);
    ASSERT_TRUE(c.ui.running()) << c.ui.errorText();
    EXPECT_EQ(c.ui.windows()[1].hitAreas.size(), 32u);
    EXPECT_EQ(c.ui.windowAt(120, 60)->id, "framed"); // the click-through one on top is skipped
    EXPECT_EQ(c.ui.windowAt(315, 315)->id, "areas");
    EXPECT_EQ(c.ui.windowAt(350, 350), nullptr);
    EXPECT_EQ(c.ui.windowAt(50, 350)->id, "open");
    EXPECT_EQ(c.ui.windowAt(200, 60), nullptr); // the right edge is outside
}

TEST(UiWindows, HudReserve) {
    PreviewClient c;
    ASSERT_TRUE(c.load(R"(
        local ui = {}
        function ui.start() qor.hudReserve({ x = -5, y = "12", w = 900, h = 40, anchor = "topright" }) end
        function ui.click() qor.hudReserve() return true end
        return ui)"));
    c.ui.setMargins(50, 20);
    auto box = c.ui.hudReserveBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->x, 50);
    EXPECT_EQ(box->y, -8);
    EXPECT_EQ(box->w, 640);
    EXPECT_EQ(box->h, 40);
    c.ui.click("x", 0, 0, 1);
    EXPECT_FALSE(c.ui.hudReserveBox());
}

} // namespace
