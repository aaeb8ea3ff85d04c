#pragma once

// The in-game menu's and the message of the day's window files: the quit
// menu ("QuitMenu.wnd": buttons 9001 to 9009) and the message of the day
// ("motd.wnd": list 4203, slider 4204, arrows 4205 and 4206, a close button).

#include "qorsdl/src/gui/window_desc.h"

namespace qor::testdata {

qorsdl::gui::WindowDesc quitMenuWindow(); // "QuitMenu.wnd"
qorsdl::gui::WindowDesc motdWindow();     // "motd.wnd"

} // namespace qor::testdata
