#pragma once

// The colour of each token class in each editor theme.

#include <imgui.h>

#include <cstdint>

namespace qorsdl::editor {

// Opaque (IM_COL32). theme: 0 Dark, 1 Medium, 2 Light; any other draws as
// Dark. A class above the table's (a classify hook may give one) takes the
// theme's Plain colour.
ImU32 tokenColour(std::uint8_t tokenClass, int theme);

} // namespace qorsdl::editor
