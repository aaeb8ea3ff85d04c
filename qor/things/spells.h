#pragma once

#include "qor/core/core_fwd.h"
#include "qor/things/images.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::things {

// A cell of the 3 by 3 phoneme grid, row by row from the top.
enum class Phoneme : std::uint8_t {
    UpLeft = 0,
    Up = 1,
    UpRight = 2,
    Left = 3,
    Centre = 4,
    Right = 5,
    DownLeft = 6,
    Down = 7,
    DownRight = 8,
};

// One SPEL record.
struct SpellRecord {
    std::string name; // ties the record to a spell id
    std::uint8_t manaCost = 0;
    std::uint16_t price = 0;
    std::vector<Phoneme> phonemes;
    ImageRef icon;
    ImageRef iconEnabled;
    std::uint32_t flags = 0;
    std::string title;       // string-table key
    std::string description; // string-table key; up to 65535 bytes
    std::string castSound;
    std::string onSound;
    std::string offSound;

    bool operator==(const SpellRecord&) const = default;
};

// One ABIL record.
struct AbilityRecord {
    std::string name;
    std::uint8_t extraByte = 0;
    std::array<ImageRef, 3> icons;
    std::string title;
    std::string description;
    std::array<std::string, 3> abilitySounds;

    bool operator==(const AbilityRecord&) const = default;
};

// One "AUD " record: a sound event.
struct SoundRecord {
    std::string name;
    std::uint16_t hearing = 0;
    std::uint8_t volume = 0;      // percent
    std::int16_t range = 0;       // steps of 15 units; 0 or less: default
    std::int8_t maxInstances = 0; // 0 = no limit
    std::int8_t pitchLow = 0;
    std::int8_t pitchHigh = 0;
    std::int8_t priority = 0;
    std::vector<std::string> samples;

    bool operator==(const SoundRecord&) const = default;
};

// Section bodies: a count, then the records, appended in file order.
void readSpellSection(ByteReader& reader, std::vector<SpellRecord>& records);
void readAbilitySection(ByteReader& reader, std::vector<AbilityRecord>& records);
void readSoundSection(ByteReader& reader, std::vector<SoundRecord>& records);

// A spell's id is its position here; id 0 ("SPELL_INVALID") is no spell.
inline constexpr std::uint32_t spellCount = 137;
extern const std::array<std::string_view, spellCount> spellNames;

struct SpellNameId {
    std::string_view name;
    std::uint32_t id = 0;
};
// The spell names in ascending byte order, with their ids.
extern const std::array<SpellNameId, spellCount> sortedSpellNames;

// Empty above 136.
std::string_view spellName(std::uint32_t id);
// Exact, case-sensitive; "SPELL_INVALID" gives 0.
std::optional<std::uint32_t> spellId(std::string_view name);

// Thing type names of the field guide's 40 entries: entry e is guideNames[e - 1],
// and it belongs to the summoning spell with id e + 74.
inline constexpr std::uint32_t guideEntryCount = 40;
extern const std::array<std::string_view, guideEntryCount> guideNames;
// The field-guide creature table under the name the host's rules use: a
// guide's creature index is its 1-based place here.
inline const std::array<std::string_view, guideEntryCount>& fieldGuideCreatures = guideNames;

// Entries learned together with `entry` (four for the Spider, none otherwise).
std::span<const std::uint32_t> guideCompanions(std::uint32_t entry);

} // namespace qor::things
