#pragma once

#include <cstdint>

namespace qorsdl {

// The game's 17 text colours, packed red in the low byte up to alpha; an
// index of 17 or more gives white (4).
std::uint32_t textColor(std::uint8_t index);

} // namespace qorsdl
