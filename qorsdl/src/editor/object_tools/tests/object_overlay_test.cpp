// The object overlay's colours and sizes, and what it draws over the map
// into a draw list of the test's own.

#include "qorsdl/src/editor/object_tools/tests/imgui_fixture.h"

#include <cmath>
#include <vector>

namespace qorsdl::objects::testing {
namespace {

using qor::map::xfer::InvisibleLight;

InvisibleLight lightOf(std::int32_t r, std::int32_t g, std::int32_t b) {
    InvisibleLight l;
    l.red = static_cast<std::uint32_t>(r);
    l.green = static_cast<std::uint32_t>(g);
    l.blue = static_cast<std::uint32_t>(b);
    return l;
}

TEST(ObjectOverlay, ColoursAndSizes) {
    const InvisibleLight odd = lightOf(10, 300, -5);
    EXPECT_EQ(lightMarkerColour(odd), (OverlayColour{60, 255, 60, 200}));
    EXPECT_EQ(lightRingColour(odd), (OverlayColour{10, 255, 0, 210}));
    struct Radii {
        float zoom;
        std::array<float, 3> radii;
    } radii[] = {{4, {8, 12, 16}}, {0.25f, {2.4f, 3.6f, 4.8f}}, {1, {4, 6, 8}}};
    for (const Radii& r : radii)
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(lightMarkerRadii(r.zoom)[i], r.radii[i]) << r.zoom;
    EXPECT_EQ(triggerBoxColours({0, 0, 0})[0], (OverlayColour{218, 112, 214, 40}));
    EXPECT_EQ(triggerBoxColours({0, 0, 0})[1], (OverlayColour{218, 112, 214, 200}));
    EXPECT_EQ(triggerBoxColours({0, 0, 255})[0], (OverlayColour{0, 0, 255, 40}));
    EXPECT_EQ(triggerBoxColours({0, 0, 255})[1], (OverlayColour{0, 0, 255, 220}));
    struct Dir {
        std::int32_t dx, dy;
        int index;
    } dirs[] = {{0, 0, 4}, {1, 0, 5}, {-7, 0, 3}, {0, 9, 7}, {0, -1, 1}, {-3, -3, 0}, {2, 2, 8}};
    for (const Dir& d : dirs)
        EXPECT_EQ(directionIndex(d.dx, d.dy), d.index) << d.dx << "," << d.dy;
}

class OverlayTest : public WindowsTest {
protected:
    // The draw list's vertices after one overlay.
    int overlay(std::optional<std::array<float, 2>> mouse) {
        ImGui::NewFrame();
        ImGui::Begin("Map");
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const int before = draw->VtxBuffer.Size;
        tools->drawObjectOverlay(draw, ImVec2(0, 0), mouse);
        const int drawn = draw->VtxBuffer.Size - before;
        ImGui::End();
        ImGui::Render();
        return drawn;
    }
};

TEST_F(OverlayTest, TheCrossFollowsTheMouseOnlyWithTheObjectTool) {
    open();
    editor->viewCentre = {2944, 2944};
    editor->viewSize = {400, 400};
    editor->zoom = 1;
    editor->settings.layers.objects = false;
    tools->pickType("TreeAspen");
    EXPECT_EQ(overlay(std::nullopt), 0);
    EXPECT_GT(overlay(std::array<float, 2>{2944, 2944}), 0);
    editor->chooseTool(MapEditor::Tool::Select);
    EXPECT_EQ(overlay(std::array<float, 2>{2944, 2944}), 0);
}

TEST_F(OverlayTest, ADoorFacing90HasItsArrowPointingDown) {
    open();
    editor->viewCentre = {2944, 2944};
    editor->viewSize = {400, 400};
    editor->zoom = 1;
    editor->chooseTool(MapEditor::Tool::Select);
    auto& layers = editor->settings.layers;
    layers.objects = true;
    layers.facing = true;
    layers.triggers = false;
    layers.lightRings = false;
    const int empty = overlay(std::nullopt);
    const std::uint32_t door = add("CryptDoor", 2944, 2944);
    auto& o = editor->document.objects.at(door);
    o.setFacing(90);
    ASSERT_EQ(o.facingKind(), 1);
    ImGui::NewFrame();
    // The Map window over the view, as the overlay leaves out what falls
    // outside the window.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 400));
    ImGui::Begin("Map");
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const int before = draw->VtxBuffer.Size;
    tools->drawObjectOverlay(draw, ImVec2(0, 0), std::nullopt);
    ASSERT_GT(draw->VtxBuffer.Size, before);
    // The arrow's dot sits 20 world units below the door.
    const auto centre = tools->overlayScreen({2944, 2964}, ImVec2(0, 0));
    bool dotBelow = false;
    for (int i = before; i < draw->VtxBuffer.Size; ++i) {
        const ImVec2 v = draw->VtxBuffer[i].pos;
        dotBelow |= std::abs(v.x - centre[0]) < 4 && std::abs(v.y - centre[1]) < 4;
    }
    EXPECT_TRUE(dotBelow);
    ImGui::End();
    ImGui::Render();
    EXPECT_EQ(empty, 0);
}

class LightOverlayTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        open();
        editor->viewCentre = {2944, 2944};
        editor->viewSize = {400, 400};
        editor->zoom = 1;
        editor->chooseTool(MapEditor::Tool::Select);
        auto& layers = editor->settings.layers;
        layers.objects = true;
        layers.facing = false;
        layers.triggers = false;
    }
    InvisibleLight& light(std::uint32_t id) { return std::get<InvisibleLight>(editor->document.objects.at(id).xfer); }
    // One overlay into the Map window's list clipped to the 400 x 400 view,
    // its vertices copied out.
    std::vector<ImDrawVert> drawn(std::vector<ImDrawIdx>* indices = nullptr) {
        ImGui::NewFrame();
        ImGui::Begin("Map");
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->PushClipRect(ImVec2(0, 0), ImVec2(400, 400), false);
        const int before = draw->VtxBuffer.Size, beforeIdx = draw->IdxBuffer.Size;
        tools->drawObjectOverlay(draw, ImVec2(0, 0), std::nullopt);
        std::vector<ImDrawVert> out(draw->VtxBuffer.begin() + before, draw->VtxBuffer.end());
        if (indices)
            for (int i = beforeIdx; i < draw->IdxBuffer.Size; ++i)
                indices->push_back(static_cast<ImDrawIdx>(draw->IdxBuffer[i] - before));
        draw->PopClipRect();
        ImGui::End();
        ImGui::Render();
        return out;
    }
};

