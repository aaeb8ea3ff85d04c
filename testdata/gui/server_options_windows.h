#pragma once

// The host's settings window files: "servopts.wnd" with its general page,
// map list, limits, tabs and buttons, and "dlg.wnd" for its notices and the
// rename dialog; the server page's and the rules pages' files come from
// their own writers. The controls come from the shared builders.

#include "qorsdl/src/gui/window_desc.h"
#include "testdata/gui/control_builders.h"

#include <filesystem>

namespace qor::testdata {

qorsdl::gui::WindowDesc serverOptionsWindow(); // "servopts.wnd"
qorsdl::gui::WindowDesc noticeWindow();        // "dlg.wnd"

// Writes every file of the settings window into the folder (made when missing).
void writeServerOptionsWindows(const std::filesystem::path& folder);
// "general.wnd", "access.wnd", "players.wnd", "advserv.wnd".
void writeServerPageWindows(const std::filesystem::path& folder);
// "advanced.wnd", "spelllst.wnd", "rulelist.wnd", "objlst.wnd".
void writeRulesWindows(const std::filesystem::path& folder);

} // namespace qor::testdata
