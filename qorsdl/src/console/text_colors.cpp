#include "qorsdl/src/console/text_colors.h"

#include <array>

namespace qorsdl {

std::uint32_t textColor(std::uint8_t index) {
    static constexpr std::array<std::uint32_t, 17> kColours{
        0xFF000000, 0xFF080808, 0xFF737373, 0xFFD4D4D4, 0xFFFFFFFF, 0xFF000064, 0xFF0000FF, 0xFF8080FF, 0xFF006400,
        0xFF00FF00, 0xFF80FF80, 0xFF8C0000, 0xFFFF0000, 0xFFFFA000, 0xFF2AB4F0, 0xFF00FFFF, 0xFF80FFFF,
    };
    return index < kColours.size() ? kColours[index] : kColours[4];
}

} // namespace qorsdl
