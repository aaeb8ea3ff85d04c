#pragma once

// A real map editor on an offscreen window, with a small thing database,
// its own user and maps folders, a clock the test moves, and fakes for the
// tool slots and the session that record what the editor asks of them.

#include "qor/things/thing_db.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qorsdl::editor::testing {

using qor::mapedit::Selection;

inline const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder b;
        b.addFloor("Plain");
        b.addFloor("Dirt");
        b.addFloor("GrassDense");
        b.addType("PlayerStart", {"CLASS = MARKER"});
        b.addType("Crate", {"CLASS = IMMOBILE"});
        b.addWall("Stone");
        return b.parsed();
    }();
    return db;
}

inline qor::mapedit::DocObject object(const char* type, float x = 100, float y = 100, std::uint16_t extent = 1) {
    qor::mapedit::DocObject o;
    o.typeName = type;
    o.header.x = x;
    o.header.y = y;
    o.header.extent = extent;
    o.header.details.emplace();
    o.header.details->onPickup.emplace();
    o.header.details->decay = 0;
    return o;
}

// An edit adding one object under the document's next id.
inline qor::mapedit::Edit addObject(const qor::mapedit::MapDocument& doc, const char* type = "Crate", float x = 100,
                                    float y = 100) {
    return {"Add " + std::string(type), {qor::mapedit::AddObjectsOp{{{doc.nextObjectId, object(type, x, y)}}}}};
}

inline qor::mapedit::Edit moveObject(std::uint32_t id, float x, float y) {
    return {"Move 1 item", {qor::mapedit::MoveObjectsOp{{{id, x, y}}}}};
}

// A tool slot whose answers the test sets and whose calls it counts.
struct FakeTool : EditorTool {
    bool unsaved = false;
    bool keyboard = false;
    std::function<void()> held; // a continuation the tool keeps
    int updates = 0;
    std::function<void(MapEditor&)> onCommit;
    void update(MapEditor&) override { ++updates; }
    bool wantsKeyboard(const MapEditor&) const override { return keyboard; }
    void commitEdit(MapEditor& e) override {
        if (onCommit)
            std::exchange(onCommit, nullptr)(e);
    }
    bool hasUnsavedChanges(const MapEditor&) const override { return unsaved; }
    void guardUnsaved(MapEditor&, std::function<void()> then) override { held = std::move(then); }
};

struct FakeUi : EditorUi {
    bool busy = false;
    int previewsDropped = 0;
    int gestureResets = 0;
    bool toolBusy(const MapEditor&) const override { return busy; }
    void dropPreview(MapEditor&) override { ++previewsDropped; }
    void resetGestures(MapEditor&) override { ++gestureResets; }
};

struct FakeSession : EditorSession {
    qor::mapedit::LockTable table;
    std::uint64_t counter = 0;
    int roleValue = 0;
    std::optional<std::string> refuse;
    StepResult stepResult{true, false, {}, {}};
    int published = 0;
    std::uint32_t nextId = 0;
    int frameSteps = 0;
    std::vector<bool> holds;

    std::optional<std::uint32_t> submit(const qor::mapedit::Edit&, qor::mapedit::Edit& inverse,
                                        std::string& reason) override {
        if (refuse) {
            reason = *refuse;
            return std::nullopt;
        }
        inverse = {"inverse", {}};
        ++counter;
        return nextId++;
    }
    StepResult submitStep(const qor::mapedit::Edit&, const qor::mapedit::Edit&) override {
        ++counter;
        return stepResult;
    }
    std::string memberName(std::uint32_t id) const override { return "member" + std::to_string(id); }
    int role() const override { return roleValue; }
    const qor::mapedit::LockTable& locks() const override { return table; }
    std::uint64_t changes() const override { return counter; }
    void publish(MapEditor&) override { ++published; }
    void frameStep(MapEditor&) override { ++frameSteps; }
    void setHold(bool hold) override { holds.push_back(hold); }
};

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        qor::testdata::installTestKeyTable();
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        window = SDL_CreateWindow("editor", 1280, 800, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, "software");
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        editor.reset();
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }

    EditorContext context() {
        EditorContext c;
        c.window = window;
        c.renderer = renderer;
        c.things = &things();
        c.mapsFolder = maps.path();
        c.userFolder = user.path();
        c.clock = [this] { return ticks; };
        return c;
    }

    // The editor on a new map without floor or player start, so that tests
    // count only what they add; `plain` false keeps the standard new map.
    MapEditor& open(EditorContext c, bool plain = true) {
        editor.reset();
        editor = std::make_unique<MapEditor>(std::move(c));
        if (plain) {
            MapEditor::NewMapOptions bare = editor->newMapOptions;
            bare.flooredSize = 0;
            bare.startInMiddle = false;
            editor->newMap(bare);
        }
        return *editor;
    }
    MapEditor& open() { return open(context()); }

    // A document the map check finds clean, saved as a map of the maps folder.
    std::filesystem::path savedMap(const std::string& name) {
        MapEditor& e = open();
        e.apply(addObject(e.document, "PlayerStart"));
        EXPECT_TRUE(e.saveAs(name)) << e.problemText;
        return e.mapPath;
    }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    qor::testdata::TempFolder user{"qor-editor-user"};
    qor::testdata::TempFolder maps{"qor-editor-maps"};
    std::uint64_t ticks = 100000;
    std::unique_ptr<MapEditor> editor;
};

} // namespace qorsdl::editor::testing
