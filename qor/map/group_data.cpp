#include "qor/map/group_data.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/map/map_file.h"

#include <string>

namespace qor::map {

namespace {
constexpr std::uint16_t groupDataVersion = 3;
constexpr std::uint8_t lastGroupKind = groupOfGroups;
constexpr std::uint64_t smallestStoredGroup = 1;
} // namespace

GroupData readGroupData(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes, "GroupData");
    GroupData d;
    d.version = r.u16();
    if (d.version != groupDataVersion)
        r.fail("unsupported version " + std::to_string(d.version));
    std::uint64_t count = r.checkCount(r.u32(), smallestStoredGroup);
    d.groups.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        Group g;
        g.name = r.string(r.u8());
        g.nameHasNul = !g.name.empty() && g.name.back() == '\0';
        if (g.nameHasNul)
            g.name.pop_back();
        g.kind = r.u8();
        if (g.kind > lastGroupKind)
            r.fail("unknown group kind " + std::to_string(g.kind));
        g.id = r.u32();
        auto members = static_cast<std::int32_t>(r.u32());
        if (members < 0)
            r.fail("negative group size");
        if (g.kind == groupOfWalls) {
            for (std::int32_t k = 0; k < members; ++k) {
                GroupWall wall;
                wall.x = static_cast<std::int32_t>(r.u32());
                wall.y = static_cast<std::int32_t>(r.u32());
                g.wallMembers.push_back(wall);
            }
        } else {
            for (std::int32_t k = 0; k < members; ++k)
                g.members.push_back(r.u32());
        }
        d.groups.push_back(std::move(g));
    }
    r.expectEnd();
    return d;
}

void putGroupData(ByteWriter& w, const GroupData& d) {
    w.putU16(d.version);
    w.putU32(checkCount32(d.groups.size(), "GroupData"));
    for (const Group& g : d.groups) {
        std::string stored = g.name;
        if (g.nameHasNul)
            stored.push_back('\0');
        w.putString8(stored);
        w.putU8(g.kind);
        w.putU32(g.id);
        if (g.kind == groupOfWalls) {
            w.putU32(static_cast<std::uint32_t>(checkCountInt(g.wallMembers.size(), "GroupData")));
            for (const GroupWall& wall : g.wallMembers) {
                w.putU32(static_cast<std::uint32_t>(wall.x));
                w.putU32(static_cast<std::uint32_t>(wall.y));
            }
        } else {
            w.putU32(static_cast<std::uint32_t>(checkCountInt(g.members.size(), "GroupData")));
            for (std::uint32_t m : g.members)
                w.putU32(m);
        }
    }
}

std::vector<std::uint8_t> writeGroupData(const GroupData& d) {
    ByteWriter w;
    putGroupData(w, d);
    return std::move(w.bytes);
}

GroupData MapFile::groupData() const {
    return readSection("GroupData", readGroupData);
}

} // namespace qor::map
