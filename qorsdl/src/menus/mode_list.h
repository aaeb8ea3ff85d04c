#pragma once

#include "qorsdl/src/gui/painter.h"

#include <string>
#include <string_view>

namespace qorsdl {

// The text as it fits in `width` layout pixels of the small font: whole
// characters dropped from its end and "..." added when it does not.
std::string fitText(const gui::Painter& painter, std::string_view text, int width);

} // namespace qorsdl
