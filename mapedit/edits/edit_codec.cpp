#include "mapedit/edits/edit_codec.h"

#include "mapedit/document/thing_types.h"
#include "mapedit/edits/overload.h"
#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"
#include "qor/map/object_xfer.h"
#include "qor/map/xfer_registry.h"

#include <algorithm>
#include <cstring>

namespace qor::mapedit {

namespace {

constexpr std::uint32_t magic = 0x504F5851u; // "QXOP"
// A wall change's flag: the cell's further list entries follow.
constexpr std::uint8_t wallMoreEntries = 8;
constexpr std::size_t secretWallBytes = 23;

class Writer {
public:
    explicit Writer(const things::ThingDb& things) : things_(things) {}

    ByteWriter w;

    void u8(std::uint8_t v) { w.putU8(v); }
    void u16(std::uint16_t v) { w.putU16(v); }
    void u32(std::uint32_t v) { w.putU32(v); }
    void i32(std::int32_t v) { w.putU32(static_cast<std::uint32_t>(v)); }
    void u64(std::uint64_t v) {
        w.putU32(static_cast<std::uint32_t>(v));
        w.putU32(static_cast<std::uint32_t>(v >> 32));
    }
    void f32(float v) { w.putF32(v); }
    void flag(bool v) { w.putU8(v ? 1 : 0); }
    void count(std::size_t n) { w.putU32(static_cast<std::uint32_t>(n)); }
    void shortString(std::string_view s) {
        if (s.size() > 0xFFFF)
            throw FormatError("map editor op: string too long");
        w.putU16(static_cast<std::uint16_t>(s.size()));
        w.putBytes(s.data(), s.size());
    }
    void block(const std::vector<std::uint8_t>& bytes) {
        count(bytes.size());
        w.putBytes(bytes.data(), bytes.size());
    }
    void block(std::string_view bytes) {
        count(bytes.size());
        w.putBytes(bytes.data(), bytes.size());
    }
    void ids(const std::vector<std::uint32_t>& list) {
        count(list.size());
        for (std::uint32_t id : list)
            u32(id);
    }

    void wallChange(const WallChange& c) {
        u8(c.cell.x);
        u8(c.cell.y);
        i32(c.secretIndex);
        i32(c.destructableIndex);
        i32(c.windowIndex);
        flag(c.state.has_value());
        if (!c.state)
            return;
        const map::Wall& wall = c.state->wall;
        for (std::uint8_t b : {wall.x, wall.y, wall.facing, wall.material, wall.variant, wall.minimapGroup, wall.extra})
            u8(b);
        const bool more = !c.moreSecrets.empty() || !c.moreDestructable.empty() || !c.moreWindows.empty();
        u8(static_cast<std::uint8_t>((c.state->hasSecret ? 1 : 0) | (c.state->destructable ? 2 : 0) |
                                     (c.state->window ? 4 : 0) | (more ? wallMoreEntries : 0)));
        if (c.state->hasSecret)
            secretWall(c.state->secret);
        if (!more)
            return;
        count(c.moreSecrets.size());
        for (const WallChange::PlacedSecret& p : c.moreSecrets) {
            i32(p.index);
            secretWall(p.secret);
        }
        count(c.moreDestructable.size());
        for (std::int32_t at : c.moreDestructable)
            i32(at);
        count(c.moreWindows.size());
        for (std::int32_t at : c.moreWindows)
            i32(at);
    }

    void secretWall(const map::SecretWall& s) {
        u32(s.x);
        u32(s.y);
        u32(s.wait);
        u8(s.flags);
        u8(s.state);
        u8(s.openAmount);
        u32(s.timer);
        u32(s.seenBy);
    }

    void tileChange(const TileChange& c) {
        w.putU16(static_cast<std::uint16_t>(c.x));
        w.putU16(static_cast<std::uint16_t>(c.y));
        flag(c.tile.has_value());
        if (!c.tile)
            return;
        u8(c.tile->tile);
        u16(c.tile->variation);
        u8(c.tile->extra1);
        u8(c.tile->extra2);
        count(c.tile->edges.size());
        for (const map::TileEdge& e : c.tile->edges) {
            u8(e.tile);
            u16(e.variation);
            u8(e.edge);
            u8(e.direction);
        }
    }

