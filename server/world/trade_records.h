#pragma once

// The open trades the world holds: a shop visit or two players trading, with
// the goods on offer. The items library owns the trade rules.

#include <cstdint>
#include <vector>

namespace qor::server {

// An object of a trade with its stock price or trade value.
struct TradeEntry {
    std::uint32_t id = 0;
    std::uint32_t price = 0;
};

struct Trade {
    std::uint32_t id = 0;
    std::uint8_t active = 0;
    std::uint32_t startFrame = 0;
    std::uint32_t partyA = 0; // the starter; for a shop, the player
    std::uint32_t partyB = 0;
    std::uint8_t isShop = 0;
    std::vector<TradeEntry> stock; // a shop's goods, in shop order
    std::uint8_t acceptedA = 0, acceptedB = 0;
    std::vector<TradeEntry> offersA, offersB; // newest first
    std::uint32_t valueA = 0, valueB = 0;     // offers plus gold
    std::uint32_t goldA = 0, goldB = 0;
};

} // namespace qor::server
