#include "editor_fixture.h"

#include "qor/core/files.h"
#include "qorsdl/src/editor/core/step_parsers.h"

#include <climits>

namespace qorsdl::editor::testing {
namespace {

TEST(StepParsers, NumbersAreReadWhereTheyStart) {
    struct Case {
        const char* text;
        std::vector<double> numbers;
    };
    for (const Case& k : {Case{"10,20,2", {10, 20, 2}}, Case{" a1b-2.5e3c.5", {1, -2500, 0.5}},
                          Case{"inf,nan,0x10", {16}}, Case{"", {}}, Case{"--", {}}, Case{"1e999,3", {999, 3}}}) {
        EXPECT_EQ(scanNumbers(k.text), k.numbers) << k.text;
    }
}

TEST(StepParsers, WaitCountsSaturate) {
    struct Case {
        const char* text;
        std::int32_t count;
    };
    for (const Case& k :
         {Case{"3", 3}, Case{" -4x", -4}, Case{"x", 0}, Case{"", 0}, Case{"99999999999999999999", INT_MAX},
          Case{"-99999999999999999999", INT_MIN}, Case{"2147483647", INT_MAX}}) {
        EXPECT_EQ(readWaitCount(k.text), k.count) << k.text;
    }
}

TEST(StepParsers, AtSignStepsAddTheViewCentre) {
    EXPECT_EQ(rewriteViewRelative("@camera:10,-20,2", 100, 200), "camera:110.000000,180.000000,2");
    EXPECT_EQ(rewriteViewRelative("@box:1,2,3,4,5", 100, 200), "box:101.000000,202.000000,103.000000,204.000000,5");
    EXPECT_EQ(rewriteViewRelative("@move:5", 100, 200), "move:105.000000");
    EXPECT_EQ(rewriteViewRelative("camera:1,2,3", 100, 200), "camera:1,2,3");
}

TEST(StepParsers, FloatSplitsFromTheEnd) {
    const auto f = parseFloatArguments("Tool, Options,10,-20,300,400");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->window, "Tool, Options");
    EXPECT_EQ((std::array<float, 4>{f->dx, f->dy, f->w, f->h}), (std::array<float, 4>{10, -20, 300, 400}));
    for (const char* bad : {"Layers,1,2,3", "Layers,a,b,c,d", ",1,2,3"})
        EXPECT_FALSE(parseFloatArguments(bad)) << bad;
    EXPECT_EQ(parseFloatArguments(",1,2,3,4")->window, "");
}

TEST(StepParsers, LiveFieldsKeepTheirDefaultsWhenMissing) {
    const auto full = parseLiveFields("Hero,100.5,200,1,0,0,Crate,3,4,ff,1A");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->name, "Hero");
    EXPECT_EQ(full->type, "Crate");
    EXPECT_EQ(full->c, 0);
    EXPECT_EQ(full->p, 0xFFu);
    EXPECT_EQ(full->q, 0x1Au);
    const auto some = parseLiveFields("Imp,1,2");
    ASSERT_TRUE(some);
    EXPECT_EQ(some->c, 1);
    EXPECT_EQ(some->d, 7);
    EXPECT_FALSE(parseLiveFields("Imp"));
    EXPECT_FALSE(parseLiveFields("Imp,1"));
    EXPECT_FALSE(parseLiveFields(",1,2"));
    // A name of 64 bytes cannot be followed by its comma.
    EXPECT_FALSE(parseLiveFields(std::string(64, 'n') + ",1,2"));
    EXPECT_TRUE(parseLiveFields(std::string(63, 'n') + ",1,2"));
    const auto longType = parseLiveFields("Imp,1,2,0,0,1," + std::string(70, 't') + ",9");
    ASSERT_TRUE(longType);
    EXPECT_EQ(longType->type.size(), 63u);
    EXPECT_EQ(longType->d, 7);
    EXPECT_EQ(parseLiveFields("Imp,1,2,99999999999")->a, INT_MAX);
    EXPECT_EQ(parseLiveFields("Imp,1,2,0,0,1,T,0,0,123456789ab")->p, 0xFFFFFFFFu);
}

class AutomationTest : public EditorTest {
protected:
    // Runs every queued step, one a frame.
    void drain(MapEditor& e) {
        for (int i = 0; i < 200 && (!e.automationSteps.empty() || e.waitFrames > 0); ++i)
            e.frame();
    }
    void SetUp() override {
        EditorTest::SetUp();
        SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
    }
};

