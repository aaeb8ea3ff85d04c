#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qor/crypto/key_table.h"

namespace qor::testdata {

// A fixed pseudo-random stand-in for the stock key table (the real one is
// never in this tree). Same bytes on every run. Loaders take it as their
// StockKeys argument: loadThingDb(path, testKeyTable()).
std::span<const std::uint8_t, qor::kKeyTableSize> testKeyTable();

// Installs testKeyTable() as the process's stock key table, for tests of the
// installed-table default; calling it again is harmless.
void installTestKeyTable();

// plain enciphered with key keyIndex (0 to 30) of testKeyTable(), whatever
// table is installed. plain must be whole 8-byte blocks: otherwise, when
// padWithZeros is false (the default) it throws std::invalid_argument
// ("Blowfish: data size is not a multiple of the block size"); when it is
// true, zeros are appended up to the next whole block first. A bad key index
// throws std::out_of_range.
std::vector<std::uint8_t> encipherFile(int keyIndex, std::vector<std::uint8_t> plain, bool padWithZeros = false);

// The reverse of encipherFile (the size must be whole blocks).
std::vector<std::uint8_t> decipherFile(int keyIndex, std::vector<std::uint8_t> enciphered);

// A stand-in for the stock executable: size bytes of fixed pseudo-random
// filler (seeded by seed) with table copied in at tableOffset when given.
std::vector<std::uint8_t> executableWithKeyTable(std::size_t size, std::optional<std::size_t> tableOffset,
                                                 std::uint64_t seed = 1);
std::vector<std::uint8_t> executableWithKeyTable(std::size_t size, std::optional<std::size_t> tableOffset,
                                                 std::span<const std::uint8_t, qor::kKeyTableSize> table,
                                                 std::uint64_t seed = 1);

// A stand-in shaped like a real executable's contents: size bytes of fixed
// pseudo-random machine code (common 32-bit x86 instructions, small
// immediates, padding) with runs of text strings between, and table copied
// in at tableOffset when given. Unlike random filler, few of its 56-byte
// windows hold many distinct bytes.
std::vector<std::uint8_t> codeLikeExecutableWithKeyTable(std::size_t size, std::optional<std::size_t> tableOffset,
                                                         std::uint64_t seed = 1);

// Writes minimal Windows executable headers over the first 1 KB of exe,
// declaring a code section over each of code and an initialised-data
// section over each of data (file offsets, half-open).
struct SectionSpan {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
};
void writeExecutableHeaders(std::vector<std::uint8_t>& exe, const std::vector<SectionSpan>& code,
                            const std::vector<SectionSpan>& data);

// The smallest files the key table search reads, enciphered with table's
// keys: a thing.bin that starts with a floor section tag and a gamedata.bin
// of a few lines of text.
std::vector<std::uint8_t> tinyThingBin(std::span<const std::uint8_t, qor::kKeyTableSize> table = testKeyTable());
std::vector<std::uint8_t> tinyGameDataBin(std::span<const std::uint8_t, qor::kKeyTableSize> table = testKeyTable());

} // namespace qor::testdata
