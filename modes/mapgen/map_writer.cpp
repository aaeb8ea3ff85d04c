#include "modes/mapgen/map_writer.h"

#include "qor/core/format_error.h"
#include "qor/map/xfer_registry.h"
#include "qor/things/thing_db.h"

#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

namespace qor::mapgen {

namespace {

// Bytes a list entry costs beside what it holds.
constexpr std::uint64_t kEntryBytes = 32;

FormatError mapgenError(std::string text) {
    return FormatError(std::move(text));
}

} // namespace

void checkWorldPoint(std::string_view label, float x, float y) {
    if (x >= 0 && x <= kMapWorldMax && y >= 0 && y <= kMapWorldMax)
        return;
    throw mapgenError(fmt::format("mapgen: {} at {:f}, {:f} is off the map (0 to 5888)", label, x, y));
}

void checkCell(std::string_view label, Cell cell) {
    if (static_cast<std::uint32_t>(cell.x) < 256 && static_cast<std::uint32_t>(cell.y) < 256)
        return;
    throw mapgenError(fmt::format("mapgen: {} at cell {}, {} is off the map (0 to 255)", label, cell.x, cell.y));
}

void requireKindSpec(std::string_view type, std::string_view xfer) {
    if (xfer == "TransporterXfer")
        throw mapgenError(
            fmt::format("mapgen: {} needs its spec's transporter (its partner: {{ target = id }}, 0 for none)", type));
    if (xfer == "InvisibleLightXfer")
        throw mapgenError(fmt::format("mapgen: {} needs its spec's light ({{ intensity, color, ... }})", type));
}

MapWriter::MapWriter(const things::ThingDb& things) : things_(things) {
    walls_.version = 7;
    floors_.version = 4;
    toc_.version = 1;
    records_.version = 1;
    groups_.version = 3;
    secrets_.version = 2;
    waypoints_.version = 4;
}

const things::ThingType& MapWriter::requireType(const std::string& name) const {
    const things::ThingType* type = things_.find(name);
    if (!type)
        throw mapgenError("mapgen: no thing named " + name);
    return *type;
}

bool MapWriter::hasType(const std::string& name) const {
    return things_.find(name) != nullptr;
}

bool MapWriter::isPlain(const std::string& name) const {
    const things::ThingType* type = things_.find(name);
    if (!type)
        return false;
    const auto xfer = type->field("XFER");
    return !xfer || *xfer == "DefaultXfer";
}

map::XferTypeBits MapWriter::typeBits(const std::string& name) const {
    const things::ThingType& type = requireType(name);
    return {type.classBits(), type.subclassBits()};
}

void MapWriter::addRecord(const std::string& name, const map::ObjectXfer& record) {
    const things::ThingType& type = requireType(name);
    std::vector<std::uint8_t> bytes = record.bytes();
    // What the map's encoder will read back, read now: a record its kind
    // can't read is refused here, where the generator can say which.
    const map::XferTypeInfo info = things::xferName(type);
    try {
        (void)map::readXfer(info.kind, record.version, record.data.data(), record.data.size(), info.bits(),
                            record.headerSize());
    } catch (const std::exception& e) {
        throw mapgenError(fmt::format("mapgen: {}: its record doesn't read as {} ({})", name, info.kind, e.what()));
    }
    std::uint16_t index = 0;
    if (const auto found = typeIndex_.find(name); found != typeIndex_.end()) {
        index = found->second;
    } else {
        if (toc_.entries.size() >= 65535)
            throw mapgenError("mapgen: a map holds at most 65535 object types");
        index = static_cast<std::uint16_t>(toc_.entries.size() + 1);
        toc_.entries.push_back({index, name});
        typeIndex_.emplace(name, index);
        grown_ += 2 * (kEntryBytes + name.size());
    }
    map::ObjectRecord entry;
    entry.typeId = index;
    entry.size = static_cast<std::uint32_t>(bytes.size());
    grown_ += kEntryBytes + bytes.size();
    entry.data = std::move(bytes);
    records_.records.push_back(std::move(entry));
}

std::uint32_t MapWriter::waypoint(const std::string& name, float x, float y) {
    checkWorldPoint("waypoint " + name, x, y);
    map::Waypoint w;
    w.id = static_cast<std::uint32_t>(waypoints_.waypoints.size() + 1);
    w.x = x;
    w.y = y;
    w.name = name;
    w.flags = map::waypoint_flags::enabled;
    waypoints_.waypoints.push_back(std::move(w));
    grown_ += kEntryBytes * 2 + name.size();
    return waypoints_.waypoints.back().id;
}

void MapWriter::link(std::uint32_t a, std::uint32_t b) {
    const std::size_t count = waypoints_.waypoints.size();
    for (const std::uint32_t n : {a, b})
        if (n < 1 || n > count)
            throw std::out_of_range(fmt::format("mapgen: no waypoint {}", n));
    waypoints_.waypoints[a - 1].links.push_back({b, 2});
    waypoints_.waypoints[b - 1].links.push_back({a, 2});
    grown_ += 16;
}

// Groups are numbered from 1: the host's script builtins take a group number
// of 0 for "no group", so a group numbered 0 could never be reached.
std::uint32_t MapWriter::nextGroupId() const {
    return static_cast<std::uint32_t>(groups_.groups.size() + 1);
}

void MapWriter::objectGroup(const std::string& name, const std::vector<std::uint32_t>& extents) {
    map::Group g;
    g.name = name;
    g.nameHasNul = true;
    g.kind = map::groupOfObjects;
    g.id = nextGroupId();
    g.members = extents;
    groups_.groups.push_back(std::move(g));
    grown_ += kEntryBytes * 3 + name.size() + 4 * extents.size();
}

void MapWriter::wallGroup(const std::string& name, const std::vector<Cell>& cells) {
    map::Group g;
    g.name = name;
    g.nameHasNul = true;
    g.kind = map::groupOfWalls;
    g.id = nextGroupId();
    g.wallMembers.reserve(cells.size());
    for (const Cell c : cells) {
        checkCell("a wall group's wall", c);
        g.wallMembers.push_back({c.x, c.y});
    }
    groups_.groups.push_back(std::move(g));
    grown_ += kEntryBytes * 3 + name.size() + 8 * cells.size();
}

void MapWriter::secretWall(Cell cell, bool open) {
    checkCell("a secret wall", cell);
    map::SecretWall w;
    w.x = static_cast<std::uint32_t>(cell.x);
    w.y = static_cast<std::uint32_t>(cell.y);
    w.wait = 3;
    w.flags = open ? 8 : 0;
    w.state = open ? 3 : 1;
    w.openAmount = open ? 23 : 0;
    w.timer = 0;
    w.seenBy = open ? 0xFFFFFFFFu : 0;
    secrets_.walls.push_back(w);
    grown_ += sizeof(map::SecretWall);
}

} // namespace qor::mapgen
