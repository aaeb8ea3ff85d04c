#include "qor/player/identity_sections.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"
#include "qor/player/section_codec.h"

#include <cstring>
#include <limits>
#include <tuple>

namespace qor::player {

namespace {

auto timeKey(const SaveTime& t) {
    return std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second, t.milliseconds);
}

void readColours(ByteReader& r, Colours& colours) {
    for (auto& colour : colours)
        for (auto& channel : colour)
            channel = r.u8();
}

void putColours(ByteWriter& w, const Colours& colours) {
    for (const auto& colour : colours)
        for (std::uint8_t channel : colour)
            w.putU8(channel);
}

void readClothes(ByteReader& r, Clothes& clothes) {
    for (auto& c : clothes)
        c = r.u8();
}

void putClothes(ByteWriter& w, const Clothes& clothes) {
    for (std::uint8_t c : clothes)
        w.putU8(c);
}

std::int32_t readI32(ByteReader& r) {
    return static_cast<std::int32_t>(r.u32());
}

void putI32(ByteWriter& w, std::int32_t v) {
    w.putU32(static_cast<std::uint32_t>(v));
}

} // namespace

bool isLater(const SaveTime& a, const SaveTime& b) {
    return timeKey(a) > timeKey(b);
}

FileInfo readFileInfo(const std::uint8_t* data, std::size_t size) {
    ByteReader r(data, size, "FileInfo");
    FileInfo info;
    info.version = r.u16();
    info.characterKind = r.u32();
    info.savePath = r.string(r.u16());
    info.extraText = readText(r);
    SaveTime& t = info.saveTime;
    for (std::uint16_t* field :
         {&t.year, &t.month, &t.dayOfWeek, &t.day, &t.hour, &t.minute, &t.second, &t.milliseconds})
        *field = r.u16();
    readColours(r, info.colours);
    readClothes(r, info.clothes);
    info.name = readName(r);
    info.characterClass = readCharacterClass(r);
    info.sex = r.u8();
    info.level = r.u8();
    if (info.version > 10)
        info.mapName = readText(r);
    if (info.version > 11)
        info.chapter = r.u8();
    r.expectEnd();
    return info;
}

std::vector<std::uint8_t> writeFileInfoSection(const FileInfo& info) {
    ByteWriter w;
    w.putU16(info.version);
    w.putU32(info.characterKind);
    w.putU16(checkCount16(info.savePath.size(), "save path characters"));
    w.putBytes(info.savePath.data(), info.savePath.size());
    putText(w, info.extraText);
    const SaveTime& t = info.saveTime;
    for (std::uint16_t field : {t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds})
        w.putU16(field);
    putColours(w, info.colours);
    putClothes(w, info.clothes);
    putName(w, info.name);
    w.putU8(info.characterClass);
    w.putU8(info.sex);
    w.putU8(info.level);
    if (info.version > 10)
        putText(w, info.mapName);
    if (info.version > 11)
        w.putU8(info.chapter);
    return std::move(w.bytes);
}

Attrib readAttrib(const std::uint8_t* data, std::size_t size) {
    ByteReader r(data, size, "Attrib");
    Attrib a;
    a.version = r.u16();
    if (a.version > 4)
        a.characterKind = r.u32();
    a.name = readName(r);
    for (auto& value : a.attributes)
        value = r.u32();
    a.characterClass = readCharacterClass(r);
    a.extraByte1 = r.u8();
    readColours(r, a.colours);
    if (a.version > 1)
        readClothes(r, a.clothes);
    a.extraByte2 = r.u8();
    if (a.version > 2)
        a.extraLives = r.u32();
    if (a.version == 3)
        for (auto& value : a.version3Values)
            value = r.u32();
    if (a.version > 3)
        a.extraValue = r.u32();
    r.expectEnd();
    return a;
}