TEST_F(AutomationTest, ANegativeWaitRunsTheNextStepOnTheNextFrame) {
    MapEditor& e = open();
    e.queueSteps("wait:-5;camera:1,2,3");
    e.frame();
    EXPECT_EQ(e.waitFrames, -5);
    e.frame();
    EXPECT_EQ(e.viewCentre, (std::array<float, 2>{1, 2}));
    EXPECT_EQ(e.zoom, 3.0f);
    EXPECT_TRUE(e.viewPlaced);
}

TEST_F(AutomationTest, StepsSettleOnceOnlyAClosingWindowCloseIsLeft) {
    MapEditor& e = open();
    EXPECT_TRUE(e.stepsSettled());
    e.queueSteps("camera:1,2,3;wait:2;window-close");
    std::vector<bool> settled;
    for (int i = 0; i < 4; ++i) {
        e.frame();
        settled.push_back(e.stepsSettled());
    }
    // camera, wait set, two waited frames, then only window-close is left.
    EXPECT_EQ(settled, (std::vector<bool>{false, false, false, true}));
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
    e.queueSteps("window-close;camera:1,2,3");
    EXPECT_FALSE(e.stepsSettled());
}

TEST_F(AutomationTest, UnknownAndDisabledStepsSayNoCommand) {
    MapEditor& e = open();
    e.queueSteps("camera:1,2; new");
    e.frame();
    EXPECT_EQ(e.statusText, "No command camera:1,2 (or it's disabled now)");
    e.frame();
    EXPECT_EQ(e.statusText, "No command  new (or it's disabled now)");
    e.runStep("edit.undo");
    EXPECT_EQ(e.statusText, "No command edit.undo (or it's disabled now)");
    e.runStep("edit.copyCoords");
    EXPECT_EQ(e.statusText, "Copied 2944.0, 2944.0");
}

TEST_F(AutomationTest, AtSignCameraMovesRelativeAndTakesTheZoom) {
    MapEditor& e = open();
    e.viewCentre = {100, 200};
    e.runStep("@camera:10,-20,4");
    EXPECT_EQ(e.viewCentre, (std::array<float, 2>{110, 180}));
    EXPECT_EQ(e.zoom, 4.0f);
    e.runStep("camera:1,1,99");
    EXPECT_EQ(e.zoom, 16.0f);
}

TEST_F(AutomationTest, BoxSelectsMoveMovesAndUndoRestores) {
    MapEditor& e = open();
    e.apply(addObject(e.document, "Crate", 100, 100));
    e.runStep("box:0,0,200,200");
    EXPECT_EQ(e.selection.objects, std::set<std::uint32_t>{1});
    e.runStep("move:23,0");
    EXPECT_FLOAT_EQ(e.document.objects.at(1).header.x, 123);
    e.runStep("edit.undo");
    EXPECT_FLOAT_EQ(e.document.objects.at(1).header.x, 100);
}

TEST_F(AutomationTest, ButtonsBeforeAnyMouseStepPressAtTheCorner) {
    MapEditor& e = open();
    e.runStep("ldown");
    SDL_PumpEvents();
    SDL_Event ev;
    bool seen = false;
    while (SDL_PollEvent(&ev))
        if (ev.type == SDL_EVENT_MOUSE_BUTTON_DOWN) {
            EXPECT_EQ(ev.button.button, SDL_BUTTON_LEFT);
            EXPECT_EQ(ev.button.x, 0.0f);
            EXPECT_EQ(ev.button.y, 0.0f);
            seen = true;
        }
    EXPECT_TRUE(seen);
}

TEST_F(AutomationTest, InjectedTextsStayWhereTheyAre) {
    MapEditor& e = open();
    e.runStep("text:first");
    const char* first = e.injectedTexts.front().c_str();
    for (int i = 0; i < 100; ++i)
        e.runStep("text:more " + std::to_string(i));
    EXPECT_EQ(e.injectedTexts.front().c_str(), first);
    SDL_PumpEvents();
    SDL_Event ev;
    int texts = 0;
    std::string firstSeen;
    while (SDL_PollEvent(&ev))
        if (ev.type == SDL_EVENT_TEXT_INPUT && texts++ == 0)
            firstSeen = ev.text.text;
    EXPECT_EQ(texts, 101);
    EXPECT_EQ(firstSeen, "first");
}

