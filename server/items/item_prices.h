#pragma once

// Item worth and prices: what a shop asks and pays for an item, what a repair
// costs, what an item is worth in a trade window, and which items may not be
// sold.

#include <cstdint>
#include <string_view>

namespace qor::things {
class ThingDb;
}

namespace qor::server {

class ServerObject;

namespace price_mode {
enum : std::int32_t {
    Sell = 0,   // what a shop pays a player
    Buy = 1,    // what a shop asks; an item's value in a trade window
    Repair = 2, // restoring full durability and charge
};
}

// A shop's multipliers: what it asks as a multiple of the worth, and what it
// pays as a fraction of it.
struct PriceMultipliers {
    float sellMultiple = 1.0f;
    float buyFraction = 0.33333f;
};

// The multipliers of a shop trade between parties A and B (either may be
// missing): the shopkeeper is A, or B when A is a player; its shop record's
// multipliers, or the defaults when it or its record is missing.
PriceMultipliers shopMultipliers(const ServerObject* partyA, const ServerObject* partyB);

// The worth of a thing type: the last "WORTH" line read as an unsigned
// decimal number (leading digits); 0 without a database, type or line.
std::uint32_t typeWorth(const qor::things::ThingDb* things, std::string_view typeName);

// Rubies, diamonds and emeralds.
bool isGem(const ServerObject& item);
// Items a quest needs, which can never be sold.
bool isQuestItem(const ServerObject& item);

} // namespace qor::server
