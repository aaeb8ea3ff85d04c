#pragma once

// The editor's interface font (the program's built-in TrueType font), compiled in.

#include <cstdint>
#include <span>

namespace qorsdl::editor {

std::span<const std::uint8_t> interfaceFontBytes();

} // namespace qorsdl::editor
