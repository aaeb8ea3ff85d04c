#include "qor/map/marker_records.h"

#include "qor/byte_reader.h"
#include "qor/byte_writer.h"
#include "qor/map/xfer_forms.h"

namespace qor::map::xfer {

Glyph readGlyph(ByteReader& r, std::uint16_t, XferTypeBits) {
    Glyph g;
    g.direction = r.u8();
    g.targetX = r.f32();
    g.targetY = r.f32();
    std::uint8_t count = r.u8();
    for (unsigned i = 0; i < count; ++i)
        g.spells.push_back(readString8(r));
    return g;
}

InvisibleLight readInvisibleLight(ByteReader& r, std::uint16_t, XferTypeBits) {
    InvisibleLight l;
    readUndecoded(r, l);
    return l;
}

RewardMarker readRewardMarker(ByteReader& r, std::uint16_t, XferTypeBits) {
    RewardMarker m;
    readUndecoded(r, m);
    return m;
}

void putGlyph(ByteWriter& w, const Glyph& rec, std::uint16_t) {
    std::uint8_t count = checkCount8(rec.spells.size(), "glyph spells");
    w.putU8(rec.direction);
    w.putF32(rec.targetX);
    w.putF32(rec.targetY);
    w.putU8(count);
    for (const auto& s : rec.spells)
        w.putString8(s);
}

void putInvisibleLight(ByteWriter& w, const InvisibleLight& rec, std::uint16_t) { putUndecoded(w, rec); }

void putRewardMarker(ByteWriter& w, const RewardMarker& rec, std::uint16_t) { putUndecoded(w, rec); }

} // namespace qor::map::xfer
