// The Minimap: the picture of a document (floor colours, walls by kind, a
// session's pending changes), the floor types' colours, the window's
// guides, legend, recentring, view moves by click and drag, and the dots of
// objects lying on the map.

#include "qorsdl/src/editor/markers/tests/marker_fixture.h"

#include "mapedit/pending_overlay.h"
#include "qor/video/decoded_image.h"
#include "qorsdl/src/editor/markers/marker_queries.h"

namespace qorsdl::markers::testing {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

constexpr Rgba background{14, 12, 12, 255};

Rgba pixel(const std::vector<std::uint8_t>& p, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * 256 + x) * 4;
    return {p[at], p[at + 1], p[at + 2], p[at + 3]};
}

// A session that only answers the pending overlay.
struct OverlaySession : editor::EditorSession {
    qor::mapedit::PendingOverlay overlay;
    std::uint64_t version = 1;
    qor::mapedit::LockTable table;
    std::optional<std::uint32_t> submit(const qor::mapedit::Edit&, qor::mapedit::Edit&, std::string& reason) override {
        reason = "offline";
        return std::nullopt;
    }
    StepResult submitStep(const qor::mapedit::Edit&, const qor::mapedit::Edit&) override { return {}; }
    const qor::mapedit::LockTable& locks() const override { return table; }
    std::uint64_t changes() const override { return 0; }
    PendingOverlayView pendingOverlay() const override { return {&overlay, version}; }
};

qor::video::DecodedImage image(int w, int h, std::vector<Rgba> colours) {
    qor::video::DecodedImage d;
    d.width = w;
    d.height = h;
    for (const Rgba& c : colours)
        d.pixels.insert(d.pixels.end(), c.begin(), c.end());
    return d;
}

class MinimapTest : public MarkerTest {
protected:
    void SetUp() override {
        MarkerTest::SetUp();
        inputAt.reset();
        // Image 5: two opaque pixels and a see-through one; 6: all
        // see-through; 9: none.
        images[5] = image(3, 1, {{200, 0, 0, 255}, {0, 0, 100, 128}, {255, 255, 255, 10}});
        images[6] = image(2, 1, {{255, 0, 0, 0}, {0, 255, 0, 127}});
        tools->decodeImage = [this](const qor::things::ImageRef& ref) -> const qor::video::DecodedImage* {
            ++decodes;
            const auto at = images.find(ref.index);
            return at == images.end() ? nullptr : &at->second;
        };
    }
    void open(float width = 700, float height = 700) {
        tools->minimapWindowOpen = true;
        frame();
        frame([width, height] {
            ImGui::SetWindowPos("Minimap", ImVec2(0, 0));
            ImGui::SetWindowSize("Minimap", ImVec2(width, height));
        });
        frame();
        frame();
    }
    ImGuiWindow* child() const {
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (std::string(w->Name).find("/##mm_") != std::string::npos)
                return w;
        return nullptr;
    }
    int verticesOf(ImU32 colour) const {
        int n = 0;
        for (const ImDrawList* list : ImGui::GetDrawData()->CmdLists)
            for (const ImDrawVert& v : list->VtxBuffer)
                n += v.col == colour;
        return n;
    }
    qor::map::Wall wallAt(std::uint8_t x, std::uint8_t y) const {
        qor::map::Wall w;
        w.x = x;
        w.y = y;
        return w;
    }

    std::map<std::int32_t, qor::video::DecodedImage> images;
    int decodes = 0;
};

TEST_F(MinimapTest, AnEmptyMapIsBackgroundAndTheGuidesCrossInTheMiddle) {
    const std::vector<std::uint8_t> p = renderMinimap(editor->document, nullptr, [](std::int32_t) {
        return Rgba{1, 2, 3, 255};
    });
    ASSERT_EQ(p.size(), 256u * 256u * 4u);
    for (int y = 0; y < 256; y += 5)
        for (int x = 0; x < 256; x += 5)
            ASSERT_EQ(pixel(p, x, y), background) << x << "," << y;
    open();
    EXPECT_GT(verticesOf(IM_COL32(255, 120, 200, 170)), 0);
    EXPECT_GT(verticesOf(IM_COL32(255, 120, 200, 200)), 0);
    EXPECT_EQ(tools->minimapPixels, p);
    tools->minimapGuides = false;
    frame();
    EXPECT_EQ(verticesOf(IM_COL32(255, 120, 200, 170)), 0);
}

