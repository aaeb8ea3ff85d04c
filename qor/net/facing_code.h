#pragma once

// The eight-way facing code that objects carry in bits 4 to 6 of their state
// byte in the update stream and in MSG_COMPLEX_OBJ.

#include <cstdint>

namespace qor::net {

// The one-cell step of a direction (0 to 255, 256 steps a turn): each
// component of the direction's integer vector of length about 16 is 1 above
// 6, -1 below -6, else 0.
struct CellStep {
    int x = 0;
    int y = 0;
    friend bool operator==(const CellStep&, const CellStep&) = default;
};
CellStep cellStep(std::uint8_t direction);

// 0x00 to 0x70 in steps of 0x10: the neighbouring cells of the direction's
// step numbered row by row, (-1,-1) 0 ... (1,1) 7.
std::uint8_t facingCode(std::uint8_t direction);

} // namespace qor::net
