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
// The start's legal window (continue 9901, prompt 9910, paint 9970, text 9980,
// emptied 9998, version 9999): "legal.wnd".
qorsdl::gui::WindowDesc legalWindow();
// The map download's progress (cancel 1601, bar 1603): "mapdnld.wnd".
qorsdl::gui::WindowDesc mapDownloadWindow();
// The stalled link's question (leave 576, wait 577, text 578): "discon.wnd".
qorsdl::gui::WindowDesc disconnectWindow();

// Writes all five under their stock names into the folder.
void writeTradeWindows(const std::filesystem::path& folder);

} // namespace qor::testdata
