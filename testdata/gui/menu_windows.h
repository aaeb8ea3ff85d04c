#pragma once

// The front menus' window files, with the ids the menus use: the background,
// the options bar, the main and online menus, the game list, the character,
// class and colour screens, the lobby login and chat and the message box.

#include "qorsdl/src/gui/window_desc.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qor::testdata {

// The message box ("dlg.wnd").
qorsdl::gui::WindowDesc messageBoxWindow();

// File name and description of each.
std::vector<std::pair<std::string, qorsdl::gui::WindowDesc>> menuWindows();

// Writes them into folder (created when missing); the paths written.
std::vector<std::filesystem::path> writeMenuWindows(const std::filesystem::path& folder);

} // namespace qor::testdata
