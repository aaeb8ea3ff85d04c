#pragma once

// The UI natives of windows and drawing, and the colour reader the other
// natives share.

#include "modes/client/script_ui_impl.h"

#include <cstdint>
#include <span>

struct lua_State;

namespace qor::modes::script {

// A colour argument: one of the nine names, a table { r, g, b [, a] } (slots
// clamped to 0-255, missing ones 255), or nothing for gold.
std::uint32_t readColour(lua_State* L, int arg);

std::span<const UiNative> windowNatives();

} // namespace qor::modes::script
