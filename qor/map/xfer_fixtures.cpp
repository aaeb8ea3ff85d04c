#include "qor/map/xfer_fixtures.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"

namespace qor::map::xfer {

Door readDoor(ByteReader& r, std::uint16_t, XferTypeBits) {
    Door d;
    d.current = r.u32();
    d.lock = r.u32();
    d.direction = r.u32();
    return d;
}

Trigger readTrigger(ByteReader& r, std::uint16_t version, XferTypeBits) {
    Trigger t;
    t.sizeX = r.u32();
    t.sizeY = r.u32();
    readColour(r, t.edge);
    readColour(r, t.back);
    t.flags = r.u32();
    t.onPressed = readScriptHandler(r);
    t.onReleased = readScriptHandler(r);
    t.onCollided = readScriptHandler(r);
    t.allowed = r.u32();
    t.ignored = r.u32();
    t.allowedTeam = r.u8();
    t.ignoredTeam = r.u8();
    if (version >= 61) {
        t.state = r.u8();
        t.stateByte = r.u8();
        t.anim = r.u32();
    }
    return t;
}

Hole readHole(ByteReader& r, std::uint16_t, XferTypeBits) {
    Hole h;
    h.stepped = r.u32();
    h.onStepped = readScriptHandler(r);
    h.fallX = static_cast<std::int32_t>(r.u32());
    h.fallY = static_cast<std::int32_t>(r.u32());
    h.opensAt = r.u32();
    h.timeout = r.u16();
    return h;
}

Transporter readTransporter(ByteReader& r, std::uint16_t, XferTypeBits) {
    return {r.u32()};
}

Elevator readElevator(ByteReader& r, std::uint16_t version, XferTypeBits) {
    Elevator e;
    e.link = r.u32();
    e.height = r.u32();
    if (version >= 61)
        e.status = r.u8();
    return e;
}

ElevatorShaft readElevatorShaft(ByteReader& r, std::uint16_t, XferTypeBits) {
    return {r.u32()};
}

Mover readMover(ByteReader& r, std::uint16_t, XferTypeBits) {
    Mover m;
    m.speed = r.u32();
    m.waypoint = r.u32();
    m.carries = r.u32();
    m.state = r.u8();
    m.target = r.u32();
    m.previous = r.u32();
    m.speedBase = r.f32();
    m.speedCurrent = r.f32();
    return m;
}

Exit readExit(ByteReader& r, std::uint16_t, XferTypeBits) {
    Exit e;
    e.map = readString32(r);
    e.pointX = r.f32();
    e.pointY = r.f32();
    return e;
}

Obelisk readObelisk(ByteReader& r, std::uint16_t version, XferTypeBits) {
    Obelisk o;
    if (version >= 61) {
        o.mana = r.u32();
        o.known = r.u8();
    }
    return o;
}

Sentry readSentry(ByteReader& r, std::uint16_t version, XferTypeBits) {
    Sentry s;
    s.angle = r.f32();
    s.speed = r.f32();
    if (version >= 61)
        s.current = r.f32();
    return s;
}

ToxicCloud readToxicCloud(ByteReader& r, std::uint16_t, XferTypeBits) {
    return {r.u32()};
}

void putDoor(ByteWriter& w, const Door& rec, std::uint16_t) {
    w.putU32(rec.current);
    w.putU32(rec.lock);
    w.putU32(rec.direction);
}

void putTrigger(ByteWriter& w, const Trigger& rec, std::uint16_t version) {
    w.putU32(rec.sizeX);
    w.putU32(rec.sizeY);
    putColour(w, rec.edge);
    putColour(w, rec.back);
    w.putU32(rec.flags);
    putScriptHandler(w, rec.onPressed);
    putScriptHandler(w, rec.onReleased);
    putScriptHandler(w, rec.onCollided);
    w.putU32(rec.allowed);
    w.putU32(rec.ignored);
    w.putU8(rec.allowedTeam);
    w.putU8(rec.ignoredTeam);
    if (version >= 61) {
        w.putU8(rec.state);
        w.putU8(rec.stateByte);
        w.putU32(rec.anim);
    }
}

void putHole(ByteWriter& w, const Hole& rec, std::uint16_t) {
    w.putU32(rec.stepped);
    putScriptHandler(w, rec.onStepped);
    const std::uint32_t fall[2] = {static_cast<std::uint32_t>(rec.fallX), static_cast<std::uint32_t>(rec.fallY)};
    w.putU32s(fall, 2);
    w.putU32(rec.opensAt);
    w.putU16(rec.timeout);
}

void putTransporter(ByteWriter& w, const Transporter& rec, std::uint16_t) {
    w.putU32(rec.target);
}

void putElevator(ByteWriter& w, const Elevator& rec, std::uint16_t version) {
    w.putU32(rec.link);
    w.putU32(rec.height);
    if (version >= 61)
        w.putU8(rec.status);
}

void putElevatorShaft(ByteWriter& w, const ElevatorShaft& rec, std::uint16_t) {
    w.putU32(rec.link);
}

void putMover(ByteWriter& w, const Mover& rec, std::uint16_t) {
    w.putU32(rec.speed);
    w.putU32(rec.waypoint);
    w.putU32(rec.carries);
    w.putU8(rec.state);
    w.putU32(rec.target);
    w.putU32(rec.previous);
    w.putF32(rec.speedBase);
    w.putF32(rec.speedCurrent);
}

void putExit(ByteWriter& w, const Exit& rec, std::uint16_t) {
    putString32(w, rec.map);
    w.putF32(rec.pointX);
    w.putF32(rec.pointY);
}

void putObelisk(ByteWriter& w, const Obelisk& rec, std::uint16_t version) {
    if (version < 61)
        return;
    w.putU32(rec.mana);
    w.putU8(rec.known);
}

void putSentry(ByteWriter& w, const Sentry& rec, std::uint16_t version) {
    w.putF32(rec.angle);
    w.putF32(rec.speed);
    if (version >= 61)
        w.putF32(rec.current);
}

void putToxicCloud(ByteWriter& w, const ToxicCloud& rec, std::uint16_t) {
    w.putU32(rec.lifetime);
}

} // namespace qor::map::xfer
