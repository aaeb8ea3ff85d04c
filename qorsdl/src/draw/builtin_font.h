#pragma once

#include <cstdint>
#include <span>

namespace qorsdl {

// The font built into the program: Noto Sans SemiBold (SIL Open Font License
// 1.1), the last resort when the game folder holds no font of its own.
inline constexpr const char* kBuiltinFontName = "Noto Sans SemiBold (built-in)";
std::span<const std::uint8_t> builtinFontBytes();

} // namespace qorsdl
