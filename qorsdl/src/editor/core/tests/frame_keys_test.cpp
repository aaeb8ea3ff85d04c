#include "editor_fixture.h"

#include "qor/core/files.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace qorsdl::editor::testing {
namespace {

// Frames until the running check has come back.
void settleCheck(MapEditor& e) {
    for (int i = 0; i < 500 && e.checkTask.valid(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        e.runValidation();
    }
    ASSERT_FALSE(e.checkTask.valid());
}

TEST_F(EditorTest, TheCheckWaitsForFourHundredQuietMilliseconds) {
    MapEditor& e = open();
    e.apply(addObject(e.document, "PlayerStart"));
    ticks += 400;
    e.runValidation();
    EXPECT_FALSE(e.checkTask.valid());
    ticks += 1;
    e.runValidation();
    ASSERT_TRUE(e.checkTask.valid());
    settleCheck(e);
    EXPECT_TRUE(e.issues.empty());

    // An unknown type is an error; an undo back still counts as a change.
    e.apply(addObject(e.document, "NoSuchThing"));
    ticks += 401;
    e.runValidation();
    settleCheck(e);
    EXPECT_FALSE(e.issues.empty());
    e.undo();
    ticks += 401;
    e.runValidation();
    settleCheck(e);
    EXPECT_TRUE(e.issues.empty());

    // Forcing runs one even right after a change.
    e.apply(addObject(e.document, "NoSuchThing"));
    e.forceValidation();
    e.runValidation();
    EXPECT_TRUE(e.checkTask.valid());
    settleCheck(e);
}

// A check that throws is one problem of the map, never the end of the program.
TEST_F(EditorTest, AFailingCheckBecomesOneErrorOfTheMap) {
    MapEditor& e = open();
    std::promise<std::vector<qor::mapedit::Issue>> failing;
    failing.set_exception(std::make_exception_ptr(std::runtime_error("section table damaged")));
    e.checkTask = failing.get_future();
    e.issues = {{1, "tile 3,4", "old"}};
    EXPECT_NO_THROW(e.runValidation());
    ASSERT_EQ(e.issues.size(), 1u);
    EXPECT_EQ(e.issues[0].severity, 0);
    EXPECT_EQ(e.issues[0].where, "map");
    EXPECT_EQ(e.issues[0].text, "the map check failed: section table damaged");
    EXPECT_FALSE(e.checkTask.valid());
}

TEST_F(EditorTest, APreviewLeftBehindIsDroppedByTheNextFrame) {
    FakeUi* fake = nullptr;
    EditorContext c = context();
    c.ui = [&](MapEditor&) {
        auto u = std::make_unique<FakeUi>();
        fake = u.get();
        return u;
    };
    MapEditor& e = open(std::move(c), false);
    e.frame();
    EXPECT_EQ(fake->previewsDropped, 0);
    EXPECT_EQ(fake->gestureResets, 1); // the first document's
    e.previewShown = true;             // and no button held
    e.frame();
    EXPECT_EQ(fake->previewsDropped, 1);
    EXPECT_FALSE(e.previewShown);
}

TEST_F(EditorTest, FloatRequestsPlaceAKnownWindowOrGiveUpAfterThirtyFrames) {
    MapEditor& e = open();
    e.frame();
    e.floatRequest = MapEditor::FloatRequest{"Nowhere", {10, 10}, {100, 100}, 30};
    for (int i = 0; i < 29; ++i)
        e.applyFloatRequest();
    EXPECT_TRUE(e.floatRequest);
    e.applyFloatRequest();
    EXPECT_FALSE(e.floatRequest);
    EXPECT_EQ(e.statusText, "float: no undocked window Nowhere");

    e.imgui->newFrame();
    ImGui::Begin("Problems");
    ImGui::End();
    e.imgui->render();
    e.floatRequest = MapEditor::FloatRequest{"Problems", {40, 60}, {300, 200}, 30};
    e.applyFloatRequest();
    EXPECT_FALSE(e.floatRequest);
    const ImGuiWindow* w = ImGui::FindWindowByName("Problems");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Pos.x, ImGui::GetMainViewport()->Pos.x + 40);
    EXPECT_EQ(w->Pos.y, ImGui::GetMainViewport()->Pos.y + 60);
    EXPECT_EQ(w->SizeFull.x, 300); // taken by the window's next Begin

    // Listed in the dock's layout but drawn by a plain Begin: moved at once,
    // not left waiting for a beginPanel that never comes.
    DockLayout& dock = e.imgui->dock();
    const DockId root = dock.addNode(ImHashStr("floats"));
    dock.dockWindow("Map Info", root);
    dock.finish(root);
    ASSERT_TRUE(dock.isDocked("Map Info"));
    for (int i = 0; i < 2; ++i) {
        e.imgui->newFrame();
        ImGui::Begin("Map Info");
        ImGui::End();
        e.imgui->render();
    }
    e.floatRequest = MapEditor::FloatRequest{"Map Info", {820, 60}, {420, 640}, 30};
    e.applyFloatRequest();
    EXPECT_FALSE(e.floatRequest);
    const ImGuiWindow* info = ImGui::FindWindowByName("Map Info");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Pos.x, ImGui::GetMainViewport()->Pos.x + 820);
    EXPECT_EQ(info->Pos.y, ImGui::GetMainViewport()->Pos.y + 60);
}

