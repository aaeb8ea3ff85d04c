#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "qor/crypto/key_table.h"

namespace qor {

// Blowfish with 16 rounds on whole 8-byte blocks, each block on its own
// (no chaining), each read as two big-endian 32-bit halves. The expanded key
// is filled by the constructor and only read afterwards, so one object may be
// shared between threads.
class Blowfish {
public:
    // Throws std::invalid_argument "Blowfish: key must be 1 to 56 bytes".
    Blowfish(const void* key, std::size_t keyLength);

    void encipherBlock(void* block) const;
    void decipherBlock(void* block) const;

    // Whole buffers, in place, block by block. A size that is not a multiple
    // of 8 throws std::invalid_argument "Blowfish: data size is not a
    // multiple of the block size" before any byte is touched; 0 does nothing.
    void encipher(void* data, std::size_t size) const;
    void decipher(void* data, std::size_t size) const;

    // The two 32-bit halves of a block, for code that keeps them in registers.
    void encipherWords(std::uint32_t& left, std::uint32_t& right) const;
    void decipherWords(std::uint32_t& left, std::uint32_t& right) const;

private:
    std::array<std::uint32_t, 18> p_;
    std::array<std::uint32_t, 4 * 256> s_;
};

// Key indices of the stock files.
inline constexpr int kSoundSetKey = 5;
inline constexpr int kThingKey = 7;
inline constexpr int kGameDataKey = 8;
inline constexpr int kModifierKey = 13;
inline constexpr int kMapKey = 19;
inline constexpr int kMonsterKey = 23;
inline constexpr int kPlayerKey = 27;

// The cipher of stock key number index (0 to 30) of keys' table, by default
// the installed stock key table (key_table.h), with a key length of 56. An
// index outside 0 to 30 throws std::out_of_range "Qor key index out of range:
// N". Without a given or installed table it throws qor::KeyTableMissing,
// whose text says that the stock key table was not found and where it was
// looked for.
Blowfish gameFileCipher(int index, const StockKeys& keys = {});

} // namespace qor