TEST_F(MinimapTest, WallsAreColouredByTheirListsSecretFirst) {
    qor::mapedit::MapDocument& doc = editor->document;
    struct Case {
        std::uint8_t x;
        bool secret, breakable, window;
        Rgba colour;
    };
    const Case cases[] = {
        {10, false, false, false, {230, 230, 230, 255}}, {11, false, false, true, {90, 230, 230, 255}},
        {12, false, true, false, {255, 90, 74, 255}},    {13, true, false, false, {80, 144, 255, 255}},
        {14, true, true, false, {80, 144, 255, 255}},    {15, false, true, true, {255, 90, 74, 255}},
    };
    for (const Case& c : cases) {
        doc.setWall(wallAt(c.x, 20));
        if (c.secret)
            doc.secretWalls.walls.push_back({c.x, 20});
        if (c.breakable)
            doc.destructableWalls.walls.push_back({c.x, 20});
        if (c.window)
            doc.windowWalls.walls.push_back({c.x, 20});
    }
    // A listing without a wall paints nothing.
    doc.secretWalls.walls.push_back({40, 40});
    const auto p = renderMinimap(doc, nullptr, [](std::int32_t) { return Rgba{1, 2, 3, 255}; });
    for (const Case& c : cases)
        EXPECT_EQ(pixel(p, c.x, 20), c.colour) << int(c.x);
    EXPECT_EQ(pixel(p, 40, 40), background);
}

TEST_F(MinimapTest, TheFloorTakesItsTileTypesAverageOverOpaquePixels) {
    // Image 5 averages its two pixels of alpha 128 and more.
    EXPECT_EQ(tools->tileColour(0), (Rgba{100, 0, 50, 255}));
    const struct {
        std::int32_t type;
        const char* why;
    } grey[] = {{1, "fully see-through"}, {2, "not decodable"}, {3, "past the floors"}, {-1, "negative"}};
    for (const auto& g : grey)
        EXPECT_EQ(tools->tileColour(g.type), (Rgba{64, 64, 64, 255})) << g.why;
    const int asked = decodes;
    tools->tileColour(0);
    tools->tileColour(1);
    EXPECT_EQ(decodes, asked);

    qor::mapedit::MapDocument& doc = editor->document;
    qor::map::FloorTile tile;
    tile.tile = 0;
    ASSERT_TRUE(doc.setTile(10, 10, tile));
    const auto p = renderMinimap(doc, nullptr, [&](std::int32_t t) { return tools->tileColour(t); });
    int painted = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if (pixel(p, x, y) != background) {
                ++painted;
                EXPECT_EQ(pixel(p, x, y), (Rgba{100, 0, 50, 255}));
                EXPECT_NEAR(x, 10, 1);
                EXPECT_NEAR(y, 11, 1);
            }
    EXPECT_GT(painted, 0);
}

TEST_F(MinimapTest, ThePictureIsRenderedAgainOnlyWhenTheHistoryMoves) {
    open();
    EXPECT_EQ(pixel(tools->minimapPixels, 50, 50), background);
    editor->document.setWall(wallAt(50, 50));
    frame();
    EXPECT_EQ(pixel(tools->minimapPixels, 50, 50), background);
    ++editor->history.revision;
    frame();
    EXPECT_EQ(pixel(tools->minimapPixels, 50, 50), (Rgba{230, 230, 230, 255}));
}