TEST_F(EditorTest, TheGameTakingTheWindowPutsTheChatAway) {
    EditorContext c = context();
    FakeTool* script = nullptr;
    c.scriptPanel = [&](MapEditor&) {
        auto t = std::make_unique<FakeTool>();
        script = t.get();
        return t;
    };
    MapEditor& e = open(std::move(c));
    e.chat.setOpen(true);
    e.backgroundStep();
    EXPECT_FALSE(e.chat.visible);
    EXPECT_EQ(script->updates, 1);
    // Offline the chat has no session to talk to.
    EXPECT_FALSE(e.hasSessionLink());
}

TEST_F(EditorTest, LayoutsAreReadByNameOnly) {
    MapEditor& e = open();
    user.write("layouts/mine.ini", "[Window][Problems]\nPos=10,10\n");
    user.write("secret.ini", "[Window][X]\n");
    struct Case {
        const char* name;
        const char* status;
    };
    for (const Case& k : {Case{"mine", "Layout mine"}, Case{"missing", "Layout missing can't be read"},
                          Case{"../secret", "Layout ../secret can't be read"}}) {
        e.pendingLayout = k.name;
        e.frame();
        EXPECT_EQ(e.statusText, k.status);
        EXPECT_TRUE(e.pendingLayout.empty());
    }
}

TEST_F(EditorTest, OneAutomationStepPerFrameAfterTheWait) {
    EditorContext c = context();
    std::vector<std::string> seen;
    struct StepTool : FakeTool {
        std::vector<std::string>* seen = nullptr;
        bool runStep(MapEditor& e, const std::string& s) override {
            seen->push_back(s);
            if (s == "wait:3")
                e.waitFrames = 3;
            return true;
        }
    };
    c.objectTools = [&](MapEditor&) {
        auto t = std::make_unique<StepTool>();
        t->seen = &seen;
        return t;
    };
    MapEditor& e = open(std::move(c));
    // "wait:" is the editor's own; the tool sees what the editor leaves.
    e.queueSteps("wait:3;next");
    for (int i = 0; i < 4; ++i)
        e.frame();
    EXPECT_TRUE(seen.empty());
    e.frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"next"}));
}

SDL_Event keyDown(SDL_Keycode key, SDL_Keymod mod = SDL_KMOD_NONE, bool repeat = false) {
    SDL_Event ev{};
    ev.type = SDL_EVENT_KEY_DOWN;
    ev.key.key = key;
    ev.key.mod = mod;
    ev.key.repeat = repeat;
    ev.key.down = true;
    return ev;
}

