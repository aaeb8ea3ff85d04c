#include "qor/net/facing_code.h"

#include <array>
#include <cmath>
#include <numbers>

namespace qor::net {

namespace {

int component(double unit) {
    // The integer vector: trunc(16 * unit + 0.5). No direction's value lies
    // near the thresholds, so the rounding mode of the thread cannot move it.
    const int v = static_cast<int>(std::trunc(16.0 * unit + 0.5));
    return v > 6 ? 1 : (v < -6 ? -1 : 0);
}

std::array<std::uint8_t, 256> buildCodes() {
    std::array<std::uint8_t, 256> codes{};
    for (int d = 0; d < 256; ++d) {
        const double angle = d * 2.0 * std::numbers::pi / 256.0;
        const int c = 3 * component(std::sin(angle)) + component(std::cos(angle));
        codes[static_cast<std::size_t>(d)] = static_cast<std::uint8_t>(16 * (c < 0 ? c + 4 : c + 3));
    }
    return codes;
}

} // namespace

CellStep cellStep(std::uint8_t direction) {
    const double angle = direction * 2.0 * std::numbers::pi / 256.0;
    return {component(std::cos(angle)), component(std::sin(angle))};
}

std::uint8_t facingCode(std::uint8_t direction) {
    static const std::array<std::uint8_t, 256> codes = buildCodes();
    return codes[direction];
}

} // namespace qor::net
