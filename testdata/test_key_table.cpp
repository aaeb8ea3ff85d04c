#include "testdata/test_key_table.h"

#include <array>
#include <stdexcept>
#include <string>

#include "qor/crypto/cipher.h"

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

std::vector<std::uint8_t> encipherWith(std::span<const std::uint8_t, kKeyTableSize> table, int keyIndex,
                                       std::vector<std::uint8_t> plain) {
    plain.resize((plain.size() + 7) / 8 * 8, 0);
    Blowfish(table.data() + std::size_t(keyIndex) * kKeyStride, kKeyLength).encipher(plain.data(), plain.size());
    return plain;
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

std::vector<std::uint8_t> executableWithKeyTable(std::size_t size, std::optional<std::size_t> tableOffset,
                                                 std::uint64_t seed) {
    return executableWithKeyTable(size, tableOffset, testKeyTable(), seed);
}

std::vector<std::uint8_t> executableWithKeyTable(std::size_t size, std::optional<std::size_t> tableOffset,
                                                 std::span<const std::uint8_t, kKeyTableSize> table,
                                                 std::uint64_t seed) {
    std::vector<std::uint8_t> bytes(size);
    std::uint64_t state = seed * 0x2545F4914F6CDD1Dull + 1;
    for (auto& b : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    if (tableOffset) {
        if (*tableOffset > size || size - *tableOffset < kKeyTableSize)
            throw std::invalid_argument("executableWithKeyTable: the table does not fit");
        std::copy(table.begin(), table.end(), bytes.begin() + std::ptrdiff_t(*tableOffset));
    }
    return bytes;
}

void writeExecutableHeaders(std::vector<std::uint8_t>& exe, const std::vector<SectionSpan>& code,
                            const std::vector<SectionSpan>& data) {
    const std::size_t sections = code.size() + data.size();
    const std::size_t headerEnd = 0x40 + 24 + 0xE0 + 40 * sections;
    if (exe.size() < 0x400 || headerEnd > 0x400) throw std::invalid_argument("writeExecutableHeaders: no room");
    std::fill(exe.begin(), exe.begin() + 0x400, 0);
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        exe[at] = std::uint8_t(v);
        exe[at + 1] = std::uint8_t(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) exe[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    exe[0] = 'M';
    exe[1] = 'Z';
    put32(0x3C, 0x40);
    exe[0x40] = 'P';
    exe[0x41] = 'E';
    put16(0x44, 0x14C);
    put16(0x46, std::uint16_t(sections));
    put16(0x54, 0xE0);
    std::size_t at = 0x40 + 24 + 0xE0;
    auto section = [&](const char* name, const SectionSpan& span, std::uint32_t flags) {
        for (int i = 0; name[i] && i < 8; ++i) exe[at + std::size_t(i)] = std::uint8_t(name[i]);
        put32(at + 8, span.end - span.begin);
        put32(at + 12, span.begin);
        put32(at + 16, span.end - span.begin);
        put32(at + 20, span.begin);
        put32(at + 36, flags);
        at += 40;
    };
    for (const SectionSpan& s : code) section(".text", s, 0x60000020);
    for (const SectionSpan& s : data) section(".rdata", s, 0x40000040);
}

std::vector<std::uint8_t> tinyThingBin(std::span<const std::uint8_t, kKeyTableSize> table) {
    // "FLOR" stored reversed, then the start of a floor record, the end tag.
    return encipherWith(table, kThingKey, {'R', 'O', 'L', 'F', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

std::vector<std::uint8_t> tinyGameDataBin(std::span<const std::uint8_t, kKeyTableSize> table) {
    const std::string text = "BaseHealth\n\t100\nEND\n";
    return encipherWith(table, kGameDataKey, std::vector<std::uint8_t>(text.begin(), text.end()));
}

} // namespace qor::testdata