std::vector<std::uint8_t> writeAttribSection(const Attrib& a) {
    ByteWriter w;
    w.putU16(a.version);
    if (a.version > 4)
        w.putU32(a.characterKind);
    putName(w, a.name);
    for (std::uint32_t value : a.attributes)
        w.putU32(value);
    w.putU8(a.characterClass);
    w.putU8(a.extraByte1);
    putColours(w, a.colours);
    if (a.version > 1)
        putClothes(w, a.clothes);
    w.putU8(a.extraByte2);
    if (a.version > 2)
        w.putU32(a.extraLives);
    if (a.version == 3)
        for (std::uint32_t value : a.version3Values)
            w.putU32(value);
    if (a.version > 3)
        w.putU32(a.extraValue);
    return std::move(w.bytes);
}

Status readStatus(const std::uint8_t* data, std::size_t size) {
    ByteReader r(data, size, "Status");
    Status s;
    s.version = r.u16();
    if (r.u8() != 0) {
        Status::Body& b = s.body.emplace();
        b.maxHealth = r.u16();
        b.maxMana = r.u16();
        b.health = r.u16();
        b.mana = r.u16();
        b.poison = r.u8();
        b.statusByte = r.u8();
        b.statusWord = r.u16();
        b.experience = r.f32();
        if (s.version > 1)
            b.lateWord = r.u16();
    }
    r.expectEnd();
    return s;
}

std::vector<std::uint8_t> writeStatusSection(const Status& s) {
    ByteWriter w;
    w.putU16(s.version);
    w.putU8(s.body ? 1 : 0);
    if (s.body) {
        const Status::Body& b = *s.body;
        w.putU16(b.maxHealth);
        w.putU16(b.maxMana);
        w.putU16(b.health);
        w.putU16(b.mana);
        w.putU8(b.poison);
        w.putU8(b.statusByte);
        w.putU16(b.statusWord);
        w.putF32(b.experience); // its four bytes as they are, NaNs too
        if (s.version > 1)
            w.putU16(b.lateWord);
    }
    return std::move(w.bytes);
}

Pad readPad(const std::uint8_t* data, std::size_t size) {
    ByteReader r(data, size, "Pad");
    Pad p;
    p.version = r.u16();
    p.zeroBytes = r.remaining();
    auto rest = r.take(r.remaining());
    for (std::uint8_t b : rest)
        if (b != 0)
            r.fail("non-zero padding");
    return p;
}

std::vector<std::uint8_t> writePadSection(const Pad& p) {
    ByteWriter w;
    w.putU16(p.version);
    w.bytes.resize(w.bytes.size() + p.zeroBytes, 0);
    return std::move(w.bytes);
}

Music readMusic(const std::uint8_t* data, std::size_t size) {
    ByteReader r(data, size, "Music");
    Music m;
    m.version = r.u16();
    const bool present = m.version > 10 ? r.u8() != 0 : true;
    if (present) {
        Music::Body& b = m.body.emplace();
        for (auto& v : b.current)
            v = readI32(r);
        const std::int32_t count = readI32(r);
        if (count < 0)
            r.fail("negative music stack size");
        r.checkCount(static_cast<std::uint64_t>(count), 16);
        b.entries.resize(static_cast<std::size_t>(count));
        for (Music::Entry& e : b.entries)
            for (auto& v : e.values)
                v = readI32(r);
    }
    r.expectEnd();
    return m;
}

std::vector<std::uint8_t> writeMusicSection(const Music& m) {
    if (m.body && m.body->entries.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw FormatError(".plr: too many music stack entries");
    ByteWriter w;
    w.putU16(m.version);
    if (m.version > 10)
        w.putU8(m.body ? 1 : 0);
    if (m.body || m.version <= 10) {
        const Music::Body empty;
        const Music::Body& b = m.body ? *m.body : empty;
        for (std::int32_t v : b.current)
            putI32(w, v);
        putI32(w, static_cast<std::int32_t>(b.entries.size()));
        for (const Music::Entry& e : b.entries)
            for (std::int32_t v : e.values)
                putI32(w, v);
    }
    return std::move(w.bytes);
}

} // namespace qor::player
