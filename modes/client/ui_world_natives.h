#pragma once

// The UI natives of labels, the tooltip, sounds, the pointer and the player,
// and the text cut they share with the received messages.

#include "modes/client/script_ui_impl.h"

#include <span>
#include <string>

namespace qor::modes::script {

// At most limit bytes, moved back so that no UTF-8 character is split.
std::string cutUtf8(const std::string& text, std::size_t limit);

std::span<const UiNative> worldNatives();

} // namespace qor::modes::script
