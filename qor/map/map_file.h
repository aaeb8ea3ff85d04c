#pragma once

#include "qor/core/format_error.h"
#include "qor/crypto/key_table.h"

#include <cstdint>
#include <filesystem>
#include <span>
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
        // Where `data` began in the bytes the container was read from; only
        // errors use it.
        std::uint64_t offset = 0;
    };

    std::uint32_t magic = currentMagic;
    std::uint32_t crc = 0;
    std::uint32_t minWallX = 0;
    std::uint32_t minWallY = 0;
    std::vector<Section> sections;
    // The path it was loaded from, which errors name; empty when it was not.
    std::string source;

    MapFile() = default;
    // Parses plain (deciphered) container bytes; throws FormatError.
    MapFile(const std::uint8_t* data, std::uint64_t size);

    // Reads, deciphers (with `keys`, by default the installed key table) and
    // parses a map file. A file over kMaxGameFileBytes is refused before it
    // is read (the reader's EFBIG error, naming the file and the limit).
    static MapFile load(const std::filesystem::path& path, const StockKeys& keys = {});

    // The first section of that name, or null.
    const Section* section(std::string_view name) const;
    Section* section(std::string_view name);
    // The first section of that name; throws FormatError
    // "map has no <name> section" when there is none.
    const Section& requiredSection(std::string_view name) const;

    // Names the file in an error raised while reading this map.
    void addContext(FormatError& error) const;
    // Names the section and the file in an error raised while reading that
    // section's bytes, and counts its offset from the start of the file.
    void addContext(FormatError& error, const Section& section) const;
    // `read` (bytes -> value) over the first section of that name, its errors
    // given the section and the file as context.
    template <class Read>
    auto readSection(std::string_view name, Read&& read) const {
        const Section& s = requiredSection(name);
        try {
            return read(std::span<const std::uint8_t>(s.data));
        } catch (FormatError& e) {
            addContext(e, s);
            throw;
        }
    }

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
