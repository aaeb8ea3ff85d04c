#include "qor/map/action_data.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"
#include "qor/map/ai_action_table.h"

#include <cstring>

namespace qor::map::xfer {

namespace {

using Point = ActionData::Point;

Point readPoint(ByteReader& r) {
    Point p;
    p.x = r.f32();
    p.y = r.f32();
    return p;
}

void appendPoint(std::vector<std::uint8_t>& out, const Point& p) {
    std::uint32_t bits[2];
    std::memcpy(&bits[0], &p.x, 4);
    std::memcpy(&bits[1], &p.y, 4);
    for (std::uint32_t v : bits)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A point is one 8-byte put.
void putPoint(ByteWriter& w, const Point& p) {
    std::vector<std::uint8_t> b;
    appendPoint(b, p);
    w.putBytes(b.data(), b.size());
}

template <std::size_t N>
void readU32s(ByteReader& r, std::array<std::uint32_t, N>& out) {
    for (auto& v : out)
        v = r.u32();
}

template <std::size_t N>
void putU32s(ByteWriter& w, const std::array<std::uint32_t, N>& values) {
    putU32List(w, values);
}

ActionData::Entry readEntry(ByteReader& r) {
    ActionData::Entry e;
    e.name = r.string(r.u8());
    auto code = findAiAction(e.name);
    if (!code)
        r.fail("unknown AI action " + e.name);
    const AiActionInfo& row = aiActionTable[*code];
    std::uint8_t count = r.u8();
    if (count > 2)
        r.fail("AI action with more than two arguments");
    for (unsigned i = 0; i < count; ++i) {
        ActionData::Argument a;
        a.type = row.argumentTypes[i];
        std::uint8_t size = aiArgumentSize(a.type);
        if (size == 0)
            r.fail("AI action argument of unknown type");
        auto bytes = r.take(size);
        for (std::size_t k = 0; k < size; ++k)
            a.value |= static_cast<std::uint64_t>(bytes[k]) << (8 * k);
        e.arguments.push_back(a);
    }
    e.flag = r.u32();
    return e;
}

ActionData::Extra readExtra(ByteReader& r) {
    ActionData::Extra x;
    readU32s(r, x.extra1);
    x.extra2 = r.u32();
    x.extra3 = r.u32();
    readU32s(r, x.extra4);
    readU32s(r, x.extra5);
    x.extra6 = r.u32();
    x.extra7 = r.u32();
    x.extra8 = r.u8();
    x.extra9 = r.u32();
    readU32s(r, x.extra10);
    x.extra11 = r.u32();
    std::uint8_t count = r.u8();
    x.scriptIds = readU32List(r, count, maxActionDataScriptIds, "ActionData script ids");
    return x;
}

ActionData::Body readBody(ByteReader& r, std::uint16_t version) {
    ActionData::Body b;
    b.value1 = r.u32();
    b.value2 = r.u32();
    std::uint32_t pointCount = r.u32();
    if (pointCount > maxActionDataPoints)
        r.fail("ActionData: list larger than the game's buffer");
    for (std::uint32_t i = 0; i < pointCount; ++i)
        b.points.push_back(readPoint(r));
    b.value3 = r.u32();
    b.point1 = readPoint(r);
    b.value4 = r.u32();
    b.byte1 = r.u8();
    std::uint32_t waypointCount = r.u32();
    b.waypoints = readU32List(r, waypointCount, maxActionDataWaypoints, "ActionData waypoints");
    b.value5 = r.u32();
    b.point2 = readPoint(r);
    b.value6 = r.u32();
    b.point3 = readPoint(r);
    b.sound = r.string(r.u8());
    b.point4 = readPoint(r);
    b.value7 = r.u32();
    for (auto& v : b.bytes1)
        v = r.u8();
    if (version <= 2)
        b.value8 = r.u32();
    b.value9 = r.u32();
    b.point5 = readPoint(r);
    b.value10 = r.u32();
    b.value11 = r.u32();
    b.value12 = r.u32();

    auto top = static_cast<std::int8_t>(r.u8());
    if (top > static_cast<int>(maxActionStack) - 1)
        r.fail("ActionData: action stack larger than the game's buffer");
    for (int i = 0; i <= top; ++i)
        b.stack.push_back(readEntry(r));

    std::uint8_t objectCount = r.u8();
    b.objects = readU32List(r, objectCount, maxActionDataObjects, "ActionData list");
    b.value13 = r.u32();
    b.value14 = r.u32();
    b.value15 = r.u32();
    b.value16 = r.u32();
    b.byte2 = r.u8();
    b.byte3 = r.u8();
    b.text = r.string(r.u8());
    if (version > 3)
        b.extra = readExtra(r);
    return b;
}

void checkEntry(const ActionData::Entry& e) {
    auto code = findAiAction(e.name);
    if (!code || e.arguments.size() > 2)
        throw FormatError("ActionData: unknown action or too many arguments");
    const AiActionInfo& row = aiActionTable[*code];
    for (std::size_t i = 0; i < e.arguments.size(); ++i)
        if (e.arguments[i].type != row.argumentTypes[i])
            throw FormatError("ActionData: argument type doesn't match " + e.name);
}

void putEntry(ByteWriter& w, const ActionData::Entry& e) {
    checkEntry(e);
    w.putString8(e.name);
    w.putU8(static_cast<std::uint8_t>(e.arguments.size()));
    for (const auto& a : e.arguments) {
        std::uint8_t size = aiArgumentSize(a.type);
        std::uint8_t bytes[8];
        for (std::size_t k = 0; k < size; ++k)
            bytes[k] = static_cast<std::uint8_t>(a.value >> (8 * k));
        w.putBytes(bytes, size);
    }
    w.putU32(e.flag);
}

void putExtra(ByteWriter& w, const ActionData::Extra& x) {
    putU32s(w, x.extra1);
    w.putU32(x.extra2);
    w.putU32(x.extra3);
    putU32s(w, x.extra4);
    putU32s(w, x.extra5);
    w.putU32(x.extra6);
    w.putU32(x.extra7);
    w.putU8(x.extra8);
    w.putU32(x.extra9);
    putU32s(w, x.extra10);
    w.putU32(x.extra11);
    w.putU8(checkCount8(x.scriptIds.size(), "ActionData script ids"));
    putU32List(w, x.scriptIds);
}

void putBody(ByteWriter& w, const ActionData::Body& b, std::uint16_t version) {
    w.putU32(b.value1);
    w.putU32(b.value2);
    w.putU32(checkCount32(b.points.size(), "ActionData list"));
    std::vector<std::uint8_t> points;
    for (const auto& p : b.points)
        appendPoint(points, p);
    w.putBytes(points.data(), points.size());
    w.putU32(b.value3);
    putPoint(w, b.point1);
    w.putU32(b.value4);
    w.putU8(b.byte1);
    w.putU32(checkCount32(b.waypoints.size(), "ActionData waypoints"));
    putU32List(w, b.waypoints);
    w.putU32(b.value5);
    putPoint(w, b.point2);
    w.putU32(b.value6);
    putPoint(w, b.point3);
    w.putString8(b.sound);
    putPoint(w, b.point4);
    w.putU32(b.value7);
    for (std::uint8_t v : b.bytes1)
        w.putU8(v);
    if (version < 3)
        w.putU32(b.value8);
    w.putU32(b.value9);
    putPoint(w, b.point5);
    w.putU32(b.value10);
    w.putU32(b.value11);
    w.putU32(b.value12);
    w.putU8(static_cast<std::uint8_t>(b.stack.size() - 1));
    for (const auto& e : b.stack)
        putEntry(w, e);
    w.putU8(checkCount8(b.objects.size(), "ActionData list"));
    putU32List(w, b.objects);
    w.putU32(b.value13);
    w.putU32(b.value14);
    w.putU32(b.value15);
    w.putU32(b.value16);
    w.putU8(b.byte2);
    w.putU8(b.byte3);
    w.putString8(b.text);
    if (b.extra)
        putExtra(w, *b.extra);
}

} // namespace

std::vector<std::uint32_t> readU32List(ByteReader& r, std::uint64_t count, std::uint64_t limit,
                                       std::string_view label) {
    if (count > limit)
        r.fail(std::string(label) + ": more entries than the game's buffer holds");
    std::vector<std::uint32_t> values;
    for (std::uint64_t i = 0; i < count; ++i)
        values.push_back(r.u32());
    return values;
}

void putU32List(ByteWriter& w, std::span<const std::uint32_t> values) {
    for (std::uint32_t v : values)
        w.putU32(v);
}

ActionData readActionData(ByteReader& r) {
    ActionData d;
    d.version = r.u16();
    if (d.version > maxActionDataVersion)
        r.fail("unsupported ActionData version");
    if (d.version >= 2) {
        d.present = r.u8();
        if (d.present == 0)
            return d;
    }
    d.body = readBody(r, d.version);
    return d;
}

void checkActionDataReadable(const ActionData& d) {
    bool flagged = d.version < 2 || d.present != 0;
    if (!flagged && d.body)
        throw FormatError("ActionData: body present but flagged absent");
    if (flagged && !d.body)
        throw FormatError("ActionData: missing body");
    if (d.body && ((d.version > 3) != d.body->extra.has_value() || d.body->stack.size() > maxActionStack))
        throw FormatError("ActionData: fields don't match the version");

    // What the reader would refuse: the writer never leaves a record that
    // neither the game nor this program could load again.
    if (d.version > maxActionDataVersion)
        throw FormatError("unsupported ActionData version");
    if (!d.body)
        return;
    const ActionData::Body& b = *d.body;
    auto tooMany = [](std::size_t n, std::size_t most, const char* label) {
        if (n > most)
            throw FormatError(std::string(label) + ": more entries than the game's buffer holds");
    };
    if (b.points.size() > maxActionDataPoints)
        throw FormatError("ActionData: list larger than the game's buffer");
    tooMany(b.waypoints.size(), maxActionDataWaypoints, "ActionData waypoints");
    tooMany(b.objects.size(), maxActionDataObjects, "ActionData list");
    if (b.extra)
        tooMany(b.extra->scriptIds.size(), maxActionDataScriptIds, "ActionData script ids");
    for (const auto& e : b.stack)
        checkEntry(e);
}

void putActionData(ByteWriter& w, const ActionData& d) {
    checkActionDataReadable(d);
    w.putU16(d.version);
    if (d.version >= 2)
        w.putU8(d.present);
    if (d.body)
        putBody(w, *d.body, d.version);
}

} // namespace qor::map::xfer
