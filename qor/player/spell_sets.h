#pragma once

// The spell sets as the front end keeps them while a game runs (numbers),
// their conversion to and from the GUI section (names), the default sets of
// a new character and the operations of the spell screens.

#include "qor/player/list_sections.h"
#include "qor/things/things_fwd.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::player {

struct SpellSets {
    struct Slot {
        std::int32_t id = 0; // spell, or for a warrior ability, number; 0 empty
        bool flag = false;

        bool operator==(const Slot&) const = default;
    };

    std::array<std::array<Slot, 5>, 5> sets{};
    std::uint8_t currentSet = 0;
    // Spells only; a warrior's stay empty.
    std::array<std::array<Slot, 3>, 3> trapSets{};
    std::uint8_t currentTrapSet = 0;
    std::uint8_t creatureCommand = 4;

    // Whether any of the 25 spell slots (not the traps) holds the number.
    bool contains(std::int32_t id) const;
    // Empties every spell slot holding the number; flags stay.
    void remove(std::int32_t id);
    // Out-of-range set or slot: std::invalid_argument. db may be null.
    void assign(int set, int slot, std::int32_t id, const things::ThingDb* db);

    bool operator==(const SpellSets&) const = default;
};

inline constexpr std::int32_t berserkerCharge = 1;

// "ABILITY_INVALID" outside 1 to 5.
std::string_view abilityName(std::int32_t id);
// 1 to 5, or 0.
std::int32_t abilityId(std::string_view name);

Gui::Slot slotFromSpell(bool warrior, const SpellSets::Slot& slot);
Gui makeGui(const SpellSets& sets, std::uint8_t characterClass);
SpellSets spellSetsFromGui(const Gui& gui);

// 1 for the warrior, 3 for wizard and conjurer, 0 otherwise.
int defaultSpellSetVariants(int characterClass);
SpellSets defaultSpellSets(int characterClass, int variant, const things::ThingDb* db);

// The spell record's flags, 0 without one (or without a database).
std::uint32_t spellFlags(const things::ThingDb* db, std::int32_t id);

} // namespace qor::player
