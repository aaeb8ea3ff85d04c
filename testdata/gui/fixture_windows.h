#pragma once

// Every window file of the fixture game folder: the front menus', the
// options and key-binding windows', the host's settings window's, the trade
// screens' and the chat entry's, written into its "window" folder.

#include <filesystem>

namespace qor::testdata {

// Writes them into folder (created when missing). The menus, the settings
// window and the trade screens share one "dlg.wnd": the settings window's,
// which holds every control of the others.
void writeFixtureWindows(const std::filesystem::path& folder);

} // namespace qor::testdata
