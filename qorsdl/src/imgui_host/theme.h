#pragma once

// The editor's three themes (Dear ImGui's style metrics and colours) and its
// palette of named colours for status texts, marks and outlines. The theme
// last applied and the palette are process-wide; main thread only.

#include <imgui.h>

#include <array>
#include <string_view>

namespace qorsdl::editor {

constexpr int themeDark = 0;
constexpr int themeMedium = 1;
constexpr int themeLight = 2;

// The palette's colours by role.
enum PaletteColour : int {
    paletteError,
    paletteWarning,
    paletteHeldByOther, // "Being edited by %s."
    paletteHint,
    paletteSuccess,
    paletteLookedUpText, // string-table texts of a field
    paletteScriptName,
    paletteCaution, // features the stock game lacks, names the game ignores
    paletteBrowserFavourite,
    paletteQuestPictureHighlight,
    paletteReferenceFavourite,
    paletteChatNotice,
    paletteChatTeamSpeaker,
    paletteChatSpeaker,
    paletteChatTab,
    paletteChatTabDimmed,
    paletteChatTabHovered,
    paletteSpareGrey,
    paletteSpareLightBlue,
    paletteListRowSelected, // pushed as Header
    paletteListRowHovered,  // HeaderHovered
    paletteListRowActive,   // HeaderActive
    paletteColourCount
};

struct Palette {
    std::array<ImVec4, paletteColourCount> colours{};
    // Packed RGBA bytes (IM_COL32).
    ImU32 selectionOutline = 0;
    ImU32 movingOutline = 0;    // a selection being moved, at its new place
    ImU32 movedFromOutline = 0; // left at the old place while moving

    const ImVec4& operator[](PaletteColour role) const { return colours[role]; }
};

Palette& palette();
int currentTheme();

// The style of a theme at the given scales: rebuilt from Dear ImGui's
// defaults each time, so scales never accumulate.
ImGuiStyle themeStyle(int theme, float displayScale, float uiScale);
// Fills the palette for the theme, makes the style Dear ImGui's current one
// (a context must exist) and records the theme as current.
void applyThemeToContext(int theme, float displayScale, float uiScale);

// In the light theme a bright colour is darkened to luma 0.4 (alpha kept)
// so that fixed status colours stay readable; unchanged otherwise.
ImVec4 themeColor(ImVec4 colour);

const char* themeName(int theme);  // "dark", "medium", "light"
const char* themeLabel(int theme); // "Dark", "Medium", "Light"
// Any letter case; on refusal id is left alone.
bool parseTheme(std::string_view text, int& id);

float clampUiScale(float scale);
// Not above 0 counts as 1; then 0.5 to 4.
float clampDisplayScale(float scale);

} // namespace qorsdl::editor
