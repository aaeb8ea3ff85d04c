#pragma once

// The editor with the painting tools over a small wall table, driven one
// map frame at a time without a window.

#include "mapedit/commands/tests/wall_fixture.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/paint/paint_tools.h"
#include "qorsdl/src/editor/view/map_drawing.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qorsdl::editor::testing {

struct PaintUi final : EditorUi {
    explicit PaintUi(MapEditor& e) : drawing(e, DrawingArt{}), paint(e, drawing, nullptr) {}
    void settleGestures(MapEditor&) override { paint.settle(); }
    void refreshViews(MapEditor&, const qor::mapedit::Edit& edit) override { drawing.syncView(edit); }
    bool runToolStep(MapEditor&, const std::string& step) override { return paint.runToolStep(step); }
    void eyedropper(MapEditor&, std::array<float, 2> w, bool full) override { paint.eyedropper(w, full); }
    qor::mapedit::Edit withFloorEdges(const MapEditor&, const qor::mapedit::Edit& e) const override {
        return paint.withFloorEdges(e);
    }
    bool refaceOnErase(const MapEditor&) const override { return paint.wall.refaceOnErase; }
    void initToolDefaults(MapEditor&) override { paint.initToolDefaults(); }
    void setPreview(MapEditor&, const PreviewKey& key, const PreviewBuilder& builder) override {
        drawing.setPreview(key, builder);
    }
    void dropPreview(MapEditor&) override { drawing.dropPreview(); }
    bool toolBusy(const MapEditor&) const override { return paint.busy(); }

    MapDrawing drawing;
    PaintTools paint;
};

class PaintTest : public ::testing::Test {
protected:
    explicit PaintTest(qor::things::ThingDb db = qor::mapedit::testing::wallThings()) : things(std::move(db)) {}

    void SetUp() override {
        qor::testdata::installTestKeyTable();
        EditorContext c;
        c.things = &things;
        c.userFolder = user.path();
        c.mapsFolder = user.path() / "maps";
        c.screenshotRun = true;
        c.objectTools = objectTools;
        c.ui = [this](MapEditor& e) {
            auto made = std::make_unique<PaintUi>(e);
            ui = made.get();
            return made;
        };
        editor = std::make_unique<MapEditor>(std::move(c));
        editor->document = qor::mapedit::MapDocument::blank();
        editor->history = qor::mapedit::History{};
        editor->viewPos = {0, 0};
        editor->viewSize = {800, 600};
        editor->viewCentre = {1000, 1000};
    }

    PaintTools& paint() { return ui->paint; }

    // One frame of the Wall tool's input at a world point.
    void frame(float x, float y, ToolMouse mouse, bool rightClick = false) {
        paint().toolInput({x, y}, true, mouse, rightClick);
    }
    void press(float x, float y, bool shift = false, bool alt = false) {
        frame(x, y, ToolMouse{true, true, shift, alt});
    }
    void hold(float x, float y, bool shift = false) { frame(x, y, ToolMouse{false, true, shift, false}); }
    void release(float x, float y) { frame(x, y, ToolMouse{false, false, false, false}); }
    void rightClick(float x, float y) { frame(x, y, ToolMouse{}, true); }
    // The centre of a wall cell.
    static std::array<float, 2> at(int x, int y) { return {23.0f * x + 11.5f, 23.0f * y + 11.5f}; }

    qor::things::ThingDb things;
    ToolMaker objectTools;
    qor::testdata::TempFolder user{"qor-paint"};
    std::unique_ptr<MapEditor> editor;
    PaintUi* ui = nullptr;
};

} // namespace qorsdl::editor::testing
