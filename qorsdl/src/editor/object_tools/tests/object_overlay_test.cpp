// The object overlay's colours and sizes, and what it draws over the map
// into a draw list of the test's own.

#include "qorsdl/src/editor/object_tools/tests/imgui_fixture.h"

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

} // namespace
} // namespace qorsdl::objects::testing