// The markers of many lights are copies of one shape: each must match what
// the draw list makes for the three circles at that point, fringe and all.
TEST_F(LightOverlayTest, AMarkerIsTheDrawListsOwnCircles) {
    editor->settings.layers.lightRings = false;
    const std::uint32_t first = add("InvisibleLight", 2900, 2900);
    const std::uint32_t second = add("InvisibleLight", 3001.3f, 2957.7f);
    light(first) = lightOf(255, 0, 0);
    light(second) = lightOf(10, 300, -5);
    std::vector<ImDrawIdx> indices;
    const std::vector<ImDrawVert> got = drawn(&indices);

    ImGui::NewFrame();
    ImGui::Begin("Map");
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const int before = draw->VtxBuffer.Size, beforeIdx = draw->IdxBuffer.Size;
    for (const std::uint32_t id : {first, second}) {
        const auto& o = editor->document.objects.at(id);
        const auto p = tools->overlayScreen({o.header.x, o.header.y}, ImVec2(0, 0));
        const OverlayColour c = lightMarkerColour(light(id));
        for (const float r : lightMarkerRadii(1))
            draw->AddCircle(ImVec2(p[0], p[1]), r, IM_COL32(c.r, c.g, c.b, c.a), 0, 1.2f);
    }
    ASSERT_EQ(static_cast<int>(got.size()), draw->VtxBuffer.Size - before);
    ASSERT_EQ(static_cast<int>(indices.size()), draw->IdxBuffer.Size - beforeIdx);
    for (std::size_t i = 0; i < got.size(); ++i) {
        const ImDrawVert& want = draw->VtxBuffer[before + static_cast<int>(i)];
        EXPECT_NEAR(got[i].pos.x, want.pos.x, 1e-3f) << i;
        EXPECT_NEAR(got[i].pos.y, want.pos.y, 1e-3f) << i;
        EXPECT_EQ(got[i].col, want.col) << i;
        EXPECT_EQ(got[i].uv.x, want.uv.x) << i;
        EXPECT_EQ(got[i].uv.y, want.uv.y) << i;
    }
    for (std::size_t i = 0; i < indices.size(); ++i)
        EXPECT_EQ(indices[i], draw->IdxBuffer[beforeIdx + static_cast<int>(i)] - before) << i;
    ImGui::End();
    ImGui::Render();
}

// A light shining all round shows its ring where any of it falls in the
// view, however far off its centre stands; a ring wholly outside the view,
// or round the whole of it, is left out.
TEST_F(LightOverlayTest, RingsOnlyWhereTheyShow) {
    editor->settings.layers.lightRings = true;
    // The view's world rectangle runs from 2744 to 3144 each way.
    struct Case {
        float x, y;
        std::uint32_t radius;
        bool shown;
    } cases[] = {
        {2944, 2944, 100, true},   // inside
        {2444, 2944, 400, true},   // centre 300 left of the view, ring across it
        {2444, 2944, 250, false},  // wholly left of the view
        {3144, 3344, 150, false},  // below, reaching short of the corner
        {3244, 3244, 200, true},   // past the corner, through it
        {2944, 2944, 1000, false}, // round the whole view
        {2944, 2944, 0, true},     // the 2-pixel ring
    };
    for (const Case& c : cases) {
        editor->document.objects.clear();
        const std::uint32_t id = add("InvisibleLight", c.x, c.y);
        light(id) = lightOf(200, 100, 50);
        light(id).omni = 0xFFFF;
        light(id).radius = c.radius;
        const auto centre = tools->overlayScreen({c.x, c.y}, ImVec2(0, 0));
        const float r = std::max(2.0f, static_cast<float>(c.radius));
        // The ring's vertices, and whether they go round: some on each side.
        int onRing = 0;
        bool left = false, right = false;
        for (const ImDrawVert& v : drawn()) {
            const float d = std::hypot(v.pos.x - centre[0], v.pos.y - centre[1]);
            if (std::abs(d - r) > 2.5f)
                continue;
            ++onRing;
            left |= v.pos.x < centre[0] - r / 2;
            right |= v.pos.x > centre[0] + r / 2;
        }
        EXPECT_EQ(onRing > 0, c.shown) << c.x << "," << c.y << " r " << c.radius;
        if (c.shown && c.radius > 0 && c.radius < 200) {
            EXPECT_TRUE(left && right) << "a ring, not a line: " << c.x << "," << c.y;
        }
    }
}

} // namespace
} // namespace qorsdl::objects::testing
