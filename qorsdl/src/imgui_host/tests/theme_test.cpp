#include "qorsdl/src/imgui_host/theme.h"
#include "qorsdl/src/imgui_host/imgui_host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace qorsdl::editor {
namespace {

// A Dear ImGui context of its own, without backends or a window.
class BareContext : public ::testing::Test {
protected:
    void SetUp() override { ImGui::CreateContext(); }
    void TearDown() override { ImGui::DestroyContext(); }

    static ImVec4 colour(ImGuiCol index) { return ImGui::GetStyle().Colors[index]; }
};

std::uint32_t rgbOf(const ImVec4& c) {
    auto byte = [](float v) { return static_cast<std::uint32_t>(v * 255.0f + 0.5f); };
    return byte(c.x) << 16 | byte(c.y) << 8 | byte(c.z);
}

TEST_F(BareContext, EachThemeSetsItsMetricsAndColours) {
    ImGuiHost host;
    struct Case {
        int theme;
        float windowRounding, frameBorder, overline;
        std::uint32_t text, windowBg, header, checkMark;
        float popupAlpha;
    } const cases[] = {
        {themeMedium, 3, 0, ImGuiStyle().TabBarOverlineSize, 0xe2dac8, 0x1c1a18, 0x463a26, 0xd6a840, 0.98f},
        {themeDark, 2, 1, 2, 0xd4d4d4, 0x1e1e1e, 0x0060c0, 0x1e8bff, 0.99f},
        {themeLight, 3, 0, ImGuiStyle().TabBarOverlineSize, 0x000000, 0xeee9de, 0xdec896, 0xa87614, 0.98f},
    };
    ImGuiStyle light;
    ImGui::StyleColorsLight(&light);
    for (const Case& c : cases) {
        SCOPED_TRACE(themeName(c.theme));
        host.applyTheme(c.theme, 1.0f);
        const ImGuiStyle& style = ImGui::GetStyle();
        EXPECT_EQ(currentTheme(), c.theme);
        EXPECT_EQ(style.WindowRounding, c.windowRounding);
        EXPECT_EQ(style.FrameBorderSize, c.frameBorder);
        EXPECT_EQ(style.TabBarOverlineSize, c.overline);
        EXPECT_EQ(style.FramePadding.x, 7);
        EXPECT_EQ(style.ItemSpacing.y, 5);
        EXPECT_EQ(style.FontSizeBase, 15);
        EXPECT_EQ(rgbOf(colour(ImGuiCol_Text)), c.text);
        EXPECT_EQ(rgbOf(colour(ImGuiCol_WindowBg)), c.windowBg);
        EXPECT_EQ(rgbOf(colour(ImGuiCol_Header)), c.header);
        EXPECT_EQ(rgbOf(colour(ImGuiCol_CheckMark)), c.checkMark);
        if (c.theme == themeLight) {
            // Light keeps Dear ImGui's own light colours where it sets none.
            EXPECT_EQ(rgbOf(colour(ImGuiCol_PopupBg)), rgbOf(light.Colors[ImGuiCol_PopupBg]));
            EXPECT_EQ(colour(ImGuiCol_PopupBg).w, light.Colors[ImGuiCol_PopupBg].w);
        } else {
            EXPECT_FLOAT_EQ(colour(ImGuiCol_PopupBg).w, c.popupAlpha);
        }
    }
    host.applyTheme(themeDark, 1.0f);
    EXPECT_EQ(rgbOf(colour(ImGuiCol_InputTextCursor)), 0xe0e0e0u);
    EXPECT_FLOAT_EQ(colour(ImGuiCol_HeaderHovered).w, 0.45f);
    host.applyTheme(themeMedium, 1.0f);
    EXPECT_EQ(colour(ImGuiCol_InputTextCursor).x, ImGuiStyle().Colors[ImGuiCol_InputTextCursor].x)
        << "medium keeps Dear ImGui's dark colour where it sets none";
}

TEST_F(BareContext, ScalesAreClampedAndNeverAccumulate) {
    ImGuiHost host;
    host.applyTheme(themeMedium, 2.0f);
    host.applyTheme(themeMedium, 2.0f);
    EXPECT_EQ(ImGui::GetStyle().WindowPadding.x, 16);
    EXPECT_EQ(ImGui::GetStyle().FontScaleMain, 2.0f);

    struct Case {
        float asked, applied;
    } const cases[] = {{0.2f, 0.5f}, {7.0f, 3.0f}, {1.5f, 1.5f}};
    for (const Case& c : cases) {
        host.applyTheme(themeDark, c.asked);
        EXPECT_EQ(host.uiScale(), c.applied);
        EXPECT_EQ(ImGui::GetStyle().FontScaleMain, c.applied);
        EXPECT_EQ(ImGui::GetStyle().FrameRounding, static_cast<float>(static_cast<int>(2 * c.applied)));
    }
}

TEST_F(BareContext, ListRowColoursFollowTheThemesHeaders) {
    ImGuiHost host;
    host.applyTheme(themeLight, 1.0f);
    const Palette& p = palette();
    EXPECT_EQ(rgbOf(p[paletteListRowSelected]), 0xdec896u);
    EXPECT_EQ(rgbOf(p[paletteListRowHovered]), 0xe6ce96u);
    EXPECT_EQ(rgbOf(p[paletteListRowActive]), 0xd6b878u);
    EXPECT_EQ(rgbOf(p[paletteError]), 0xb81e18u);
    EXPECT_EQ(p[paletteChatTab].x, 0.78f) << "light shares medium's chat window colours";
    EXPECT_EQ(p.selectionOutline, IM_COL32(0xff, 0xd2, 0x3c, 255));

    host.applyTheme(themeDark, 1.0f);
    EXPECT_EQ(rgbOf(p[paletteListRowSelected]), 0x2f2f2fu);
    EXPECT_EQ(rgbOf(p[paletteListRowHovered]), 0x3a3a3au);
    EXPECT_EQ(rgbOf(p[paletteListRowActive]), 0x454545u);
    EXPECT_EQ(p.movedFromOutline, IM_COL32(0xff, 0xa5, 0x00, 90));

    host.applyTheme(themeMedium, 1.0f);
    EXPECT_EQ(rgbOf(p[paletteListRowSelected]), 0x463a26u);
    EXPECT_EQ(p[paletteError].y, 0.45f);
}

TEST_F(BareContext, ThemeColourDarkensBrightColoursInLightOnly) {
    ImGuiHost host;
    host.applyTheme(themeLight, 1.0f);
    const ImVec4 white = themeColor(ImVec4(1, 1, 1, 0.5f));
    EXPECT_FLOAT_EQ(white.x, 0.4f);
    EXPECT_FLOAT_EQ(white.y, 0.4f);
    EXPECT_FLOAT_EQ(white.z, 0.4f);
    EXPECT_FLOAT_EQ(white.w, 0.5f);
    const ImVec4 dim = themeColor(ImVec4(0.4f, 0.4f, 0.4f, 1));
    EXPECT_EQ(dim.x, 0.4f) << "luma 0.4 is left alone";

    host.applyTheme(themeDark, 1.0f);
    EXPECT_EQ(themeColor(ImVec4(1, 1, 1, 0.5f)).x, 1.0f);
    host.applyTheme(themeMedium, 1.0f);
    EXPECT_EQ(themeColor(ImVec4(1, 1, 1, 0.5f)).x, 1.0f);
}

TEST(ThemeNames, ParseNameAndLabel) {
    struct Case {
        const char* text;
        bool accepted;
        int id;
    } const cases[] = {
        {"dark", true, 0},   {"MEDIUM", true, 1}, {"Light", true, 2},  {"lights", false, 7},
        {" dark", false, 7}, {"", false, 7},      {"mediu", false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int id = 7;
        EXPECT_EQ(parseTheme(c.text, id), c.accepted);
        EXPECT_EQ(id, c.id);
    }
    EXPECT_STREQ(themeName(1), "medium");
    EXPECT_STREQ(themeName(5), "dark");
    EXPECT_STREQ(themeLabel(2), "Light");
    EXPECT_STREQ(themeLabel(-1), "Dark");
}

TEST(DisplayScale, NonPositiveCountsAsOneThenClamped) {
    struct Case {
        float asked, used;
    } const cases[] = {{0.0f, 1.0f}, {-2.0f, 1.0f}, {0.3f, 0.5f}, {6.0f, 4.0f}, {1.75f, 1.75f}};
    for (const Case& c : cases)
        EXPECT_EQ(clampDisplayScale(c.asked), c.used) << c.asked;
}

} // namespace
} // namespace qorsdl::editor
