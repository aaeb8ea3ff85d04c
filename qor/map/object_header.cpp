#include "qor/map/object_header.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"

namespace qor::map {

ObjectHeader readObjectHeader(ByteReader& r) {
    ObjectHeader h;
    h.version = r.u16();
    if (h.version < minObjectHeaderVersion || h.version > maxObjectHeaderVersion)
        r.fail("unsupported object header version " + std::to_string(h.version));
    h.extent = r.u32();
    h.scriptId = r.u32();
    h.x = r.f32();
    h.y = r.f32();
    h.detailsFlag = r.u8();
    if (h.detailsFlag == 0)
        return h;

    ObjectHeader::Details& d = h.details.emplace();
    d.flags = r.u32();
    d.scriptName = r.string(r.u8());
    d.team = r.u8();
    d.inventoryCount = r.u8();
    std::uint16_t owned = r.u16();
    for (std::uint16_t i = 0; i < owned; ++i)
        d.ownedObjects.push_back(r.u32());
    d.xStatus = r.u32();
    if (h.version > 62)
        d.onPickup = readScriptHandler(r);
    if (h.version > 63)
        d.decay = r.u32();
    return h;
}

void writeObjectHeader(ByteWriter& w, const ObjectHeader& h) {
    if (h.version <= 60 || h.version > maxObjectHeaderVersion)
        throw FormatError("ObjectHeader: unsupported version " + std::to_string(h.version));
    if ((h.detailsFlag != 0) != h.details.has_value())
        throw FormatError("ObjectHeader: detailsFlag doesn't match details");
    w.putU16(h.version);
    w.putU32(h.extent);
    w.putU32(h.scriptId);
    w.putF32(h.x);
    w.putF32(h.y);
    w.putU8(h.detailsFlag);
    if (!h.details)
        return;

    const ObjectHeader::Details& d = *h.details;
    if ((h.version > 62) != d.onPickup.has_value() || (h.version >= 64) != d.decay.has_value())
        throw FormatError("ObjectHeader: optional fields don't match the version");
    w.putU32(d.flags);
    w.putString8(d.scriptName);
    w.putU8(d.team);
    w.putU8(d.inventoryCount);
    w.putU16(checkCount16(d.ownedObjects.size(), "owned objects"));
    for (std::uint32_t v : d.ownedObjects)
        w.putU32(v);
    w.putU32(d.xStatus);
    if (d.onPickup)
        putScriptHandler(w, *d.onPickup);
    if (d.decay)
        w.putU32(*d.decay);
}

} // namespace qor::map
