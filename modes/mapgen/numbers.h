// Number functions of the generator whose results don't depend on the
// thread's floating-point mode.
#pragma once

#include <cstdint>

namespace qor::mapgen {

// x rounded to the nearest single-precision value (ties to even), worked out
// in integer arithmetic and widened back exactly.
double roundToFloat(double x);

// Whether x is a whole number (NaN never is).
bool isWhole(double x);

} // namespace qor::mapgen