TEST_F(MinimapTest, PendingChangesRepaintAndTheLegendCountsThem) {
    OverlaySession session;
    qor::mapedit::MapDocument& doc = editor->document;
    doc.setWall(wallAt(30, 30));
    qor::map::FloorTile tile;
    tile.tile = 0;
    ASSERT_TRUE(doc.setTile(30, 30, tile));
    auto item = [](std::uint8_t x, std::uint8_t y, std::uint8_t mark, std::uint8_t onBase) {
        qor::mapedit::PendingOverlay::WallItem w;
        w.wall[0] = x;
        w.wall[1] = y;
        w.mark = mark;
        w.overExisting = onBase;
        return w;
    };
    session.overlay.wallItems = {item(60, 60, 1, 0), item(61, 60, 2, 0), item(62, 60, 2, 1), item(63, 60, 0, 0),
                                 item(64, 60, 0, 1)};
    session.overlay.pendingTiles.push_back({30, 30, 0, 0, {}, 1});
    const auto p = renderMinimap(doc, &session.overlay, [](std::int32_t) { return Rgba{9, 9, 9, 255}; });
    EXPECT_EQ(pixel(p, 63, 60), (Rgba{230, 230, 230, 255}));
    EXPECT_EQ(pixel(p, 64, 60), background);
    EXPECT_EQ(pixel(p, 60, 60), background);
    // The changed floor cell is painted over the wall on it.
    EXPECT_EQ(pixel(p, 30, 31), (Rgba{9, 9, 9, 255}));

    editor->session = &session;
    open();
    EXPECT_TRUE(drewText("1pendingwall"));
    EXPECT_TRUE(drewText("2removed"));
    EXPECT_TRUE(drewText("stillinthegame"));
    EXPECT_GT(verticesOf(IM_COL32(255, 48, 48, 255)), 0);
    EXPECT_GT(verticesOf(IM_COL32(230, 90, 90, 255)), 0);
    // A new version renders again.
    session.overlay.wallItems.push_back(item(70, 70, 0, 0));
    frame();
    EXPECT_EQ(pixel(tools->minimapPixels, 70, 70), background);
    ++session.version;
    frame();
    EXPECT_EQ(pixel(tools->minimapPixels, 70, 70), (Rgba{230, 230, 230, 255}));
    editor->session = nullptr;
}

TEST_F(MinimapTest, ZoomingInRecentresOnTheMainView) {
    editor->viewCentre = {2944, 2944};
    open(300, 360);
    ImGuiWindow* mm = child();
    ASSERT_NE(mm, nullptr);
    // Half the room inside the child's padding: the view's centre sits in
    // the middle of what shows.
    const auto halfRoom = [](const ImGuiWindow* w, int axis) {
        return (axis == 0 ? w->InnerRect.GetWidth() : w->InnerRect.GetHeight()) / 2 - w->WindowPadding[axis];
    };
    EXPECT_NEAR(mm->Scroll.x, 128 * 2 - halfRoom(mm, 0), 1);
    // On the first show the horizontal scroll bar is not there yet.
    EXPECT_NEAR(mm->Scroll.y, 128 * 2 - halfRoom(mm, 1), ImGui::GetStyle().ScrollbarSize / 2 + 1);
    tools->minimapZoom = 4;
    for (int i = 0; i < 3; ++i)
        frame();
    mm = child();
    EXPECT_NEAR(mm->Scroll.x, 128 * 4 - halfRoom(mm, 0), 1);
    EXPECT_NEAR(mm->Scroll.y, 128 * 4 - halfRoom(mm, 1), 1);
    EXPECT_NEAR(mm->ContentSize.x, 1024, 1);
}

TEST_F(MinimapTest, AClickMovesTheViewAndADragClampsAtTheEdge) {
    editor->viewCentre = {0, 0};
    open();
    ImGuiWindow* mm = child();
    ASSERT_NE(mm, nullptr);
    EXPECT_EQ(mm->Scroll.x, 0);
    const ImVec2 t = mm->DC.CursorStartPos;
    editor->viewCentre = {1000, 1000};
    clickScreen(t);
    EXPECT_EQ(editor->viewCentre, (std::array<float, 2>{0, 0}));

    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(t.x + 20, t.y + 10);
    frame();
    io.AddMouseButtonEvent(0, true);
    frame();
    EXPECT_FLOAT_EQ(editor->viewCentre[0], 20.0f / 2 * 23);
    EXPECT_FLOAT_EQ(editor->viewCentre[1], 10.0f / 2 * 23);
    io.AddMousePosEvent(t.x + 3000, t.y + 10);
    frame();
    EXPECT_EQ(editor->viewCentre[0], 5888.0f);
    io.AddMouseButtonEvent(0, false);
    frame();
}

TEST_F(MinimapTest, OnlyObjectsLyingOnTheMapGetADot) {
    tools->minimapObjects = true;
    const ImU32 dot = IM_COL32(255, 230, 120, 200);
    const std::uint32_t chest = editor->document.addObject(crate(500, 500));
    qor::mapedit::DocObject carried = crate(800, 800);
    carried.carrier = chest;
    editor->document.addObject(carried);
    open();
    EXPECT_EQ(verticesOf(dot), 4);
    tools->minimapObjects = false;
    frame();
    EXPECT_EQ(verticesOf(dot), 0);
}

} // namespace
} // namespace qorsdl::markers::testing
