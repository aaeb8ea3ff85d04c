#pragma once

// What the altar offers a player now, as the tests read it: a copy of the
// unit's offer, empty when it has none.

#include "modes/delve/delve_director.h"
#include "modes/delve/tests/delve_director_test_access.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace qor::server::test {

inline std::vector<std::pair<std::uint8_t, std::uint8_t>> blessingOffer(DelveDirector& director, std::uint32_t unit) {
    const auto& offers = DelveDirectorTestAccess::blessingOffers(director);
    const auto it = offers.find(unit);
    return it == offers.end() ? std::vector<std::pair<std::uint8_t, std::uint8_t>>{} : it->second;
}

} // namespace qor::server::test
