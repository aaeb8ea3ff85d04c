#include "qor/map/wall_lists.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/map/map_file.h"

#include <string_view>

namespace qor::map {

namespace {

std::vector<WallCell> readCells(ByteReader& r) {
    std::uint16_t count = r.u16();
    std::vector<WallCell> cells;
    for (unsigned i = 0; i < count; ++i) {
        WallCell c;
        c.x = r.u32();
        c.y = r.u32();
        cells.push_back(c);
    }
    return cells;
}

// A section that is a version and a list of wall cells.
template <class Section>
Section readCellSection(std::span<const std::uint8_t> bytes, std::string_view label) {
    ByteReader r(bytes, label);
    Section section;
    section.version = r.u16();
    section.walls = readCells(r);
    r.expectEnd();
    return section;
}

// The count check comes first, so nothing is written for a list too long.
void putCells(ByteWriter& w, std::uint16_t version, const std::vector<WallCell>& cells, std::string_view label) {
    std::uint16_t count = checkCount16(cells.size(), label);
    w.putU16(version);
    w.putU16(count);
    for (const WallCell& c : cells) {
        const std::uint32_t xy[2] = {c.x, c.y};
        w.putU32s(xy, 2);
    }
}

} // namespace

SecretWalls readSecretWalls(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes, "SecretWalls");
    SecretWalls s;
    s.version = r.u16();
    std::uint16_t count = r.u16();
    for (unsigned i = 0; i < count; ++i) {
        SecretWall wall;
        wall.x = r.u32();
        wall.y = r.u32();
        wall.wait = r.u32();
        wall.flags = r.u8();
        wall.state = r.u8();
        wall.openAmount = r.u8();
        wall.timer = r.u32();
        wall.seenBy = r.u32();
        s.walls.push_back(wall);
    }
    r.expectEnd();
    return s;
}

void putSecretWalls(ByteWriter& w, const SecretWalls& s) {
    std::uint16_t count = checkCount16(s.walls.size(), "SecretWalls");
    w.putU16(s.version);
    w.putU16(count);
    for (const SecretWall& wall : s.walls) {
        const std::uint32_t xy[2] = {wall.x, wall.y};
        w.putU32s(xy, 2);
        w.putU32(wall.wait);
        w.putU8(wall.flags);
        w.putU8(wall.state);
        w.putU8(wall.openAmount);
        w.putU32(wall.timer);
        w.putU32(wall.seenBy);
    }
}

std::vector<std::uint8_t> writeSecretWalls(const SecretWalls& s) {
    ByteWriter w;
    putSecretWalls(w, s);
    return std::move(w.bytes);
}

DestructableWalls readDestructableWalls(std::span<const std::uint8_t> bytes) {
    return readCellSection<DestructableWalls>(bytes, "DestructableWalls");
}

void putDestructableWalls(ByteWriter& w, const DestructableWalls& d) {
    putCells(w, d.version, d.walls, "DestructableWalls");
}

std::vector<std::uint8_t> writeDestructableWalls(const DestructableWalls& d) {
    ByteWriter w;
    putDestructableWalls(w, d);
    return std::move(w.bytes);
}

WindowWalls readWindowWalls(std::span<const std::uint8_t> bytes) {
    return readCellSection<WindowWalls>(bytes, "WindowWalls");
}

void putWindowWalls(ByteWriter& w, const WindowWalls& v) {
    putCells(w, v.version, v.walls, "WindowWalls");
}

std::vector<std::uint8_t> writeWindowWalls(const WindowWalls& v) {
    ByteWriter w;
    putWindowWalls(w, v);
    return std::move(w.bytes);
}

SecretWalls MapFile::secretWalls() const {
    return readSection("SecretWalls", readSecretWalls);
}

DestructableWalls MapFile::destructableWalls() const {
    return readSection("DestructableWalls", readDestructableWalls);
}

WindowWalls MapFile::windowWalls() const {
    return readSection("WindowWalls", readWindowWalls);
}

} // namespace qor::map