    void objectEntry(const ObjectEntry& e) {
        u32(e.id);
        const DocObject& o = e.object;
        shortString(o.typeName);
        const map::XferTypeInfo type = requireType(things_, o.typeName);
        map::ObjectXfer rec;
        rec.version = o.recordVersion;
        rec.header = o.header;
        rec.data = map::writeXfer(o.xfer, o.recordVersion, type.bits(), rec.headerSize());
        block(rec.bytes());
        u32(o.carrier);
        u64(o.order);
        block(o.pad);
        u32(o.sizeHigh);
        u16(o.tocId);
    }

    void waypointChange(const WaypointChange& c) {
        u32(c.id);
        i32(c.index);
        u8(static_cast<std::uint8_t>((c.waypoint ? 1 : 0) | (c.created ? 2 : 0)));
        if (!c.waypoint)
            return;
        const map::Waypoint& p = *c.waypoint;
        u32(p.id);
        f32(p.x);
        f32(p.y);
        shortString(p.name);
        u32(p.flags);
        count(p.links.size());
        for (const map::WaypointLink& l : p.links) {
            u32(l.target);
            u8(l.classes);
        }
    }

    // A version 3 body whose polygons need their flags goes out as version 4.
    void polygonsBody(const map::Polygons& p) {
        if (p.version <= 3 &&
            std::any_of(p.polygons.begin(), p.polygons.end(), [](const auto& q) { return q.flags != 0; })) {
            map::Polygons copy = p;
            copy.version = 4;
            block(map::writePolygons(copy));
        } else {
            block(map::writePolygons(p));
        }
    }

    void op(const Op& op) {
        u8(static_cast<std::uint8_t>(op.index()));
        std::visit(Overload{
                       [&](const WallsOp& o) {
                           count(o.changes.size());
                           for (const auto& c : o.changes)
                               wallChange(c);
                       },
                       [&](const TilesOp& o) {
                           count(o.changes.size());
                           for (const auto& c : o.changes)
                               tileChange(c);
                       },
                       [&](const AddObjectsOp& o) { objectEntries(o.objects); },
                       [&](const RemoveObjectsOp& o) { ids(o.ids); },
                       [&](const ReplaceObjectsOp& o) { objectEntries(o.objects); },
                       [&](const MoveObjectsOp& o) {
                           count(o.moves.size());
                           for (const auto& m : o.moves) {
                               u32(m.id);
                               f32(m.x);
                               f32(m.y);
                           }
                       },
                       [&](const WaypointsOp& o) {
                           count(o.changes.size());
                           for (const auto& c : o.changes)
                               waypointChange(c);
                       },
                       [&](const MapInfoOp& o) { block(map::writeMapInfo(o.info)); },
                       [&](const AmbientOp& o) { block(map::writeAmbientData(o.ambient)); },
                       [&](const MapIntroOp& o) { block(map::writeMapIntro(o.intro)); },
                       [&](const DebugDataOp& o) { block(map::writeDebugData(o.debugData)); },
                       [&](const PolygonsOp& o) {
                           polygonsBody(map::Polygons{o.version, o.points, o.polygons});
                           ids(o.ids);
                           flag(o.base.has_value());
                           if (o.base) {
                               polygonsBody(*o.base);
                               ids(o.baseIds);
                           }
                       },
                       [&](const GroupsOp& o) {
                           block(map::writeGroupData(map::GroupData{o.version, o.groups}));
                           ids(o.ids);
                           flag(o.base.has_value());
                           if (o.base) {
                               block(map::writeGroupData(*o.base));
                               ids(o.baseIds);
                           }
                       },
                       [&](const ScriptObjectOp& o) { block(map::writeScriptObject(o.script)); },
                       [&](const SectionsOp& o) {
                           count(o.names.size());
                           for (const auto& n : o.names)
                               shortString(n);
                       },
                       [&](const ScriptSourceOp& o) {
                           flag(o.source.has_value());
                           if (o.source)
                               block(*o.source);
                       },
                   },
                   op);
    }

private:
    void objectEntries(const std::vector<ObjectEntry>& list) {
        count(list.size());
        for (const auto& e : list)
            objectEntry(e);
    }

    const things::ThingDb& things_;
};

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size, const things::ThingDb& things)
        : r(data, size, "map editor op"), things_(things) {}

    ByteReader r;
    std::uint8_t format = editFormat;

