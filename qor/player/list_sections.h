#pragma once

// The sections that hold lists of names: the spells (or a warrior's
// abilities) a character knows, its enchantments with the warrior abilities'
// timers, the spell and trap sets of its screen, the creatures it has met
// and its journal.

#include "qor/core/core_fwd.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qor::player {

// Section 5.
struct Spellbook {
    struct Entry {
        std::string name;
        std::uint32_t level = 1; // versions above 1

        bool operator==(const Entry&) const = default;
    };

    std::uint16_t version = 3;
    std::optional<std::vector<Entry>> entries;

    bool operator==(const Spellbook&) const = default;
};

struct EnchantmentEntry {
    std::string name;
    std::uint16_t framesLeft = 0;
    std::uint8_t power = 0;        // versions above 1
    std::uint32_t shieldValue = 0; // "ENCHANT_SHIELD" in versions above 2

    bool operator==(const EnchantmentEntry&) const = default;
};

// The warrior abilities' state. While the berserker charge runs its own
// cooldown is not stored: four values for abilities 2 to 5, else five.
struct Cooldowns {
    std::uint8_t berserkActive = 0;
    std::uint8_t treadLightlyActive = 0;
    std::int32_t treadLightlyFrames = 0;
    std::vector<std::int32_t> cooldowns = std::vector<std::int32_t>(5, 0);

    bool operator==(const Cooldowns&) const = default;
};

// Section 6.
struct Enchantment {
    using Entry = EnchantmentEntry;
    using Cooldowns = player::Cooldowns;

    std::uint16_t version = 5;
    std::optional<std::vector<Entry>> entries;
    // In the file in version 4 always, above 4 when entries are present.
    std::optional<Cooldowns> cooldowns;

    bool operator==(const Enchantment&) const = default;
};

// Section 7: the screen's five spell sets of five slots and, for classes
// other than the warrior, three trap sets of three.
struct Gui {
    struct Slot {
        std::string name;
        std::uint8_t flag = 0;

        bool operator==(const Slot&) const = default;
    };

    std::uint16_t version = 3;
    std::uint8_t characterClass = 0;
    std::array<std::array<Slot, 5>, 5> sets{};
    // Not in a warrior's file; empty names there.
    std::array<std::array<Slot, 3>, 3> trapSets{};
    std::uint8_t currentSet = 0;      // versions above 1
    std::uint8_t currentTrapSet = 0;  // versions above 1
    std::uint8_t creatureCommand = 4; // versions above 2

    bool operator==(const Gui&) const = default;
};

// Section 8: the creatures met, by type name.
struct FieldGuide {
    std::uint16_t version = 1;
    std::optional<std::vector<std::string>> names;

    bool operator==(const FieldGuide&) const = default;
};

// Section 9.
struct Journal {
    struct Entry {
        std::string name;
        std::uint16_t kind = 0;

        bool operator==(const Entry&) const = default;
    };

    std::uint16_t version = 1;
    std::optional<std::vector<Entry>> entries;

    bool operator==(const Journal&) const = default;
};

Spellbook readSpellbook(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> writeSpellbookSection(const Spellbook& book);

// With skipCooldowns the block is never read, so data that holds one fails
// with the unread-trailing-bytes error.
Enchantment readEnchantment(const std::uint8_t* data, std::size_t size, bool skipCooldowns = false);
std::vector<std::uint8_t> writeEnchantmentSection(const Enchantment& enchantment);
Enchantment::Cooldowns readCooldowns(ByteReader& r);
// FormatError "Enchantment: cooldown count doesn't match berserkActive".
void putCooldowns(ByteWriter& w, const Enchantment::Cooldowns& cooldowns);

Gui readGui(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> writeGuiSection(const Gui& gui);

FieldGuide readFieldGuide(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> writeFieldGuideSection(const FieldGuide& guide);

Journal readJournal(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> writeJournalSection(const Journal& journal);

} // namespace qor::player
