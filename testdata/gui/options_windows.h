#pragma once

// The options screen's window files: the stock options window with its
// volume sliders, sound switches, video-size and video-mode controls and
// buttons; the advanced window with the fourteen stock display switches
// (2040 among them, the template of the added boxes); and the server
// options window, whose tab 10160 lends its look to the advanced window's
// tabs.

#include "qorsdl/src/gui/window_desc.h"

#include <filesystem>

namespace qor::testdata {

qorsdl::gui::WindowDesc optionsWindow();         // "Options.wnd"
qorsdl::gui::WindowDesc advancedOptionsWindow(); // "advidopt.wnd"

// Writes the two files and the server options window (server_options_windows.h) into the folder.
void writeOptionsWindows(const std::filesystem::path& folder);

} // namespace qor::testdata
