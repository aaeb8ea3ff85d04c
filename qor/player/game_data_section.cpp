#include "qor/player/game_data_section.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"
#include "qor/player/section_codec.h"

#include <algorithm>

namespace qor::player {

std::string GameData::mapName() const {
    auto half = mapNameBytes.begin() + static_cast<std::ptrdiff_t>(mapNameBytes.size() / 2);
    auto end = std::find(mapNameBytes.begin(), half, std::uint8_t{0});
    return std::string(mapNameBytes.begin(), end);
}

GameData readGameData(const std::uint8_t* data, std::size_t size) {
    ByteReader r(data, size, "GameData");
    GameData g;
    g.version = r.u16();
    if (g.version > 4)
        g.nextExtent = r.u32();
    const std::uint16_t count = r.u16();
    auto name = r.take(std::uint64_t{count} * 2);
    g.mapNameBytes.assign(name.begin(), name.end());
    if (g.version > 1) {
        g.questVariablesVersion = r.u16();
        const std::uint32_t variables = r.u32();
        r.checkCount(variables, 9);
        g.questVariables.reserve(variables);
        for (std::uint32_t i = 0; i < variables; ++i) {
            GameData::QuestVariable& v = g.questVariables.emplace_back();
            v.name = readText(r);
            v.kind = r.u32();
            v.value = r.u32();
        }
    }
    if (g.version > 2) {
        g.magicWallsVersion = r.u16();
        const std::uint8_t walls = r.u8();
        for (std::uint8_t i = 0; i < walls; ++i) {
            GameData::MagicWall& wall = g.magicWalls.emplace_back();
            wall.value = r.u32();
            auto bytes = r.take(wall.bytes.size());
            std::copy(bytes.begin(), bytes.end(), wall.bytes.begin());
        }
    }
    if (g.version > 3)
        g.lastByte = r.u8();
    r.expectEnd();
    return g;
}

std::vector<std::uint8_t> writeGameDataSection(const GameData& g) {
    if (g.mapNameBytes.size() % 2 != 0)
        throw FormatError("GameData: map name bytes must be twice the stored length");
    ByteWriter w;
    w.putU16(g.version);
    if (g.version > 4)
        w.putU32(g.nextExtent);
    w.putU16(checkCount16(g.mapNameBytes.size() / 2, "map name characters"));
    w.putBytes(g.mapNameBytes.data(), g.mapNameBytes.size());
    if (g.version > 1) {
        w.putU16(g.questVariablesVersion);
        w.putU32(checkCount32(g.questVariables.size(), "quest variables"));
        for (const GameData::QuestVariable& v : g.questVariables) {
            putText(w, v.name);
            w.putU32(v.kind);
            w.putU32(v.value);
        }
    }
    if (g.version > 2) {
        w.putU16(g.magicWallsVersion);
        w.putU8(checkCount8(g.magicWalls.size(), "magic walls"));
        for (const GameData::MagicWall& wall : g.magicWalls) {
            w.putU32(wall.value);
            w.putBytes(wall.bytes.data(), wall.bytes.size());
        }
    }
    if (g.version > 3)
        w.putU8(g.lastByte);
    return std::move(w.bytes);
}

} // namespace qor::player
