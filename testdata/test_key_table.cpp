#include "testdata/test_key_table.h"

#include <array>

#include "qor/cipher.h"

namespace qor::testdata {

namespace {

KeyTable makeTable() {
    KeyTable table{};
    std::uint64_t state = 0x51A7'C0DE'2000'0001ull;
    for (std::size_t i = 0; i < table.size(); i += 8) {
        // splitmix64
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        for (int b = 0; b < 8; ++b) table[i + std::size_t(b)] = std::uint8_t(z >> (8 * b));
    }
    return table;
}

const KeyTable& table() {
    static const KeyTable t = makeTable();
    return t;
}

Blowfish testCipher(int keyIndex) {
    if (keyIndex < 0 || keyIndex >= kKeyCount)
        throw std::out_of_range("Qor key index out of range: " + std::to_string(keyIndex));
    return Blowfish(table().data() + std::size_t(keyIndex) * kKeyStride, kKeyLength);
}

} // namespace

std::span<const std::uint8_t, kKeyTableSize> testKeyTable() { return table(); }

void installTestKeyTable() { installKeyTable(table()); }

std::vector<std::uint8_t> encipherFile(int keyIndex, std::vector<std::uint8_t> plain, bool padWithZeros) {
    const Blowfish cipher = testCipher(keyIndex);
    if (padWithZeros) plain.resize((plain.size() + 7) / 8 * 8, 0);
    cipher.encipher(plain.data(), plain.size());
    return plain;
}

std::vector<std::uint8_t> decipherFile(int keyIndex, std::vector<std::uint8_t> enciphered) {
    const Blowfish cipher = testCipher(keyIndex);
    cipher.decipher(enciphered.data(), enciphered.size());
    return enciphered;
}

} // namespace qor::testdata