    std::int32_t i32() { return static_cast<std::int32_t>(r.u32()); }
    std::uint64_t u64() {
        const std::uint64_t low = r.u32();
        return low | (std::uint64_t{r.u32()} << 32);
    }
    bool flag() { return r.u8() != 0; }
    std::string shortString() { return r.string(r.u16()); }
    std::span<const std::uint8_t> block() { return r.take(r.u32()); }
    std::vector<std::uint32_t> ids() {
        std::vector<std::uint32_t> out(readCount(r));
        for (std::uint32_t& id : out)
            id = r.u32();
        return out;
    }
    // `least`: the fewest bytes one element takes, which bounds the room
    // made before the elements are read.
    template <class Element, class Read>
    std::vector<Element> list(std::size_t least, Read read) {
        const std::uint32_t n = readCount(r);
        std::vector<Element> out;
        out.reserve(std::min<std::uint64_t>(n, r.remaining() / least));
        for (std::uint32_t i = 0; i < n; ++i)
            out.push_back(read());
        return out;
    }

    WallChange wallChange() {
        WallChange c;
        c.cell.x = r.u8();
        c.cell.y = r.u8();
        c.secretIndex = i32();
        c.destructableIndex = i32();
        c.windowIndex = i32();
        if (!flag())
            return c;
        WallState& s = c.state.emplace();
        const auto bytes = r.take(7);
        s.wall = {bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6]};
        const std::uint8_t flags = r.u8();
        s.hasSecret = flags & 1;
        s.destructable = flags & 2;
        s.window = flags & 4;
        if (s.hasSecret)
            s.secret = secretWall();
        if (format < 4 || (flags & wallMoreEntries) == 0)
            return c;
        c.moreSecrets = list<WallChange::PlacedSecret>(4 + secretWallBytes, [&] {
            WallChange::PlacedSecret p;
            p.index = i32();
            p.secret = secretWall();
            return p;
        });
        c.moreDestructable = list<std::int32_t>(4, [&] { return i32(); });
        c.moreWindows = list<std::int32_t>(4, [&] { return i32(); });
        return c;
    }

    map::SecretWall secretWall() {
        map::SecretWall s;
        s.x = r.u32();
        s.y = r.u32();
        s.wait = r.u32();
        s.flags = r.u8();
        s.state = r.u8();
        s.openAmount = r.u8();
        s.timer = r.u32();
        s.seenBy = r.u32();
        return s;
    }

    TileChange tileChange() {
        TileChange c;
        c.x = static_cast<std::int16_t>(r.u16());
        c.y = static_cast<std::int16_t>(r.u16());
        if (!flag())
            return c;
        map::FloorTile& t = c.tile.emplace();
        t.tile = r.u8();
        t.variation = r.u16();
        t.extra1 = r.u8();
        t.extra2 = r.u8();
        t.edges = list<map::TileEdge>(5, [&] {
            map::TileEdge e;
            e.tile = r.u8();
            e.variation = r.u16();
            e.edge = r.u8();
            e.direction = r.u8();
            return e;
        });
        return c;
    }

    ObjectEntry objectEntry() {
        ObjectEntry e;
        e.id = r.u32();
        DocObject& o = e.object;
        o.typeName = shortString();
        map::ObjectXfer rec(block());
        const map::XferTypeInfo type = requireType(things_, o.typeName);
        o.xfer = map::readXfer(type.kind, rec.version, rec.data.data(), rec.data.size(), type.bits(), rec.headerSize());
        o.recordVersion = rec.version;
        o.header = std::move(rec.header);
        o.carrier = r.u32();
        o.order = u64();
        const auto pad = block();
        o.pad.assign(pad.begin(), pad.end());
        o.sizeHigh = r.u32();
        o.tocId = r.u16();
        return e;
    }

    WaypointChange waypointChange() {
        WaypointChange c;
        c.id = r.u32();
        c.index = i32();
        const std::uint8_t flags = r.u8();
        const bool follows = format >= 3 ? (flags & 1) != 0 : flags != 0;
        c.created = format >= 3 && (flags & 2) != 0;
        if (!follows)
            return c;
        map::Waypoint& p = c.waypoint.emplace();
        p.id = r.u32();
        p.x = r.f32();
        p.y = r.f32();
        p.name = shortString();
        p.flags = r.u32();
        p.links = list<map::WaypointLink>(5, [&] {
            map::WaypointLink l;
            l.target = r.u32();
            l.classes = r.u8();
            return l;
        });
        return c;
    }

    Op op() {
        const std::uint8_t kind = r.u8();
        switch (kind) {
            case 0:
                return WallsOp{list<WallChange>(15, [&] { return wallChange(); })};
            case 1:
                return TilesOp{list<TileChange>(5, [&] { return tileChange(); })};
            case 2:
                return AddObjectsOp{list<ObjectEntry>(32, [&] { return objectEntry(); })};
            case 3:
                return RemoveObjectsOp{ids()};
            case 4:
                return ReplaceObjectsOp{list<ObjectEntry>(32, [&] { return objectEntry(); })};
            case 5:
                return MoveObjectsOp{list<ObjectMove>(12, [&] {
                    ObjectMove m;
                    m.id = r.u32();
                    m.x = r.f32();
                    m.y = r.f32();
                    return m;
                })};
            case 6:
                return WaypointsOp{list<WaypointChange>(9, [&] { return waypointChange(); })};
            case 7:
                return MapInfoOp{map::readMapInfo(block())};
            case 8:
                return AmbientOp{map::readAmbientData(block())};
            case 9:
                return MapIntroOp{map::readMapIntro(block())};
            case 10:
                return DebugDataOp{map::readDebugData(block())};
            case 11: {
                map::Polygons section = map::readPolygons(block());
                PolygonsOp o{section.version, std::move(section.points), std::move(section.polygons), {}, {}, {}};
                if (format >= 2)
                    o.ids = ids();
                if (format >= 3 && flag()) {
                    o.base = map::readPolygons(block());
                    o.baseIds = ids();
                }
                return o;
            }
            case 12: {
                map::GroupData section = map::readGroupData(block());
                GroupsOp o{section.version, std::move(section.groups), {}, {}, {}};
                if (format >= 2)
                    o.ids = ids();
                if (format >= 3 && flag()) {
                    o.base = map::readGroupData(block());
                    o.baseIds = ids();
                }
                return o;
            }
            case 13:
                return ScriptObjectOp{map::readScriptObject(block())};
            case 14:
                return SectionsOp{list<std::string>(2, [&] { return shortString(); })};
            case 15: {
                ScriptSourceOp o;
                if (flag()) {
                    const auto text = block();
                    o.source.emplace(text.begin(), text.end());
                }
                return o;
            }
            default:
                r.fail("unknown op part");
        }
    }

