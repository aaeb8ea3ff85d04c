#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace qor {

// The stock key table: 32 rows of 28 bytes. Key i (0 to 30) is the 56 bytes
// that start at byte 28 * i, so each key shares its last 28 bytes with the
// first 28 of the next. Its contents belong to the stock game and are never
// part of this tree: they are found in the player's installed executable
// (key_table_locator.h) and installed here once per process.
inline constexpr std::size_t kKeyTableSize = 896;
inline constexpr std::size_t kKeyStride = 28;
inline constexpr std::size_t kKeyLength = 56;
inline constexpr int kKeyCount = 31;

using KeyTable = std::array<std::uint8_t, kKeyTableSize>;
using StockKey = std::array<std::uint8_t, kKeyLength>;

// Thrown when a stock key is asked for and no table is installed.
class KeyTableMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ~KeyTableMissing() override;
};

// Installs (or replaces) the table every stock cipher is made from.
// Thread-safe.
void installKeyTable(std::span<const std::uint8_t, kKeyTableSize> table);

// Forgets the installed table (tests; a game folder that changed).
void clearKeyTable();

// Where the table was last looked for and what came of it, in words for the
// user: the missing-table error repeats it.
void setKeyTableSearchNote(std::string note);

// The stock keys a loader deciphers with. Made from a table, it holds its own
// copy, so loads with different tables may run side by side. Made with no
// table it stands for the table installed for the process, looked up only
// when a key is asked for: a loader that reads its file first still reports
// a missing file before a missing table.
class StockKeys {
public:
    StockKeys() = default;
    StockKeys(const KeyTable& table) : table_(table) {}
    StockKeys(std::span<const std::uint8_t, kKeyTableSize> table);

    // Key number index: the same as stockKey(index), from this table when
    // one was given.
    StockKey key(int index) const;

private:
    std::optional<KeyTable> table_;
};

// Key number index of the installed table. Throws std::out_of_range
// "Qor key index out of range: N" for an index outside 0 to 30, and
// KeyTableMissing "stock key table not found: <search note>" without a table.
StockKey stockKey(int index);

} // namespace qor
