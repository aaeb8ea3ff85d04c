// Arrows, light cones and a light's state at a moment, drawn into a draw
// list without anti-aliasing so that each shape's vertices can be counted.

#include "qorsdl/src/editor/overlay/overlay_drawing.h"

#include "qor/things/thing_db.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>

namespace qorsdl {
namespace {

namespace xf = qor::map::xfer;

class Drawing : public ::testing::Test {
protected:
    void SetUp() override {
        context = ImGui::CreateContext();
        ImGui::GetIO().DisplaySize = ImVec2(800, 600);
        ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        ImGui::NewFrame();
        list = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
        list->_ResetForNewFrame();
        list->Flags = ImDrawListFlags_None;
        list->PushClipRectFullScreen();
        list->PushTexture(ImGui::GetIO().Fonts->TexRef);
    }
    void TearDown() override {
        list.reset();
        ImGui::EndFrame();
        ImGui::DestroyContext(context);
    }
    int vertices(ImU32 colour) const {
        int n = 0;
        for (const ImDrawVert& v : list->VtxBuffer)
            n += v.col == colour ? 1 : 0;
        return n;
    }
    ImGuiContext* context = nullptr;
    std::unique_ptr<ImDrawList> list;
};

TEST_F(Drawing, AnArrowHasAHeadOnlyFromSixteenPixels) {
    struct Case {
        std::array<float, 2> b;
        int vertices;
    };
    for (const Case& k :
         {Case{{15.9f, 0}, 4}, Case{{16, 0}, 7}, Case{{300, 400}, 7}, Case{{NAN, 0}, 0}, Case{{INFINITY, 3}, 0}}) {
        list->VtxBuffer.clear();
        drawArrow(list.get(), IM_COL32(1, 2, 3, 255), {0, 0}, k.b, 2);
        EXPECT_EQ(vertices(IM_COL32(1, 2, 3, 255)), k.vertices) << k.b[0];
    }
    // The head's tip lies 6 pixels before the end.
    list->VtxBuffer.clear();
    drawArrow(list.get(), IM_COL32(1, 2, 3, 255), {0, 0}, {100, 0}, 2);
    EXPECT_FLOAT_EQ(list->VtxBuffer[4].pos.x, 94);
    EXPECT_FLOAT_EQ(list->VtxBuffer[5].pos.x, 85);
}

TEST_F(Drawing, ConeCornersFromThePackedCone) {
    const ConeCorners c = coneCorners(0x40000000u, {10, 10}, 100);
    EXPECT_NEAR(c.tip[0], 110, 0.01);
    EXPECT_NEAR(c.tip[1], 10, 0.01);
    EXPECT_NEAR(c.plus[0], 10, 0.01);
    EXPECT_NEAR(c.plus[1], 110, 0.01);
    EXPECT_NEAR(c.minus[1], -90, 0.01);
}

TEST_F(Drawing, ADegenerateConeShowsOnlyItsCentreLine) {
    const WorldToScreen same = [](std::array<float, 2> p) { return p; };
    struct Case {
        std::uint16_t half;
        bool filled;
    };
    for (const Case& k : {Case{0, false}, Case{4096, true}, Case{32768, false}, Case{40000, false}}) {
        list->VtxBuffer.clear();
        drawLightCone(list.get(), same, {0, k.half, true}, IM_COL32(9, 8, 7, 0), true, {200, 200}, 80);
        EXPECT_EQ(vertices(IM_COL32(9, 8, 7, 45)) > 0, k.filled) << k.half;
        EXPECT_EQ(vertices(IM_COL32(9, 8, 7, 220)) > 0, k.filled) << k.half;
        EXPECT_EQ(vertices(IM_COL32(9, 8, 7, 128)), 4) << k.half;
    }
}

TEST(LightState, ReachByIntensity) {
    struct Case {
        float intensity;
        float reach;
    };
    for (const Case& k :
         {Case{0.5f, 0}, Case{1, 0}, Case{-1, 0}, Case{31, 89.0f}, Case{40, 115.4f}, Case{NAN, 0}, Case{INFINITY, 0}})
        EXPECT_NEAR(std::round(lightReach(k.intensity) * 10) / 10, k.reach, 0.6) << k.intensity;
    EXPECT_EQ(std::lround(lightReach(31)), 89);
}

TEST(LightState, ColourAndIntensityFollowTheKeysElseTheBase) {
    xf::InvisibleLight l;
    l.red = 300;
    l.green = 0xFFFFFFFFu;
    l.blue = 7;
    l.intensity = 12.5f;
    EXPECT_EQ(lightColourAt(l, 0), (std::array<std::uint8_t, 3>{255, 0, 7}));
    EXPECT_EQ(lightIntensityAt(l, 0), 12.5f);
    // Two keys, ten frames apart, going forth and back.
    l.colorKeys[0] = {0, 100, 200};
    l.colorKeys[1] = {100, 0, 0};
    l.colorStep = 10;
    l.intensityKeys[0] = 10;
    l.intensityKeys[1] = 20;
    l.intensityStep = 10;
    EXPECT_EQ(lightColourAt(l, 5), (std::array<std::uint8_t, 3>{50, 50, 100}));
    EXPECT_FLOAT_EQ(lightIntensityAt(l, 5), 15);
}

TEST(LightState, AConeAimsAtItsTargetWhenItAims) {
    qor::testdata::ThingDbBuilder b;
    b.addType("Lamp", {"CLASS = IMMOBILE", "XFER = InvisibleLightXfer"});
    b.addType("Post", {"CLASS = IMMOBILE"});
    b.addType("Bat", {"CLASS = MONSTER"});
    const qor::things::ThingDb things = b.parsed();
    qor::mapedit::MapDocument doc;
    xf::InvisibleLight l;
    l.omni = 0;
    l.cone = 2000;
    l.direction = 0;
    l.target = 9;
    l.anim = MapLight::aimsAtTarget;
    l.coneKeys[0] = 10;
    qor::mapedit::DocObject light;
    light.typeName = "Lamp";
    light.header.x = 100;
    light.header.y = 100;
    light.xfer = l;
    qor::mapedit::DocObject bat;
    bat.typeName = "Bat";
    bat.header = light.header;
    bat.header.extent = 9;
    bat.header.x = 100;
    bat.header.y = 300; // south: a monster is no target
    qor::mapedit::DocObject post = bat;
    post.typeName = "Post";
    post.header.y = 100;
    post.header.x = 0; // west
    doc.objects[1] = light;
    doc.objects[2] = bat;
    doc.objects[3] = post;
    const auto cone = lightConeAt(doc, &things, light, 0);
    ASSERT_TRUE(cone);
    EXPECT_NEAR(cone->direction, 32768, 200);
    EXPECT_FALSE(lightConeAt(doc, &things, post, 0));
}

} // namespace
} // namespace qorsdl
