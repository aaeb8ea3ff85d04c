#include "qor/map/xfer_lights_glyphs_rewards.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"

#include <cstring>

namespace qor::map::xfer {

namespace {

template <std::size_t N>
void readBytes(ByteReader& r, std::array<std::uint8_t, N>& out) {
    auto b = r.take(N);
    std::memcpy(out.data(), b.data(), N);
}

} // namespace

InvisibleLight readInvisibleLight(ByteReader& r, std::uint16_t, XferTypeBits) {
    InvisibleLight l;
    l.type = r.u32();
    l.intensity = r.f32();
    l.radius = r.u32();
    l.intensityFixed = static_cast<std::int32_t>(r.u32());
    l.red = r.u32();
    l.green = r.u32();
    l.blue = r.u32();
    l.direction = r.u16();
    l.cone = r.u16();
    l.omni = r.u32();
    l.anim = r.u16();
    for (Colour& c : l.colorKeys)
        readColour(r, c);
    readBytes(r, l.intensityKeys);
    readBytes(r, l.coneKeys);
    l.colorStep = r.u16();
    l.intensityStep = r.u16();
    l.coneStep = r.u16();
    l.target = r.u32();
    l.rotationSpeed = static_cast<std::int16_t>(r.u16());
    l.rotationMax = r.u16();
    l.unused = r.u8();
    l.anti = r.u32();
    return l;
}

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

RewardMarker readRewardMarker(ByteReader& r, std::uint16_t version, XferTypeBits) {
    RewardMarker m;
    m.kinds = r.u32();
    m.lists = r.u32();
    m.spells = readNameList(r);
    m.abilities = readNameList(r);
    m.guides = readNameList(r);
    for (auto& v : m.reserved)
        v = r.u32();
    if (version >= 62)
        m.chance = r.u32();
    if (version >= 63)
        m.flags = r.u8();
    return m;
}

void putInvisibleLight(ByteWriter& w, const InvisibleLight& l, std::uint16_t) {
    w.putU32(l.type);
    w.putF32(l.intensity);
    w.putU32(l.radius);
    w.putU32(static_cast<std::uint32_t>(l.intensityFixed));
    const std::uint32_t rgb[3] = {l.red, l.green, l.blue};
    w.putU32s(rgb, 3);
    w.putU16(l.direction);
    w.putU16(l.cone);
    w.putU32(l.omni);
    w.putU16(l.anim);
    std::uint8_t keys[48];
    for (std::size_t i = 0; i < l.colorKeys.size(); ++i) {
        keys[3 * i] = l.colorKeys[i].red;
        keys[3 * i + 1] = l.colorKeys[i].green;
        keys[3 * i + 2] = l.colorKeys[i].blue;
    }
    w.putBytes(keys, sizeof keys);
    w.putBytes(l.intensityKeys.data(), l.intensityKeys.size());
    w.putBytes(l.coneKeys.data(), l.coneKeys.size());
    w.putU16(l.colorStep);
    w.putU16(l.intensityStep);
    w.putU16(l.coneStep);
    w.putU32(l.target);
    w.putU16(static_cast<std::uint16_t>(l.rotationSpeed));
    w.putU16(l.rotationMax);
    w.putU8(l.unused);
    w.putU32(l.anti);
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

void putRewardMarker(ByteWriter& w, const RewardMarker& m, std::uint16_t version) {
    w.putU32(m.kinds);
    w.putU32(m.lists);
    putNameList(w, m.spells);
    putNameList(w, m.abilities);
    putNameList(w, m.guides);
    for (std::uint32_t v : m.reserved)
        w.putU32(v);
    if (version >= 62)
        w.putU32(m.chance);
    if (version >= 63)
        w.putU8(m.flags);
}

} // namespace qor::map::xfer