private:
    const things::ThingDb& things_;
};

} // namespace

std::uint32_t readCount(ByteReader& r) {
    const std::uint32_t n = r.u32();
    if (n > r.remaining())
        r.fail("count past the end");
    return n;
}

namespace {

// Whether a wall change of the edit carries a cell's further entries, which
// only format 4 holds: every other edit is written as format 3, byte for
// byte what the programs before it read.
bool needsFormat4(const Edit& edit) {
    for (const Op& op : edit.ops)
        if (const auto* walls = std::get_if<WallsOp>(&op))
            for (const WallChange& c : walls->changes)
                if (!c.moreSecrets.empty() || !c.moreDestructable.empty() || !c.moreWindows.empty())
                    return true;
    return false;
}

} // namespace

std::vector<std::uint8_t> encodeEdit(const Edit& edit, const things::ThingDb& things) {
    Writer out(things);
    out.u32(magic);
    out.u8(needsFormat4(edit) ? editFormat : 3);
    out.shortString(edit.label);
    out.count(edit.ops.size());
    for (const Op& op : edit.ops)
        out.op(op);
    return std::move(out.w.bytes);
}

Edit decodeEdit(const std::uint8_t* data, std::size_t size, const things::ThingDb& things) {
    Reader in(data, size, things);
    if (in.r.u32() != magic)
        in.r.fail("not an op");
    in.format = in.r.u8();
    if (in.format < 1 || in.format > editFormat)
        in.r.fail("op format " + std::to_string(in.format));
    Edit edit;
    edit.label = in.shortString();
    const std::uint32_t n = readCount(in.r);
    edit.ops.reserve(std::min<std::uint64_t>(n, in.r.remaining() / 2)); // an op takes 2 bytes at least
    for (std::uint32_t i = 0; i < n; ++i)
        edit.ops.push_back(in.op());
    in.r.expectEnd();
    return edit;
}

} // namespace qor::mapedit
