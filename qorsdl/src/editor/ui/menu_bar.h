#pragma once

// What the menu bar decides without drawing: the saved layouts it lists and
// writes, and where the theme choice goes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl::editor {

// The names of the ".ini" files in the folder, without the extension, in
// ascending byte order; nothing when the folder is missing or unreadable.
std::vector<std::string> savedLayoutNames(const std::filesystem::path& folder);

// Why a typed name cannot be a layout's file name; empty when it can.
std::string layoutNameProblem(std::string_view name);

// Writes the layout text as name + ".ini" in the folder, made first,
// replacing a file of that name. The status text to show: "Layout saved as "
// and the name, or "Layout " name " not saved: " and the reason.
std::string saveLayoutFile(const std::filesystem::path& folder, const std::string& name, std::string_view text);

// Where the theme label starts so that it and its combo end at the window's
// right edge; none when that would overlap what the bar already holds.
std::optional<float> themeChoiceX(float windowWidth, float framePaddingX, float comboWidth, float itemSpacingX,
                                  float labelWidth, float cursorX);

// Escape pressed this frame closes the open menu and its submenus (a dialog
// under them stays).
void closeMenusOnEscape();

} // namespace qorsdl::editor
