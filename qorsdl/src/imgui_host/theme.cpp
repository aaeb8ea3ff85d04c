#include "qorsdl/src/imgui_host/theme.h"

#include "qor/core/ascii_case.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace qorsdl::editor {

namespace {

constexpr ImVec4 hex(std::uint32_t rgb, float alpha = 1.0f) {
    return ImVec4(static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
                  static_cast<float>(rgb & 0xff) / 255.0f, alpha);
}

constexpr ImVec4 rgb(float r, float g, float b) {
    return ImVec4(r, g, b, 1.0f);
}

constexpr ImU32 packed(std::uint32_t rgb, std::uint32_t alpha = 255) {
    return IM_COL32((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff, alpha);
}

using ColourList = std::initializer_list<std::pair<ImGuiCol, ImVec4>>;

const ColourList mediumColours = {
    {ImGuiCol_Text, hex(0xe2dac8)},
    {ImGuiCol_TextDisabled, hex(0x807a6e)},
    {ImGuiCol_WindowBg, hex(0x1c1a18)},
    {ImGuiCol_ChildBg, hex(0x181614)},
    {ImGuiCol_PopupBg, hex(0x201e1b, 0.98f)},
    {ImGuiCol_Border, hex(0x463e32)},
    {ImGuiCol_BorderShadow, hex(0x000000, 0.0f)},
    {ImGuiCol_FrameBg, hex(0x2e2a26)},
    {ImGuiCol_FrameBgHovered, hex(0x3e3830)},
    {ImGuiCol_FrameBgActive, hex(0x4e4436)},
    {ImGuiCol_TitleBg, hex(0x161412)},
    {ImGuiCol_TitleBgActive, hex(0x2e261a)},
    {ImGuiCol_TitleBgCollapsed, hex(0x161412)},
    {ImGuiCol_MenuBarBg, hex(0x221f1c)},
    {ImGuiCol_ScrollbarBg, hex(0x161412)},
    {ImGuiCol_ScrollbarGrab, hex(0x464038)},
    {ImGuiCol_ScrollbarGrabHovered, hex(0x5c5448)},
    {ImGuiCol_ScrollbarGrabActive, hex(0x967028)},
    {ImGuiCol_CheckMark, hex(0xd6a840)},
    {ImGuiCol_SliderGrab, hex(0x967028)},
    {ImGuiCol_SliderGrabActive, hex(0xd6a840)},
    {ImGuiCol_Button, hex(0x38322c)},
    {ImGuiCol_ButtonHovered, hex(0x544836)},
    {ImGuiCol_ButtonActive, hex(0x705a32)},
    {ImGuiCol_Header, hex(0x463a26)},
    {ImGuiCol_HeaderHovered, hex(0x5c4a2c)},
    {ImGuiCol_HeaderActive, hex(0x785e30)},
    {ImGuiCol_Separator, hex(0x463e32)},
    {ImGuiCol_SeparatorHovered, hex(0x967028)},
    {ImGuiCol_SeparatorActive, hex(0xd6a840)},
    {ImGuiCol_ResizeGrip, hex(0x5a4c34, 0.4f)},
    {ImGuiCol_ResizeGripHovered, hex(0x967028)},
    {ImGuiCol_ResizeGripActive, hex(0xd6a840)},
    {ImGuiCol_TabHovered, hex(0x604e30)},
    {ImGuiCol_Tab, hex(0x282420)},
    {ImGuiCol_TabSelected, hex(0x463a26)},
    {ImGuiCol_TabSelectedOverline, hex(0xd6a840)},
    {ImGuiCol_TabDimmed, hex(0x201d1a)},
    {ImGuiCol_TabDimmedSelected, hex(0x342c20)},
    {ImGuiCol_TabDimmedSelectedOverline, hex(0x967028)},
    {ImGuiCol_PlotLines, hex(0x967028)},
    {ImGuiCol_PlotHistogram, hex(0x967028)},
    {ImGuiCol_TableHeaderBg, hex(0x282420)},
    {ImGuiCol_TableBorderStrong, hex(0x463e32)},
    {ImGuiCol_TableBorderLight, hex(0x342f28)},
    {ImGuiCol_TableRowBgAlt, hex(0xffffff, 0.03f)},
    {ImGuiCol_TextSelectedBg, hex(0xd6a840, 0.35f)},
    {ImGuiCol_NavCursor, hex(0xd6a840)},
    {ImGuiCol_ModalWindowDimBg, hex(0x000000, 0.55f)},
};

const ColourList darkColours = {
    {ImGuiCol_Text, hex(0xd4d4d4)},
    {ImGuiCol_TextDisabled, hex(0x707070)},
    {ImGuiCol_WindowBg, hex(0x1e1e1e)},
    {ImGuiCol_ChildBg, hex(0x1a1a1a)},
    {ImGuiCol_PopupBg, hex(0x242424, 0.99f)},
    {ImGuiCol_Border, hex(0x0a0a0a)},
    {ImGuiCol_BorderShadow, hex(0x000000, 0.0f)},
    {ImGuiCol_FrameBg, hex(0x2c2c2c)},
    {ImGuiCol_FrameBgHovered, hex(0x363636)},
    {ImGuiCol_FrameBgActive, hex(0x3e3e3e)},
    {ImGuiCol_TitleBg, hex(0x0f0f0f)},
    {ImGuiCol_TitleBgActive, hex(0x141414)},
    {ImGuiCol_TitleBgCollapsed, hex(0x0f0f0f)},
    {ImGuiCol_MenuBarBg, hex(0x0f0f0f)},
    {ImGuiCol_ScrollbarBg, hex(0x171717)},
    {ImGuiCol_ScrollbarGrab, hex(0x3a3a3a)},
    {ImGuiCol_ScrollbarGrabHovered, hex(0x4a4a4a)},
    {ImGuiCol_ScrollbarGrabActive, hex(0x5a5a5a)},
    {ImGuiCol_CheckMark, hex(0x1e8bff)},
    {ImGuiCol_SliderGrab, hex(0x0070e0)},
    {ImGuiCol_SliderGrabActive, hex(0x1e8bff)},
    {ImGuiCol_Button, hex(0x333333)},
    {ImGuiCol_ButtonHovered, hex(0x404040)},
    {ImGuiCol_ButtonActive, hex(0x0070e0)},
    {ImGuiCol_Header, hex(0x0060c0)},
    {ImGuiCol_HeaderHovered, hex(0x1e8bff, 0.45f)},
    {ImGuiCol_HeaderActive, hex(0x0070e0)},
    {ImGuiCol_Separator, hex(0x343434)},
    {ImGuiCol_SeparatorHovered, hex(0x0070e0)},
    {ImGuiCol_SeparatorActive, hex(0x1e8bff)},
    {ImGuiCol_ResizeGrip, hex(0xffffff, 0.05f)},
    {ImGuiCol_ResizeGripHovered, hex(0x0070e0, 0.67f)},
    {ImGuiCol_ResizeGripActive, hex(0x1e8bff)},
    {ImGuiCol_InputTextCursor, hex(0xe0e0e0)},
    {ImGuiCol_TabHovered, hex(0x2e2e2e)},
    {ImGuiCol_Tab, hex(0x181818)},
    {ImGuiCol_TabSelected, hex(0x1e1e1e)},
    {ImGuiCol_TabSelectedOverline, hex(0x1e8bff)},
    {ImGuiCol_TabDimmed, hex(0x121212)},
    {ImGuiCol_TabDimmedSelected, hex(0x1c1c1c)},
    {ImGuiCol_TabDimmedSelectedOverline, hex(0x0060c0, 0.7f)},
    {ImGuiCol_PlotLines, hex(0x9a9a9a)},
    {ImGuiCol_PlotLinesHovered, hex(0xffa500)},
    {ImGuiCol_PlotHistogram, hex(0x0070e0)},
    {ImGuiCol_PlotHistogramHovered, hex(0xffa500)},
    {ImGuiCol_TableHeaderBg, hex(0x262626)},
    {ImGuiCol_TableBorderStrong, hex(0x0a0a0a)},
    {ImGuiCol_TableBorderLight, hex(0x2a2a2a)},
    {ImGuiCol_TableRowBg, hex(0x000000, 0.0f)},
    {ImGuiCol_TableRowBgAlt, hex(0xffffff, 0.025f)},
    {ImGuiCol_TextLink, hex(0x3d9bff)},
    {ImGuiCol_TextSelectedBg, hex(0x0070e0, 0.45f)},
    {ImGuiCol_TreeLines, hex(0x3a3a3a)},
    {ImGuiCol_DragDropTarget, hex(0xffa500)},
    {ImGuiCol_NavCursor, hex(0x1e8bff)},
    {ImGuiCol_NavWindowingHighlight, hex(0xffffff, 0.7f)},
    {ImGuiCol_NavWindowingDimBg, hex(0x000000, 0.5f)},
    {ImGuiCol_ModalWindowDimBg, hex(0x000000, 0.6f)},
};

// Over Dear ImGui's own light colours.
const ColourList lightColours = {
    {ImGuiCol_WindowBg, hex(0xeee9de)},      {ImGuiCol_ChildBg, hex(0xf4f0e8)},
    {ImGuiCol_TitleBgActive, hex(0xd6c6a0)}, {ImGuiCol_MenuBarBg, hex(0xe2dbcc)},
    {ImGuiCol_CheckMark, hex(0xa87614)},     {ImGuiCol_SliderGrabActive, hex(0xa87614)},
    {ImGuiCol_Button, hex(0xded4c0)},        {ImGuiCol_ButtonHovered, hex(0xe6ce96)},
    {ImGuiCol_ButtonActive, hex(0xd6b878)},  {ImGuiCol_Header, hex(0xdec896)},
    {ImGuiCol_HeaderHovered, hex(0xe6ce96)}, {ImGuiCol_HeaderActive, hex(0xd6b878)},
    {ImGuiCol_TabSelected, hex(0xdec896)},   {ImGuiCol_TabSelectedOverline, hex(0xa87614)},
};

// Entries 0 to 18 of each column; the list-row entries follow the style.
constexpr std::array<ImVec4, paletteListRowSelected> mediumPalette = {
    rgb(1.0f, 0.45f, 0.4f),
    rgb(0.95f, 0.8f, 0.35f),
    rgb(1.0f, 0.6f, 0.3f),
    rgb(0.55f, 0.8f, 1.0f),
    rgb(0.5f, 0.85f, 0.5f),
    rgb(0.85f, 0.85f, 0.7f),
    rgb(0.55f, 0.8f, 1.0f),
    rgb(0.95f, 0.75f, 0.35f),
    hex(0xffd23c),
    hex(0xffdc78),
    hex(0xf0be32),
    rgb(1.0f, 0.86f, 0.35f),
    rgb(0.45f, 0.95f, 0.55f),
    rgb(0.55f, 0.8f, 1.0f),
    rgb(0.78f, 0.45f, 0.08f),
    rgb(0.66f, 0.38f, 0.07f),
    rgb(0.95f, 0.58f, 0.15f),
    hex(0x999999),
    rgb(0.55f, 0.9f, 1.0f),
};

constexpr std::array<ImVec4, paletteColourCount> darkPalette = {
    hex(0xff6c62), hex(0xffc44c), hex(0xff963c), hex(0x6eb6ff), hex(0x6ed070), hex(0xcccccc),
    hex(0x6eb6ff), hex(0xffb84c), hex(0xffa500), hex(0xffbe46), hex(0xffb41e), hex(0xffbe4c),
    hex(0x6ee080), hex(0x6eb6ff), hex(0xcc7800), hex(0xa05e00), hex(0xff9e14), hex(0x8c8c8c),
    hex(0x6ec8ff), hex(0x2f2f2f), hex(0x3a3a3a), hex(0x454545),
};

constexpr std::array<ImVec4, paletteListRowSelected> lightPalette = {
    hex(0xb81e18),
    hex(0x966400),
    hex(0xbe580a),
    hex(0x185cb0),
    hex(0x1e7a28),
    hex(0x5c5640),
    rgb(0.1f, 0.35f, 0.7f),
    hex(0xa4640a),
    hex(0xc48410),
    hex(0x965c06),
    hex(0xd69610),
    hex(0x966400),
    hex(0x1a8032),
    hex(0x185cb0),
    rgb(0.78f, 0.45f, 0.08f),
    rgb(0.66f, 0.38f, 0.07f),
    rgb(0.95f, 0.58f, 0.15f),
    hex(0x6e6e6e),
    hex(0x1470a0),
};

int& currentThemeId() {
    static int theme = themeDark;
    return theme;
}

void setColours(ImGuiStyle& style, const ColourList& colours) {
    for (const auto& [index, colour] : colours)
        style.Colors[index] = colour;
}

void setMetrics(ImGuiStyle& style, bool dark) {
    const float rounding = dark ? 2.0f : 3.0f;
    style.WindowPadding = ImVec2(8, 8);
    style.WindowRounding = rounding;
    style.WindowBorderSize = 1;
    if (dark)
        style.ChildRounding = 2;
    style.PopupRounding = rounding;
    style.FramePadding = ImVec2(7, 4);
    style.FrameRounding = rounding;
    style.FrameBorderSize = dark ? 1.0f : 0.0f;
    style.ItemSpacing = ImVec2(7, 5);
    style.ScrollbarRounding = rounding;
    style.GrabRounding = 2;
    style.TabRounding = rounding;
    if (dark)
        style.TabBarOverlineSize = 2;
}

void fillPalette(Palette& p, int theme, const ImGuiStyle& style) {
    if (theme == themeDark) {
        p.colours = darkPalette;
        p.selectionOutline = packed(0xffa500);
        p.movingOutline = packed(0xffc85a);
        p.movedFromOutline = packed(0xffa500, 90);
        return;
    }
    const auto& own = theme == themeLight ? lightPalette : mediumPalette;
    std::copy(own.begin(), own.end(), p.colours.begin());
    p.colours[paletteListRowSelected] = style.Colors[ImGuiCol_Header];
    p.colours[paletteListRowHovered] = style.Colors[ImGuiCol_HeaderHovered];
    p.colours[paletteListRowActive] = style.Colors[ImGuiCol_HeaderActive];
    p.selectionOutline = packed(0xffd23c);
    p.movingOutline = packed(0xffe678);
    p.movedFromOutline = packed(0xffd23c, 90);
}

int knownTheme(int theme) {
    return theme == themeMedium || theme == themeLight ? theme : themeDark;
}

} // namespace

Palette& palette() {
    static Palette instance = [] {
        Palette p;
        fillPalette(p, themeMedium, ImGuiStyle());
        return p;
    }();
    return instance;
}

int currentTheme() {
    return currentThemeId();
}

ImGuiStyle themeStyle(int theme, float displayScale, float uiScale) {
    theme = knownTheme(theme);
    ImGuiStyle style;
    setMetrics(style, theme == themeDark);
    if (theme == themeLight) {
        ImGui::StyleColorsLight(&style);
        setColours(style, lightColours);
    } else {
        setColours(style, theme == themeDark ? darkColours : mediumColours);
    }
    uiScale = clampUiScale(uiScale);
    displayScale = clampDisplayScale(displayScale);
    style.ScaleAllSizes(displayScale * uiScale);
    style.FontSizeBase = 15;
    style.FontScaleMain = uiScale;
    style.FontScaleDpi = displayScale;
    return style;
}

void applyThemeToContext(int theme, float displayScale, float uiScale) {
    const ImGuiStyle style = themeStyle(theme, displayScale, uiScale);
    fillPalette(palette(), knownTheme(theme), style);
    currentThemeId() = knownTheme(theme);
    ImGui::GetStyle() = style;
}

ImVec4 themeColor(ImVec4 colour) {
    if (currentTheme() != themeLight)
        return colour;
    const float luma = 0.2126f * colour.x + 0.7152f * colour.y + 0.0722f * colour.z;
    if (luma <= 0.4f)
        return colour;
    const float factor = 0.4f / luma;
    return ImVec4(colour.x * factor, colour.y * factor, colour.z * factor, colour.w);
}

const char* themeName(int theme) {
    return theme == themeMedium ? "medium" : theme == themeLight ? "light" : "dark";
}

const char* themeLabel(int theme) {
    return theme == themeMedium ? "Medium" : theme == themeLight ? "Light" : "Dark";
}

bool parseTheme(std::string_view text, int& id) {
    for (int theme : {themeDark, themeMedium, themeLight})
        if (qor::equalsIgnoringCase(text, themeName(theme))) {
            id = theme;
            return true;
        }
    return false;
}

float clampUiScale(float scale) {
    return scale >= 0.5f ? std::min(scale, 3.0f) : 0.5f;
}

float clampDisplayScale(float scale) {
    if (!(scale > 0.0f))
        scale = 1.0f;
    return std::clamp(scale, 0.5f, 4.0f);
}

} // namespace qorsdl::editor
