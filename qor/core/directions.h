#pragma once

// The 256-step direction system shared by the host's world and the message
// codecs: a direction is a byte (0 along +x, 64 along +y, wrapping), with a
// unit vector table, an integer step table of length about 16, the one-cell
// step of a facing and the eight-way facing code clients are sent.

#include <cstdint>
#include <utility>

namespace qor {

struct DirectionVector {
    float x = 0;
    float y = 0;
};

struct DirectionStep {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const DirectionStep&) const = default;
};

// The direction of the vector (x, y), 0 to 255.
std::uint8_t directionOf(float x, float y);
// The unit vector of a direction; entries 0, 64, 128, 192 are exact axes.
DirectionVector directionVector(std::uint8_t direction);
// The integer step of a direction: (trunc(16 cos t + 0.5), trunc(16 sin t +
// 0.5)).
DirectionStep directionStep16(std::uint8_t direction);
// The same table under its other name (the facing's integer direction vector).
inline DirectionStep directionOffset(std::uint8_t direction) {
    return directionStep16(direction);
}
// The facing's one-cell step: each component of directionStep16 is 1 above 6,
// -1 below -6, else 0.
DirectionStep directionStep(std::uint8_t facing);
// The eight-way facing code, 0x00 to 0x70 in steps of 0x10: the neighbouring
// cells of the facing's step numbered row by row, (-1,-1) 0 ... (1,1) 7.
std::uint8_t facingCode(std::uint8_t direction);

} // namespace qor
