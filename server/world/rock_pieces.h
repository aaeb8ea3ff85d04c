#pragma once

// The rocks a boulder or a stone creature breaks into, in the order the
// world cycles through them, with the bounce each piece gets.

#include <array>

namespace qor::server {

struct RockPiece {
    const char* type;
    float bounce;
};

inline constexpr std::array<RockPiece, 12> rockPieces{{{"BigRock", 1},
                                                       {"MediumRock", 3},
                                                       {"SmallRock", 5},
                                                       {"MediumRock", 3},
                                                       {"SmallRock", 5},
                                                       {"SmallRock", 5},
                                                       {"MediumRock", 3},
                                                       {"SmallRock", 5},
                                                       {"SmallRock", 5},
                                                       {"SmallRock", 5},
                                                       {"SmallRock", 5},
                                                       {"SmallRock", 5}}};

} // namespace qor::server
