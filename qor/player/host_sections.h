#pragma once

// The nine sections of a character file that the game host owns (the front
// end writes the other three: FileInfo, GUI and Music), and the walk over a
// file's deciphered bytes that both the host and the client's upload use.

#include "qor/crypto/key_table.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor::player {

// In the order the host collects them: Attrib, Status, Inventory,
// FieldGuide, Spellbook, Enchantment, Journal, GameData, Pad.
inline constexpr std::array<std::uint32_t, 9> hostSectionIds{2, 3, 4, 8, 5, 6, 9, 10, 11};

bool isHostSection(std::uint32_t id);

// One section found by the walk: where its id stands, where its data begins
// and how long the data is (the length field's low 32 bits).
struct SectionSpan {
    std::size_t offset = 0;
    std::uint32_t id = 0;
    std::size_t dataOffset = 0;
    std::uint32_t length = 0;
};

// How a walk over section bytes ended.
enum class WalkEnd {
    zeroId,    // a zero section id
    exhausted, // fewer than 4 bytes left
    cutShort,  // a length field or the data ran past the end
};

// Visits sections from offset 0 until a zero id, until fewer than 4 bytes
// remain or until a section's length field (at the next multiple of 8 after
// its id) or its data would run past the end. `visit` gets every whole
// section; the result says why the walk stopped and `end` where.
template <class Visit>
WalkEnd walkSections(const std::uint8_t* data, std::size_t size, Visit&& visit, std::size_t* end = nullptr) {
    std::size_t at = 0;
    auto stop = [&](WalkEnd how) {
        if (end)
            *end = at;
        return how;
    };
    while (size - at >= 4) {
        const std::uint32_t id = std::uint32_t{data[at]} | std::uint32_t{data[at + 1]} << 8 |
                                 std::uint32_t{data[at + 2]} << 16 | std::uint32_t{data[at + 3]} << 24;
        if (id == 0)
            return stop(WalkEnd::zeroId);
        const std::size_t field = (at + 4 + 7) / 8 * 8;
        if (field > size || size - field < 8)
            return stop(WalkEnd::cutShort);
        const std::uint32_t length = std::uint32_t{data[field]} | std::uint32_t{data[field + 1]} << 8 |
                                     std::uint32_t{data[field + 2]} << 16 | std::uint32_t{data[field + 3]} << 24;
        if (size - field - 8 < length)
            return stop(WalkEnd::cutShort);
        visit(SectionSpan{at, id, field + 8, length});
        at = field + 8 + length;
    }
    return stop(WalkEnd::exhausted);
}

// The host's sections of an enciphered character file, deciphered: only
// whole 8-byte blocks of the input are read; each host section is copied
// with its id, padding and length field, the others are left out, and the
// result ends with a zero id (eight zero bytes when the file itself ended
// with one). Fewer than 8 bytes give four zero bytes. Never throws for bad
// input: what cannot be walked ends the copy.
std::vector<std::uint8_t> decipherPlayerFile(const std::uint8_t* data, std::size_t size, const StockKeys& keys = {});

} // namespace qor::player
