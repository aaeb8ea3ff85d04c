#include "qorsdl/src/fx/circle_table.h"

#include <cmath>

namespace qorsdl {

const std::array<std::array<std::int32_t, 2>, 256>& circleTable() {
    static const auto table = [] {
        std::array<std::array<std::int32_t, 2>, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double a = 2 * 3.14159265358979323846 * i / 256;
            t[static_cast<std::size_t>(i)] = {static_cast<std::int32_t>(std::lround(16 * std::cos(a))),
                                              static_cast<std::int32_t>(std::lround(16 * std::sin(a)))};
        }
        return t;
    }();
    return table;
}

std::array<std::int32_t, 2> unitVector16(int angle) {
    return circleTable()[static_cast<std::size_t>(angle & 255)];
}

std::array<std::int32_t, 2> polarOffset(int angle, int radius) {
    const auto v = unitVector16(angle);
    return {static_cast<std::int32_t>(static_cast<std::int64_t>(radius) * v[0] / 16),
            static_cast<std::int32_t>(static_cast<std::int64_t>(radius) * v[1] / 16)};
}

} // namespace qorsdl
