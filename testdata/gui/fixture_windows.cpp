#include "testdata/gui/fixture_windows.h"

#include "testdata/gui/game_windows.h"
#include "testdata/gui/input_windows.h"
#include "testdata/gui/menu_windows.h"
#include "testdata/gui/options_windows.h"
#include "testdata/gui/quest_windows.h"
#include "testdata/gui/server_options_windows.h"
#include "testdata/gui/trade_windows.h"
#include "testdata/gui/window_file_writer.h"

namespace qor::testdata {

void writeFixtureWindows(const std::filesystem::path& folder) {
    writeMenuWindows(folder);
    writeOptionsWindows(folder);
    writeWindowFileTo(folder, "InputCfg.wnd", inputConfigWindow());
    writeWindowFileTo(folder, "Shop.wnd", shopWindow());
    writeWindowFileTo(folder, "Trade.wnd", tradeWindow());
    writeWindowFileTo(folder, "Dialog.wnd", dialogWindow());
    writeWindowFileTo(folder, "MultMove.wnd", quantityWindow());
    writeWindowFileTo(folder, "discon.wnd", disconnectWindow());
    writeWindowFileTo(folder, "legal.wnd", legalWindow());
    writeWindowFileTo(folder, "mapdnld.wnd", mapDownloadWindow());
    writeWindowFileTo(folder, "GuiChat.wnd", chatEntryWindow());
    writeWindowFileTo(folder, "GGOver.wnd", questGameOverWindow());
    writeWindowFileTo(folder, "SKey.wnd", questNoticeWindow());
    writeWindowFileTo(folder, "QuitMenu.wnd", quitMenuWindow());
    writeWindowFileTo(folder, "motd.wnd", motdWindow());
    // Last: its "dlg.wnd" replaces the menus' one.
    writeServerOptionsWindows(folder);
}

} // namespace qor::testdata
