#include "mapedit/commands/wall_lattice.h"

namespace qor::mapedit {
namespace {

constexpr std::array<std::uint8_t, 13> facingArms = {6, 9, 15, 7, 11, 14, 13, 3, 10, 12, 5, 6, 9};

} // namespace

std::uint32_t wallNeighbour(std::uint16_t cell, std::uint8_t direction) {
    int x = cell & 0xFF;
    int y = cell >> 8;
    switch (direction) {
        case armNw:
            --x;
            --y;
            break;
        case armNe:
            ++x;
            --y;
            break;
        case armSw:
            --x;
            ++y;
            break;
        case armSe:
            ++x;
            ++y;
            break;
        default:
            return 0;
    }
    if (x < 0 || x > 254 || y < 0 || y > 255)
        return 0;
    return 0x10000u | static_cast<std::uint32_t>(x) | (static_cast<std::uint32_t>(y) << 8);
}

std::optional<Cell> neighbourCell(Cell cell, std::uint8_t direction) {
    const std::uint32_t n = wallNeighbour(cellValue(cell), direction);
    if ((n & 0x10000u) == 0)
        return std::nullopt;
    return cellOfValue(n);
}

std::uint8_t wallArms(std::uint8_t facing) {
    const std::uint8_t code = facing & 0x7F;
    return code < facingArms.size() ? facingArms[code] : 0;
}

std::optional<std::uint8_t> facingForArms(std::uint8_t arms) {
    arms &= 0x0F;
    if (arms == 0)
        return std::nullopt;
    if (arms == armNw || arms == armSe)
        return std::uint8_t{1};
    if (arms == armNe || arms == armSw)
        return std::uint8_t{0};
    for (std::uint8_t code = 0; code <= 10; ++code)
        if (facingArms[code] == arms)
            return code;
    return std::nullopt;
}

std::uint8_t wallNeighbours(const MapDocument& doc, Cell cell) {
    std::uint8_t arms = 0;
    for (std::uint8_t direction : armDirections)
        if (auto n = neighbourCell(cell, direction); n && doc.walls.contains(*n))
            arms |= direction;
    return arms;
}

} // namespace qor::mapedit
