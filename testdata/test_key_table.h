#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "qor/key_table.h"

namespace qor::testdata {

// A fixed pseudo-random stand-in for the stock key table (the real one is
// never in this tree). Same bytes on every run.
std::span<const std::uint8_t, qor::kKeyTableSize> testKeyTable();

// Installs testKeyTable() as the process's stock key table, so that
// qor::gameFileCipher works in tests. Call it before reading or writing any
// enciphered fixture; calling it again is harmless.
void installTestKeyTable();

// plain enciphered with key keyIndex (0 to 30) of testKeyTable(), whatever
// table is installed. plain must be whole 8-byte blocks: otherwise, when
// padWithZeros is false (the default) it throws std::invalid_argument
// ("Blowfish: data size is not a multiple of the block size"); when it is
// true, zeros are appended up to the next whole block first. A bad key index
// throws std::out_of_range.
std::vector<std::uint8_t> encipherFile(int keyIndex, std::vector<std::uint8_t> plain,
                                       bool padWithZeros = false);

// The reverse of encipherFile (the size must be whole blocks).
std::vector<std::uint8_t> decipherFile(int keyIndex, std::vector<std::uint8_t> enciphered);

} // namespace qor::testdata
