#include "server/motion/wall_joins.h"

#include <array>

namespace qor::server {

namespace {

using JoinTable = std::array<std::array<std::uint8_t, wallFacingCount>, wallFacingCount>;

// [standing facing][added facing]. Each facing is a set of arms reaching from
// the cell's centre to its corners: a joined wall keeps its shape when its
// arms already hold the added piece's, else it becomes the piece whose arms
// are both sets together; a window counts as its straight piece.
constexpr JoinTable joinTable{{
    {{0, 2, 2, 3, 2, 5, 2, 3, 5, 5, 3, 0, 2}},
    {{2, 1, 2, 2, 4, 2, 6, 4, 4, 6, 6, 2, 1}},
    {{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
    {{3, 2, 2, 3, 2, 2, 2, 3, 2, 2, 3, 3, 2}},
    {{2, 4, 2, 2, 4, 2, 2, 4, 4, 2, 2, 2, 4}},
    {{5, 2, 2, 2, 2, 5, 2, 2, 5, 5, 2, 5, 2}},
    {{2, 6, 2, 2, 2, 2, 6, 2, 2, 6, 6, 2, 6}},
    {{3, 4, 2, 3, 4, 2, 2, 7, 4, 2, 3, 3, 4}},
    {{5, 4, 2, 2, 4, 5, 2, 4, 8, 5, 2, 5, 4}},
    {{5, 6, 2, 2, 2, 5, 6, 2, 5, 9, 6, 5, 6}},
    {{3, 6, 2, 3, 2, 2, 6, 3, 2, 6, 10, 3, 6}},
    {{11, 2, 2, 3, 2, 5, 2, 3, 5, 5, 3, 11, 2}},
    {{2, 12, 2, 2, 4, 2, 6, 4, 4, 6, 6, 2, 12}},
}};

// The arms of each facing: NW 1, NE 2, SE 4, SW 8.
constexpr std::array<std::uint8_t, wallFacingCount> arms{
    2 | 8,     // 0 SW-NE
    1 | 4,     // 1 NW-SE
    15,        // 2 cross
    1 | 2 | 8, // 3 T NW NE SW
    1 | 2 | 4, // 4 T NW NE SE
    2 | 4 | 8, // 5 T NE SE SW
    1 | 8 | 4, // 6 T NW SW SE
    1 | 2,     // 7 corner NW NE
    2 | 4,     // 8 corner NE SE
    4 | 8,     // 9 corner SE SW
    1 | 8,     // 10 corner NW SW
    2 | 8,     // 11 window SW-NE
    1 | 4,     // 12 window NW-SE
};

static_assert(
    [] {
        for (int standing = 0; standing < wallFacingCount; ++standing) {
            for (int added = 0; added < wallFacingCount; ++added) {
                const int joined = joinTable[standing][added];
                const int wanted = arms[standing] | arms[added];
                if ((arms[added] & ~arms[standing]) == 0) {
                    if (joined != standing)
                        return false;
                } else if (joined > 10 || arms[joined] != wanted) {
                    return false;
                }
            }
        }
        return true;
    }(),
    "the wall-joining table must follow the arms of each facing");

} // namespace

std::uint8_t joinedWallFacing(std::uint8_t standing, std::uint8_t added) noexcept {
    if (standing >= wallFacingCount || added >= wallFacingCount)
        return standing;
    return joinTable[standing][added];
}

} // namespace qor::server
