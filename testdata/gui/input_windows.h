#pragma once

// The key-binding window's file: the three lists of controls and their two
// keys inside a holder, the reload, back and defaults buttons, the pickup
// button's radio buttons and the hidden key prompt.

#include "qorsdl/src/gui/window_desc.h"

namespace qor::testdata {

qorsdl::gui::WindowDesc inputConfigWindow(); // "InputCfg.wnd"

} // namespace qor::testdata
