#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qor::map {

// Decoded forms of the sections that the typed accessors below return. Each is
// defined in its own header next to its reader, and that file also defines the
// accessor, so a section kind plugs into the container by name without the
// container knowing its layout.
struct MapInfo;
struct MapIntro;
struct AmbientData;
struct DebugData;
struct WayPoints;
struct GroupData;
struct Polygons;
struct WallMap;
struct FloorMap;
struct SecretWalls;
struct DestructableWalls;
struct WindowWalls;
struct ObjectToc;
struct ObjectData;

// A ".map" file in memory: its header words and its named sections in file
// order, each section's bytes exactly as stored. The container gives no
// meaning to any name: unknown sections and repeated names are kept.
class MapFile {
public:
    static constexpr std::uint32_t currentMagic = 0xFADEFACEu;
    // The older form, which has no CRC word and no header padding.
    static constexpr std::uint32_t olderMagic = 0xFADEBEEFu;

    struct Section {
        std::string name;
        std::vector<std::uint8_t> data;
    };

    std::uint32_t magic = currentMagic;
    std::uint32_t crc = 0;
    std::uint32_t minWallX = 0;
    std::uint32_t minWallY = 0;
    std::vector<Section> sections;

    MapFile() = default;
    // Parses plain (deciphered) container bytes; throws FormatError.
    MapFile(const std::uint8_t* data, std::uint64_t size);

    // Reads, deciphers and parses a map file.
    static MapFile load(const std::filesystem::path& path);

    // The first section of that name, or null.
    const Section* section(std::string_view name) const;
    Section* section(std::string_view name);
    // The first section of that name; throws FormatError
    // "map has no <name> section" when there is none.
    const Section& requiredSection(std::string_view name) const;

    // The container as plain bytes (not enciphered), with `crc` as stored.
    std::vector<std::uint8_t> bytes() const;

    // Typed accessors: the section decoded by its reader; a missing section
    // throws as requiredSection does. Each is defined beside its reader.
    MapInfo mapInfo() const;
    MapIntro mapIntro() const;
    AmbientData ambientData() const;
    DebugData debugData() const;
    WayPoints wayPoints() const;
    GroupData groupData() const;
    Polygons polygons() const;
    WallMap wallMap() const;
    FloorMap floorMap() const;
    SecretWalls secretWalls() const;
    DestructableWalls destructableWalls() const;
    WindowWalls windowWalls() const;
    ObjectToc objectToc() const;
    ObjectData objectData() const;
};

} // namespace qor::map
