#include "testdata/test_key_table.h"

#include <array>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>

#include "qor/core/endian.h"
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
        for (int b = 0; b < 8; ++b)
            table[i + std::size_t(b)] = std::uint8_t(z >> (8 * b));
    }
    return table;
}

const KeyTable& table() {
    static const KeyTable t = makeTable();
    return t;
}

Blowfish testCipher(int keyIndex) {
    return gameFileCipher(keyIndex, table());
}

std::vector<std::uint8_t> encipherWith(std::span<const std::uint8_t, kKeyTableSize> table, int keyIndex,
                                       std::vector<std::uint8_t> plain) {
    plain.resize((plain.size() + 7) / 8 * 8, 0);
    Blowfish(table.data() + std::size_t(keyIndex) * kKeyStride, kKeyLength).encipher(plain.data(), plain.size());
    return plain;
}

} // namespace

std::span<const std::uint8_t, kKeyTableSize> testKeyTable() {
    return table();
}

void installTestKeyTable() {
    installKeyTable(table());
}

std::vector<std::uint8_t> encipherFile(int keyIndex, std::vector<std::uint8_t> plain, bool padWithZeros) {
    const Blowfish cipher = testCipher(keyIndex);
    if (padWithZeros)
        plain.resize((plain.size() + 7) / 8 * 8, 0);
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

std::vector<std::uint8_t> codeLikeExecutableWithKeyTable(std::size_t size, std::optional<std::size_t> tableOffset,
                                                         std::uint64_t seed) {
    std::uint64_t state = seed * 0x2545F4914F6CDD1Dull + 1;
    auto next = [&](std::uint32_t below) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return std::uint32_t((state >> 16) % below);
    };
    // Frame offsets and small constants as a compiler emits them.
    auto displacement = [&] { return std::uint8_t(next(2) ? 4 * (1 + next(16)) : 0x100 - 4 * (1 + next(16))); };
    static constexpr const char* words[] = {
        "Unable to open %s",  "thing.bin", "gamedata.bin", "Out of memory", "Player", "%d.%d", "Software\\Settings",
        "error reading file", "OK",        "Cancel",       "map",           "sound",  "video", "%s\\%s",
    };

    std::vector<std::uint8_t> bytes;
    bytes.reserve(size + 64);
    auto put = [&](std::initializer_list<std::uint8_t> b) { bytes.insert(bytes.end(), b); };
    while (bytes.size() < size) {
        if (next(16) == 0) {
            // A run of strings, zero-terminated and padded to 4 bytes.
            for (std::uint32_t n = 1 + next(6); n > 0; --n) {
                const char* w = words[next(std::size(words))];
                bytes.insert(bytes.end(), w, w + std::char_traits<char>::length(w));
                bytes.push_back(0);
            }
            while (bytes.size() % 4)
                bytes.push_back(0);
            continue;
        }
        switch (next(16)) {
            case 0:
                put({0x55, 0x8B, 0xEC, 0x83, 0xEC, displacement()});
                break; // prologue
            case 1:
                put({0x8B, 0x45, displacement()});
                break; // mov eax, [ebp+d]
            case 2:
                put({0x89, 0x45, displacement()});
                break; // mov [ebp+d], eax
            case 3:
                put({0x8B, 0x4D, displacement()});
                break; // mov ecx, [ebp+d]
            case 4: {  // call rel32
                const std::uint32_t rel = next(0x20000) - 0x10000;
                put({0xE8, std::uint8_t(rel), std::uint8_t(rel >> 8), std::uint8_t(rel >> 16),
                     std::uint8_t(rel >> 24)});
                break;
            }
            case 5:
                put({0x6A, std::uint8_t(next(8))});
                break; // push imm8
            case 6:
                put({0x85, 0xC0, 0x74, std::uint8_t(next(64))});
                break; // test; jz
            case 7:
                put({0x33, 0xC0});
                break; // xor eax, eax
            case 8:
                put({0x83, 0xC4, displacement()});
                break; // add esp, d
            case 9:
                put({0x8B, 0xE5, 0x5D, 0xC3});
                break; // epilogue
            case 10:
                put({0xCC, 0xCC, 0xCC, 0xCC});
                break; // padding
            case 11:
                put({0x50});
                break; // push eax
            case 12:
                put({0x8D, 0x4D, displacement()});
                break; // lea ecx, [ebp+d]
            case 13:
                put({0x3B, 0xC1, 0x75, std::uint8_t(next(64))});
                break; // cmp; jnz
            case 14:
                put({0xB8, std::uint8_t(next(256)), std::uint8_t(next(4)), 0, 0});
                break; // mov eax, imm32
            default:
                put({0xEB, std::uint8_t(next(128))});
                break; // jmp short
        }
    }
    bytes.resize(size);
    if (tableOffset) {
        if (*tableOffset > size || size - *tableOffset < kKeyTableSize)
            throw std::invalid_argument("codeLikeExecutableWithKeyTable: the table does not fit");
        std::copy(table().begin(), table().end(), bytes.begin() + std::ptrdiff_t(*tableOffset));
    }
    return bytes;
}

void writeExecutableHeaders(std::vector<std::uint8_t>& exe, const std::vector<SectionSpan>& code,
                            const std::vector<SectionSpan>& data) {
    const std::size_t sections = code.size() + data.size();
    const std::size_t headerEnd = 0x40 + 24 + 0xE0 + 40 * sections;
    if (exe.size() < 0x400 || headerEnd > 0x400)
        throw std::invalid_argument("writeExecutableHeaders: no room");
    std::fill(exe.begin(), exe.begin() + 0x400, 0);
    auto put16 = [&](std::size_t at, std::uint16_t v) { storeLe16(exe.data() + at, v); };
    auto put32 = [&](std::size_t at, std::uint32_t v) { storeLe32(exe.data() + at, v); };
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
        for (int i = 0; name[i] && i < 8; ++i)
            exe[at + std::size_t(i)] = std::uint8_t(name[i]);
        put32(at + 8, span.end - span.begin);
        put32(at + 12, span.begin);
        put32(at + 16, span.end - span.begin);
        put32(at + 20, span.begin);
        put32(at + 36, flags);
        at += 40;
    };
    for (const SectionSpan& s : code)
        section(".text", s, 0x60000020);
    for (const SectionSpan& s : data)
        section(".rdata", s, 0x40000040);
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
