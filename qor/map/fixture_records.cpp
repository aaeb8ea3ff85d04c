#include "qor/map/fixture_records.h"

#include "qor/byte_reader.h"
#include "qor/byte_writer.h"
#include "qor/map/xfer_forms.h"

namespace qor::map::xfer {

Door readDoor(ByteReader& r, std::uint16_t, XferTypeBits) {
    Door d;
    d.current = r.u32();
    d.lock = r.u32();
    d.direction = r.u32();
    return d;
}

Exit readExit(ByteReader& r, std::uint16_t, XferTypeBits) {
    Exit e;
    e.map = readString32(r);
    e.pointX = r.f32();
    e.pointY = r.f32();
    return e;
}

Transporter readTransporter(ByteReader& r, std::uint16_t, XferTypeBits) { return {r.u32()}; }

Elevator readElevator(ByteReader& r, std::uint16_t version, XferTypeBits) {
    Elevator e;
    e.link = r.u32();
    e.height = r.u32();
    if (version >= 61)
        e.status = r.u8();
    return e;
}

ElevatorShaft readElevatorShaft(ByteReader& r, std::uint16_t, XferTypeBits) { return {r.u32()}; }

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

Sentry readSentry(ByteReader& r, std::uint16_t version, XferTypeBits) {
    Sentry s;
    s.angle = r.f32();
    s.speed = r.f32();
    if (version >= 61)
        s.current = r.f32();
    return s;
}

Obelisk readObelisk(ByteReader& r, std::uint16_t version, XferTypeBits) {
    Obelisk o;
    if (version >= 61) {
        o.mana = r.u32();
        o.known = r.u8();
    }
    return o;
}

ToxicCloud readToxicCloud(ByteReader& r, std::uint16_t, XferTypeBits) { return {r.u32()}; }

Trigger readTrigger(ByteReader& r, std::uint16_t, XferTypeBits) {
    Trigger t;
    readUndecoded(r, t);
    return t;
}

Hole readHole(ByteReader& r, std::uint16_t, XferTypeBits) {
    Hole h;
    readUndecoded(r, h);
    return h;
}

void putDoor(ByteWriter& w, const Door& rec, std::uint16_t) {
    w.putU32(rec.current);
    w.putU32(rec.lock);
    w.putU32(rec.direction);
}

void putExit(ByteWriter& w, const Exit& rec, std::uint16_t) {
    putString32(w, rec.map);
    w.putF32(rec.pointX);
    w.putF32(rec.pointY);
}

void putTransporter(ByteWriter& w, const Transporter& rec, std::uint16_t) { w.putU32(rec.target); }

void putElevator(ByteWriter& w, const Elevator& rec, std::uint16_t version) {
    w.putU32(rec.link);
    w.putU32(rec.height);
    if (version >= 61)
        w.putU8(rec.status);
}

void putElevatorShaft(ByteWriter& w, const ElevatorShaft& rec, std::uint16_t) { w.putU32(rec.link); }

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

void putSentry(ByteWriter& w, const Sentry& rec, std::uint16_t version) {
    w.putF32(rec.angle);
    w.putF32(rec.speed);
    if (version >= 61)
        w.putF32(rec.current);
}

void putObelisk(ByteWriter& w, const Obelisk& rec, std::uint16_t version) {
    if (version < 61)
        return;
    w.putU32(rec.mana);
    w.putU8(rec.known);
}

void putToxicCloud(ByteWriter& w, const ToxicCloud& rec, std::uint16_t) { w.putU32(rec.lifetime); }

void putTrigger(ByteWriter& w, const Trigger& rec, std::uint16_t) { putUndecoded(w, rec); }

void putHole(ByteWriter& w, const Hole& rec, std::uint16_t) { putUndecoded(w, rec); }

} // namespace qor::map::xfer
