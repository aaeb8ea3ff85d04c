#pragma once

// Window descriptions of the trade screens' files with their control ids:
// the shop, the player trade, the conversation, the quantity dialog and the
// one-button message box, for tests and the fixture game folder.

#include "qorsdl/src/gui/window_desc.h"

#include <filesystem>

namespace qor::testdata {

qorsdl::gui::WindowDesc shopWindow();     // "Shop.wnd"
qorsdl::gui::WindowDesc tradeWindow();    // "Trade.wnd"
qorsdl::gui::WindowDesc dialogWindow();   // "Dialog.wnd"
qorsdl::gui::WindowDesc quantityWindow(); // "MultMove.wnd"
qorsdl::gui::WindowDesc messageWindow();  // "dlg.wnd"

// Writes all five under their stock names into the folder.
void writeTradeWindows(const std::filesystem::path& folder);

} // namespace qor::testdata