TEST_F(EditorTest, ShortcutsRunAndAreCaptured) {
    MapEditor& e = open();
    int undos = 0, saves = 0;
    e.registry.add({"edit.undo", "Undo", "Edit", {true, false, false, "Z"}, "", [&] { ++undos; }, {}, {}});
    e.registry.add({"file.save", "Save", "File", {true, false, false, "S"}, "", [&] { ++saves; }, {}, {}});
    e.handleEvent(keyDown(SDLK_Z, SDL_KMOD_LCTRL));
    e.handleEvent(keyDown(SDLK_Z, SDL_KMOD_LCTRL, true));
    e.handleEvent(keyDown(SDLK_S, SDL_KMOD_RCTRL));
    e.handleEvent(keyDown(SDLK_S, SDL_KMOD_RCTRL, true));
    EXPECT_EQ(undos, 2); // undo repeats while held
    EXPECT_EQ(saves, 1);

    struct Case {
        SDL_Keycode key;
        SDL_Keymod mod;
        const char* after;
    };
    for (const Case& k : {Case{SDLK_LSHIFT, SDL_KMOD_LSHIFT, "Ctrl+S"}, Case{SDLK_ESCAPE, SDL_KMOD_NONE, "Ctrl+S"},
                          Case{SDLK_ESCAPE, SDL_KMOD_LCTRL, "Ctrl+Escape"}, Case{SDLK_BACKSPACE, SDL_KMOD_LCTRL, ""}}) {
        e.registry.resetShortcut("file.save");
        e.shortcutCapture = "file.save";
        e.handleEvent(keyDown(k.key, k.mod));
        EXPECT_EQ(formatChord(e.registry.shortcut("file.save")), k.after);
        EXPECT_EQ(e.shortcutCapture.has_value(), k.key == SDLK_LSHIFT);
    }
    e.shortcutCapture.reset();
    editor.reset();
    EXPECT_NE(qor::readFile(user.path() / "settings.txt").size(), 0u);
}

// A code editor with the keyboard and a gesture under way both keep the
// keys from the shortcuts.
TEST_F(EditorTest, ShortcutsWaitForCodeEditorsAndGestures) {
    EditorContext c = context();
    FakeTool* script = nullptr;
    FakeUi* fake = nullptr;
    c.scriptPanel = [&](MapEditor&) {
        auto t = std::make_unique<FakeTool>();
        script = t.get();
        return t;
    };
    c.ui = [&](MapEditor&) {
        auto u = std::make_unique<FakeUi>();
        fake = u.get();
        return u;
    };
    MapEditor& e = open(std::move(c));
    int saves = 0;
    e.registry.add({"file.save", "Save", "File", {true, false, false, "S"}, "", [&] { ++saves; }, {}, {}});
    script->keyboard = true;
    e.handleEvent(keyDown(SDLK_S, SDL_KMOD_LCTRL));
    script->keyboard = false;
    fake->busy = true;
    e.handleEvent(keyDown(SDLK_S, SDL_KMOD_LCTRL));
    EXPECT_EQ(saves, 0);
    fake->busy = false;
    e.handleEvent(keyDown(SDLK_S, SDL_KMOD_LCTRL));
    EXPECT_EQ(saves, 1);
}

// In a session the session's step takes autosave's place, and the client
// holds incoming changes while a gesture is under way.
TEST_F(EditorTest, InASessionTheFrameStepsTheSessionAndNeverAutosaves) {
    user.write("settings.txt", "autosaveMinutes=1\n");
    FakeSession s;
    FakeUi* fake = nullptr;
    EditorContext c = context();
    c.session = &s;
    c.ui = [&](MapEditor&) {
        auto u = std::make_unique<FakeUi>();
        fake = u.get();
        return u;
    };
    MapEditor& e = open(std::move(c));
    e.apply(addObject(e.document));
    ticks += 10 * 60000;
    e.frame();
    fake->busy = true;
    e.frame();
    EXPECT_EQ(s.frameSteps, 2);
    EXPECT_EQ(s.holds, (std::vector<bool>{false, true}));
    EXPECT_FALSE(std::filesystem::exists(user.path() / "autosave"));
    editor.reset();
}

TEST_F(EditorTest, ShowAreaFitsTheViewWithinItsZoomRange) {
    MapEditor& e = open();
    e.showArea(0, 0, 100, 100); // before the map window has drawn: the zoom stays
    EXPECT_EQ(e.viewCentre, (std::array<float, 2>{50, 50}));
    EXPECT_EQ(e.zoom, 1.0f);
    EXPECT_TRUE(e.focusActive);
    e.viewSize = {800, 600};
    e.showArea(10, 10, 10, 10);
    EXPECT_FLOAT_EQ(e.zoom, 4.0f); // a point zooms as for 59.8 units, then clamps
    e.showArea(0, 0, 1000, 200);
    EXPECT_FLOAT_EQ(e.zoom, 800 / 1300.0f);
    e.showArea(0, 0, 100000, 100000);
    EXPECT_FLOAT_EQ(e.zoom, 0.125f);
    for (int i = 0; i < 30; ++i)
        e.zoomIn();
    EXPECT_EQ(e.zoom, 16.0f);
    for (int i = 0; i < 60; ++i)
        e.zoomOut();
    EXPECT_EQ(e.zoom, 0.125f);
}

