#pragma once

// The progress of a quest or solo game: the next object extent, the map, the
// quest variables and the magic walls.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qor::player {

// Section 10.
struct GameData {
    struct QuestVariable {
        std::string name;
        std::uint32_t kind = 0;
        std::uint32_t value = 0;

        bool operator==(const QuestVariable&) const = default;
    };
    struct MagicWall {
        std::uint32_t value = 0;
        std::array<std::uint8_t, 9> bytes{};

        bool operator==(const MagicWall&) const = default;
    };

    std::uint16_t version = 5;
    std::uint32_t nextExtent = 0; // versions above 4
    // Twice the stored count: the name in the first half, all kept as read.
    std::vector<std::uint8_t> mapNameBytes;
    std::uint16_t questVariablesVersion = 1; // versions above 1
    std::vector<QuestVariable> questVariables;
    std::uint16_t magicWallsVersion = 1; // versions above 2
    std::vector<MagicWall> magicWalls;
    std::uint8_t lastByte = 0; // versions above 3

    // The first half of mapNameBytes, cut before its first zero byte.
    std::string mapName() const;

    bool operator==(const GameData&) const = default;
};

GameData readGameData(const std::uint8_t* data, std::size_t size);
// FormatError "GameData: map name bytes must be twice the stored length"
// for an odd number of map name bytes, and the ".plr: " texts.
std::vector<std::uint8_t> writeGameDataSection(const GameData& gameData);

} // namespace qor::player
