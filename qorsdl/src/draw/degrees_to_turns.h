#pragma once

#include <cstdint>

namespace qorsdl {

// Integer degrees in 1/65536 of a turn: truncate(degrees x f x 65536 + 0.5)
// with f = 1/360 in single precision, worked in double precision; 0 when the
// value does not fit a 64-bit integer.
std::int64_t degreesToTurns(std::int64_t degrees);

} // namespace qorsdl
