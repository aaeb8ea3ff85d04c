#pragma once

#include "qor/crypto/key_table.h"
#include "qor/things/gesture_sequence.h"
#include "qor/things/images.h"
#include "qor/things/name_hash.h"
#include "qor/things/spells.h"
#include "qor/things/thing_type.h"
#include "qor/things/tiles.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qor::things {

// The largest "thing.bin" read, far beyond any stock file; a larger one is
// refused (FormatError) before it is read.
inline constexpr std::uint64_t maxThingBinBytes = std::uint64_t{32} << 20;
// While a "thing.bin" is read, its records may take at most this many times
// its size in memory (or minRecordMemoryBudget, whichever is more), so that
// with the file's own bytes the reader stays within 8 times; a file whose
// records would need more is refused as soon as they do.
inline constexpr std::uint64_t maxRecordMemoryPerByte = 7;
inline constexpr std::uint64_t minRecordMemoryBudget = std::uint64_t{1} << 20;

// Exact bytes of a type name to the position of the first type of that name.
using TypeNameIndex = std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>>;

// The thing database of "thing.bin". Built whole while loading, patched by the
// content packs, then only read (by any thread, without locks).
// A type's number is its position in `types` plus one; 0 means no type.
class ThingDb {
public:
    std::vector<FloorRecord> floors;
    std::vector<EdgeRecord> edges;
    std::vector<WallRecord> walls;
    std::vector<SoundRecord> sounds;
    std::vector<SoundOverrideRecord> soundOverrides;
    std::vector<SpellRecord> spells;
    std::vector<AbilityRecord> abilities;
    std::vector<ImageRecord> images;
    std::vector<ThingType> types;
    TypeNameIndex nameIndex;
    std::int64_t indexedTypeCount = -1;
    std::uint32_t generation = 0;
    std::vector<std::int32_t> spellPositions; // by spell id, 137 once built; -1 = no record
    std::vector<std::uint32_t> spellIds;      // by position in `spells`; 0 = not a spell name
    std::int64_t indexedSpellCount = -1;

    // An empty, unindexed database (to be filled in memory, then buildIndex).
    ThingDb() = default;
    // Parses deciphered "thing.bin" bytes and builds the indexes; FormatError
    // on malformed data, above maxThingBinBytes and when the records would
    // outgrow their memory budget. The bytes are not kept.
    ThingDb(const std::uint8_t* data, std::uint64_t size);

    ThingDb(const ThingDb&) = default;
    ThingDb(ThingDb&&) noexcept = default;
    ThingDb& operator=(const ThingDb&) = default;
    ThingDb& operator=(ThingDb&&) noexcept = default;
    ~ThingDb();

    // The first type whose name equals `name` exactly, or null.
    const ThingType* find(std::string_view name) const;

    // Rebuilds the name index, every type's cached bits and the spell tables.
    void buildIndex();

    // The first spell record named like spell `id`, or null (id 0 and above 136 too).
    const SpellRecord* spell(std::uint32_t id) const;
    // Spell id of the record at `position` of `spells` (which must be valid); 0 if none.
    std::uint32_t spellIdAt(std::size_t position) const;
    // Size class of a field-guide creature: 1 small, 2 medium, 4 otherwise.
    int guideSize(std::uint32_t entry) const;

    // Spoken gestures (0 to 8, the phoneme grid): a sequence is active while it
    // holds a value. A gesture extends it while some spell's gestures begin
    // with the result; above 8, or leading to no spell, it drops the sequence.
    void addGesture(GestureSequence& sequence, std::uint8_t gesture) const;
    // The id of the last spell record whose gestures are exactly `sequence`; 0 if none.
    std::uint32_t spellByGestures(std::span<const std::uint8_t> sequence) const;

private:
    bool someSpellBeginsWith(std::span<const std::uint8_t> spoken) const;
};

// Reads, deciphers (key 7), parses and patches "thing.bin". A file above
// maxThingBinBytes is refused before it is read. `keys`: the key table to
// decipher with, by default the installed one.
ThingDb loadThingDb(const std::filesystem::path& path, const StockKeys& keys = {});

} // namespace qor::things
