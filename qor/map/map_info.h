#pragma once

#include "qor/core/core_fwd.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::map {

// The "MapInfo" section: what the game's map lists show. The text fields are
// stored whole: NUL-terminated when shorter than the field, with whatever
// bytes follow the NUL kept as stored.
struct MapInfo {
    std::uint16_t version = 2; // 0 to 3
    std::array<char, 64> title{};
    std::array<char, 512> description{};
    std::array<char, 16> versionText{};
    std::array<char, 64> author{};
    std::array<char, 64> email{};
    std::array<char, 128> author2{};
    std::array<char, 128> email2{};
    std::array<char, 256> unusedText{}; // read by the game, never used
    std::array<char, 128> rights{};
    std::array<char, 32> date{};
    std::uint32_t gameTypes = 0; // bits of gameTypeBits
    std::uint8_t minPlayers = 2; // stored only by version 2
    std::uint8_t maxPlayers = 16;
    // Stored only by version 3. The game reads them into 32-byte buffers, so
    // they should stay within 31 bytes; the section takes up to 255.
    std::string questTitle;
    std::string questPicture; // one of the thing database's named images

    bool operator==(const MapInfo&) const = default;
};

inline constexpr std::uint16_t maxMapInfoVersion = 3;

struct GameTypeBit {
    std::uint32_t bit;
    std::string_view label;
    std::string_view meaning;
};

// The game types a map can offer; the map lists filter by them.
inline constexpr std::array<GameTypeBit, 8> gameTypeBits = {{
    {0x1, "Solo / co-op", "A solo (or co-operative) game's map."},
    {0x2, "Quest", "Quest mode."},
    {0x4, "Arena", "Arena (deathmatch)."},
    {0x8, "Capture the Flag", "Capture the Flag."},
    {0x10, "King of the Realm", "King of the Realm."},
    {0x20, "Elimination", "Elimination."},
    {0x40, "Flag Ball", "Flag Ball."},
    {0x80000000u, "Chat", "Social / chat."},
}};

// Versions above 3 fail ("unsupported version N"); the fields a version does
// not store keep the record's defaults.
MapInfo readMapInfo(std::span<const std::uint8_t> bytes);
// Which trailing fields are written follows `version` alone.
void putMapInfo(ByteWriter& w, const MapInfo& info);
inline void putMapInfo(const MapInfo& info, ByteWriter& w) {
    putMapInfo(w, info);
}
std::vector<std::uint8_t> writeMapInfo(const MapInfo& info);

} // namespace qor::map
