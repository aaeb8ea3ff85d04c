#pragma once

#include <array>

namespace qorsdl {

// The bar's five slot offsets from its first slot, shared by its hit test and
// its drawing so the two always agree.
inline constexpr std::array<int, 5> kQuickBarSlotOffsets{0, 38, 75, 112, 149};

// Where each of the sixteen team flags sits in the flag panel.
inline constexpr std::array<std::array<int, 2>, 16> kFlagGrid{{{0, 0},
                                                               {0, 40},
                                                               {0, 80},
                                                               {0, 120},
                                                               {40, 0},
                                                               {40, 40},
                                                               {40, 80},
                                                               {40, 120},
                                                               {0, 160},
                                                               {0, 200},
                                                               {0, 240},
                                                               {0, 280},
                                                               {40, 160},
                                                               {40, 200},
                                                               {40, 240},
                                                               {40, 280}}};

} // namespace qorsdl
