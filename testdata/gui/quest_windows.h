#pragma once

// The quest mode's window files: the game over ("GGOver.wnd": quit 10701,
// continue 10702, title 10703, lines 10705 to 10712) and the notice
// ("SKey.wnd", closing button 10803).

#include "qorsdl/src/gui/window_desc.h"

namespace qor::testdata {

qorsdl::gui::WindowDesc questGameOverWindow(); // "GGOver.wnd"
qorsdl::gui::WindowDesc questNoticeWindow();   // "SKey.wnd"

} // namespace qor::testdata