TEST_F(AutomationTest, PickAndLiveDoNothingWithoutTheirInputs) {
    MapEditor& e = open();
    e.statusText.clear();
    e.runStep("pick:100,100");
    e.runStep("live:Imp");
    EXPECT_EQ(e.statusText, "");
    EXPECT_TRUE(e.liveUnits.empty());
    e.runStep("live:Imp,10,20,1,1,0,Crate");
    e.runStep("live:Hero,30,40");
    ASSERT_EQ(e.liveUnits.size(), 2u);
    EXPECT_EQ(e.liveUnits[0].id, 0x7000);
    EXPECT_EQ(e.liveUnits[1].id, 0x7001);
    EXPECT_EQ(e.liveUnits[0].type, things().find("Crate") - things().types.data() + 1);
    EXPECT_FALSE(e.liveUnits[0].player);
    EXPECT_TRUE(e.liveUnits[1].player);
    EXPECT_EQ(e.liveUnits[1].type, 0);

    // A pending pick gets the object under the point.
    e.apply(addObject(e.document, "Crate", 100, 100));
    std::optional<MapEditor::PickResult> got;
    MapEditor::PickRequest request;
    request.prompt = "Pick a thing";
    request.callback = [&](const MapEditor::PickResult& r) { got = r; };
    e.pick(1, std::move(request));
    e.runStep("pick:105,100");
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->hasObject);
    EXPECT_FALSE(e.pickRequest);
}

TEST_F(AutomationTest, AFloatRequestForAWindowThatNeverComesGivesUp) {
    MapEditor& e = open();
    e.runStep("float:Nowhere,1,2");
    EXPECT_EQ(e.statusText, "float: needs WINDOW,dx,dy,w,h");
    e.runStep("float:Nowhere,1,2,30,40");
    ASSERT_TRUE(e.floatRequest);
    for (int i = 0; i < 30; ++i)
        e.applyFloatRequest();
    EXPECT_FALSE(e.floatRequest);
    EXPECT_EQ(e.statusText, "float: no undocked window Nowhere");
}

TEST_F(AutomationTest, ChatThemeAndLayoutSteps) {
    MapEditor& e = open();
    e.runStep("chat:Ann,hello, all");
    ASSERT_EQ(e.chat.lines.size(), 1u);
    EXPECT_EQ(e.chat.lines.back().name, "Ann");
    EXPECT_EQ(e.chat.lines.back().text, "hello, all");
    e.runStep("chat-team:no sender here");
    EXPECT_EQ(e.chat.lines.back().kind, ChatLine::System);
    EXPECT_EQ(e.chat.lines.back().text, "no sender here");
    e.runStep("chat-focus");
    EXPECT_TRUE(e.chat.visible);
    EXPECT_TRUE(e.chat.focusRequest);
    e.runStep("theme:purple");
    EXPECT_EQ(e.statusText, "theme: dark, medium or light");
    e.runStep("theme:LIGHT");
    EXPECT_EQ(e.settings.theme, 2);
    EXPECT_TRUE(e.themeChanged);
    const auto path = user.path() / "saved.ini";
    e.runStep("layout-save:" + path.string());
    EXPECT_EQ(e.statusText, "Layout written to " + path.string());
    e.runStep("layout-file:" + path.string());
    EXPECT_EQ(e.statusText, "Layout read from " + path.string());
    // An empty layout file is an empty layout, here and among the saved ones.
    qor::writeFile(user.path() / "empty.ini", "", 0);
    e.runStep("layout-file:" + (user.path() / "empty.ini").string());
    EXPECT_EQ(e.statusText, "Layout read from " + (user.path() / "empty.ini").string());
    std::filesystem::create_directories(user.path() / "layouts");
    qor::writeFile(user.path() / "layouts" / "bare.ini", "", 0);
    e.pendingLayout = "bare";
    e.frame();
    EXPECT_EQ(e.statusText, "Layout bare");
    e.runStep("layout-file:" + (user.path() / "none.ini").string());
    EXPECT_EQ(e.statusText, "Layout " + (user.path() / "none.ini").string() + " can't be read");
}

TEST_F(AutomationTest, SaveAsAndNewFromSteps) {
    MapEditor& e = open();
    e.apply(addObject(e.document, "PlayerStart"));
    e.queueSteps("save-as:auto1;new");
    drain(e);
    EXPECT_TRUE(std::filesystem::exists(maps.path() / "auto1" / "auto1.map"));
    EXPECT_EQ(e.statusText, "Started a new map (64 x 64 cells of floor)");
    EXPECT_TRUE(e.mapName.empty());
}

} // namespace
} // namespace qorsdl::editor::testing