TEST_F(EditorTest, SmallCommandsKeepToTheirRanges) {
    MapEditor& e = open();
    for (int i = 0; i < 20; ++i)
        e.brushBigger();
    EXPECT_EQ(e.brushSize, 16);
    for (int i = 0; i < 20; ++i)
        e.brushSmaller();
    EXPECT_EQ(e.brushSize, 1);

    e.copyCoords();
    EXPECT_EQ(e.statusText, "Copied 2944.0, 2944.0");
    e.copyExtents();
    EXPECT_EQ(e.statusText, "Copied extents: ");
    e.apply(addObject(e.document, "Crate", 46, 92));
    e.apply(addObject(e.document, "Crate", 0, 0));
    e.document.objects.at(2).header.extent = 9;
    Selection both;
    both.objects = {1, 2};
    e.select(both);
    e.copyExtents();
    EXPECT_EQ(e.statusText, "Copied extents: 1 9");
    e.copyCoords();
    EXPECT_EQ(e.statusText, "Copied 23.0, 46.0");
}

TEST_F(EditorTest, EscapeCancelsAPick) {
    MapEditor& e = open();
    int picked = 0;
    MapEditor::PickRequest request;
    request.prompt = "Pick a member";
    request.callback = [&](const MapEditor::PickResult&) { ++picked; };
    e.pick(1, std::move(request));
    EXPECT_EQ(e.statusText, "Pick a member (right click or Escape cancels)");
    e.handleEvent(keyDown(SDLK_ESCAPE));
    EXPECT_FALSE(e.pickRequest);
    EXPECT_EQ(e.statusText, "Pick cancelled");
    e.setStatus("x");
    e.cancelPick();
    EXPECT_EQ(e.statusText, "x");
    EXPECT_EQ(picked, 0);
}

} // namespace
} // namespace qorsdl::editor::testing

namespace qorsdl::editor::testing {
namespace {

// An editor that may rest draws a frame only when it shows something new:
// an input wakes it for a few frames, a preview, a session or queued steps
// keep it drawing; while it rests its wait is short, shorter in a text field.
TEST_F(EditorTest, AnIdleEditorDrawsNothingNewAndWaits) {
    MapEditor& e = open();
    e.restWhenIdle = true;
    for (int i = 0; i < 6; ++i)
        e.frame();
    e.frame();
    EXPECT_FALSE(e.framePainted());
    EXPECT_GT(e.restMs(), 0);
    EXPECT_LE(e.restMs(), 50);
    // After two quiet seconds it rests longer, still within a quarter second.
    const std::uint64_t now = SDL_GetTicks();
    EXPECT_LE(e.restMsAt(now), 50);
    EXPECT_GT(e.restMsAt(now + 2500), 50);
    EXPECT_LE(e.restMsAt(now + 2500), 250);

    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.windowID = SDL_GetWindowID(window);
    motion.motion.x = 5;
    motion.motion.y = 5;
    e.handleEvent(motion);
    for (int i = 0; i < 3; ++i) {
        e.frame();
        EXPECT_TRUE(e.framePainted()) << "woken frame " << i;
        EXPECT_EQ(e.restMs(), 0);
    }
    for (int i = 0; i < 4; ++i)
        e.frame();
    EXPECT_FALSE(e.framePainted());

    // A new picture of the map (the drawing counts it) is drawn once, then
    // the editor rests again.
    ++e.mapPictures;
    e.frame();
    EXPECT_TRUE(e.framePainted());
    e.frame();
    EXPECT_FALSE(e.framePainted());

    // Steps still queued keep the frames drawn.
    e.queueSteps("new;new");
    e.frame();
    EXPECT_TRUE(e.framePainted());

    // Not resting, every frame is drawn.
    e.restWhenIdle = false;
    for (int i = 0; i < 6; ++i) {
        e.frame();
        EXPECT_TRUE(e.framePainted());
    }
}

} // namespace
} // namespace qorsdl::editor::testing
