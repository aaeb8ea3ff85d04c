#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qor/crypto/key_table.h"

namespace qor {

// What a candidate stock key table must do to be the real one: key 7 must
// decipher the first block of "thing.bin" to a section tag as that file
// stores it (letters reversed), and key 8 must decipher the first blocks of
// "gamedata.bin" to plain text.
struct KeyTableProbe {
    std::array<std::uint8_t, 8> thingHead{}; // enciphered, as in the file
    std::vector<std::uint8_t> gameDataHead;  // enciphered, 8 or 16 bytes
};

// The probe from the two files' leading bytes. Returns none when thing.bin
// has less than one block or gamedata.bin less than one.
std::optional<KeyTableProbe> makeKeyTableProbe(std::span<const std::uint8_t> thingBin,
                                               std::span<const std::uint8_t> gameDataBin);

// True when the whole table passes both tests.
bool keyTableFits(std::span<const std::uint8_t, kKeyTableSize> table, const KeyTableProbe& probe);

struct KeyTableSearchResult {
    std::optional<std::size_t> offset; // of the table in the searched bytes
    std::uint64_t keysScheduled = 0;   // key schedules computed (the cost)
};

// Looks at every byte offset of bytes (windows whose key 7 looks random
// first, then aligned offsets first, as a compiler is likely to have placed
// the table there) for a 896-byte window that passes the probe. Runs on `threads` threads (0: one per processor).
KeyTableSearchResult findKeyTable(std::span<const std::uint8_t> bytes, const KeyTableProbe& probe,
                                  unsigned threads = 0);

} // namespace qor
