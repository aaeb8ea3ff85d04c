#include "mapedit/session/session_messages.h"

#include "mapedit/mod_access/mod_file_name.h"
#include "mapedit/session/session_packets.h"
#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/endian.h"
#include "qor/core/format_error.h"

#include <algorithm>
#include <concepts>
#include <cstring>
#include <type_traits>

namespace qor::mapedit {

namespace {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void fail(const char* text) {
    throw FormatError(text);
}

// Opens the payload, lets `read` take the fields, and requires the end.
template <class Read>
auto readWhole(const std::uint8_t* data, std::size_t size, const char* label, Read read) {
    ByteReader r(data, size, label);
    auto value = read(r);
    expectMessageEnd(r);
    return value;
}

} // namespace

// Calls v.template operator()<Form>(field) for each field of a record, in
// the table's order.
#define QOR_SESSION_RECORD_BEGIN(Record)                  \
    template <class M, class V>                           \
    requires std::same_as<std::remove_const_t<M>, Record> \
    void visitRecord(M& m, V&& v) {
#define QOR_SESSION_FIELD(form, name) v.template operator()<session_wire::form>(m.name);
#define QOR_SESSION_FIELD_INIT(form, name, value) QOR_SESSION_FIELD(form, name)
#define QOR_SESSION_RECORD_END(Record) }
#define QOR_SESSION_PAYLOAD(Name, form, label, reading)
#define QOR_SESSION_HAND_PAYLOAD(Name, Value, encode, decode, reading)
#define QOR_SESSION_KIND(Kind, number, Payload, client, sender)
#include "mapedit/session/session_messages.def"
#undef QOR_SESSION_RECORD_BEGIN
#undef QOR_SESSION_FIELD
#undef QOR_SESSION_FIELD_INIT
#undef QOR_SESSION_RECORD_END

namespace session_wire {

// The fewest bytes a form takes; a record's is its fields'.
template <class Form>
constexpr std::size_t minSizeOf = Form::minSize;
template <class R>
constexpr std::size_t recordMinSize = 0;
template <class R>
constexpr std::size_t minSizeOf<Record<R>> = recordMinSize<R>;
#define QOR_SESSION_RECORD_BEGIN(Record) \
    template <>                          \
    constexpr std::size_t recordMinSize<Record> = 0
#define QOR_SESSION_FIELD(form, name) +minSizeOf<form>
#define QOR_SESSION_FIELD_INIT(form, name, value) QOR_SESSION_FIELD(form, name)
#define QOR_SESSION_RECORD_END(Record) ;
#include "mapedit/session/session_messages.def"
#undef QOR_SESSION_RECORD_BEGIN
#undef QOR_SESSION_FIELD
#undef QOR_SESSION_FIELD_INIT
#undef QOR_SESSION_RECORD_END

void U8::put(ByteWriter& w, std::uint8_t v) {
    w.putU8(v);
}
std::uint8_t U8::read(ByteReader& r) {
    return r.u8();
}

void U16::put(ByteWriter& w, std::uint16_t v) {
    w.putU16(v);
}
std::uint16_t U16::read(ByteReader& r) {
    return r.u16();
}

void U32::put(ByteWriter& w, std::uint32_t v) {
    w.putU32(v);
}
std::uint32_t U32::read(ByteReader& r) {
    return r.u32();
}

void I16::put(ByteWriter& w, std::int16_t v) {
    w.putU16(static_cast<std::uint16_t>(v));
}
std::int16_t I16::read(ByteReader& r) {
    return static_cast<std::int16_t>(r.u16());
}

void F32::put(ByteWriter& w, float v) {
    w.putF32(v);
}
float F32::read(ByteReader& r) {
    return r.f32();
}

void Bool::put(ByteWriter& w, bool v) {
    w.putU8(v ? 1 : 0);
}
bool Bool::read(ByteReader& r) {
    return r.u8() != 0;
}

void Text::put(ByteWriter& w, std::string_view v) {
    w.putString16(v);
}
std::string Text::read(ByteReader& r) {
    return r.string(r.u16());
}

void Packed::put(ByteWriter& w, const Bytes& blob) {
    const Bytes packed = packBytes(blob.data(), blob.size());
    w.putU32(static_cast<std::uint32_t>(packed.size()));
    w.putBytes(packed.data(), packed.size());
}
Bytes Packed::read(ByteReader& r) {
    const Bytes packed = readBytes32(r);
    return unpackBytes(packed.data(), packed.size());
}

void Role::put(ByteWriter& w, std::uint8_t v) {
    w.putU8(v);
}
std::uint8_t Role::read(ByteReader& r) {
    const std::uint8_t role = r.u8();
    if (role > 3)
        fail("map editor session: unknown role");
    return role;
}

void RejectReason::put(ByteWriter& w, std::uint8_t v) {
    w.putU8(v);
}
std::uint8_t RejectReason::read(ByteReader& r) {
    const std::uint8_t reason = r.u8();
    if (reason < 1 || reason > 4)
        fail("map editor session: unknown reject reason");
    return reason;
}

void MemberState::put(ByteWriter& w, std::uint8_t v) {
    w.putU8(v);
}
std::uint8_t MemberState::read(ByteReader& r) {
    const std::uint8_t state = r.u8();
    return state > 2 ? 0 : state;
}

void ModPath::put(ByteWriter& w, std::string_view v) {
    w.putString16(v);
}
std::string ModPath::read(ByteReader& r) {
    return readModPath(r);
}

void ModLockFlags::put(ByteWriter& w, std::uint8_t v) {
    w.putU8(v);
}
std::uint8_t ModLockFlags::read(ByteReader& r) {
    const std::uint8_t flags = r.u8();
    if (flags > 3)
        fail("session mod: a bad lock flag");
    return flags;
}

void Element::put(ByteWriter& w, const ElementKey& key) {
    putElementKey(w, key);
}
ElementKey Element::read(ByteReader& r) {
    return readElementKey(r);
}

void KeySet::put(ByteWriter& w, const ElementKeys& keys) {
    w.putU32(static_cast<std::uint32_t>(keys.size()));
    for (const ElementKey& key : keys)
        putElementKey(w, key);
}
ElementKeys KeySet::read(ByteReader& r) {
    ElementKeys keys;
    const std::uint64_t n = r.checkCount(r.u32(), Element::minSize);
    for (std::uint64_t i = 0; i < n; ++i)
        keys.insert(readElementKey(r));
    return keys;
}

template <class R>
void Record<R>::put(ByteWriter& w, const R& m) {
    visitRecord(m, [&]<class Form>(const auto& field) { Form::put(w, field); });
}
template <class R>
R Record<R>::read(ByteReader& r) {
    R m;
    visitRecord(m, [&]<class Form>(auto& field) { field = Form::read(r); });
    return m;
}

template <class Item>
void List16<Item>::put(ByteWriter& w, const Value& m) {
    const std::uint16_t n = static_cast<std::uint16_t>(std::min<std::size_t>(m.size(), 0xFFFF));
    w.putU16(n);
    for (std::size_t i = 0; i < n; ++i)
        Item::put(w, m[i]);
}
template <class Item>
auto List16<Item>::read(ByteReader& r) -> Value {
    const std::uint64_t n = r.checkCount(r.u16(), minSizeOf<Item>);
    Value m;
    m.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i)
        m.push_back(Item::read(r));
    return m;
}

void LiveUnit::put(ByteWriter& w, const SessionLiveUnit& u) {
    w.putU16(u.objectId);
    w.putU8(u.flags);
    w.putU8(u.team);
    I16::put(w, u.x);
    I16::put(w, u.y);
    w.putString16(u.name);
    w.putU16(u.thingType);
    w.putU8(u.pose);
    w.putU8(u.extra);
    if (u.flags & 1) {
        w.putU8(u.animation);
        w.putU32(u.playerValue1);
        w.putU32(u.playerValue2);
    }
}
SessionLiveUnit LiveUnit::read(ByteReader& r) {
    SessionLiveUnit u;
    u.objectId = r.u16();
    u.flags = r.u8();
    u.team = r.u8();
    u.x = I16::read(r);
    u.y = I16::read(r);
    u.name = r.string(r.u16());
    u.thingType = r.u16();
    u.pose = r.u8();
    u.extra = r.u8();
    if (u.flags & 1) {
        u.animation = r.u8();
        u.playerValue1 = r.u32();
        u.playerValue2 = r.u32();
    }
    return u;
}

} // namespace session_wire

#define QOR_SESSION_RECORD_BEGIN(Record)
#define QOR_SESSION_FIELD(form, name)
#define QOR_SESSION_FIELD_INIT(form, name, value)
#define QOR_SESSION_RECORD_END(Record)
#undef QOR_SESSION_PAYLOAD
#define QOR_SESSION_PAYLOAD(Name, form, label, reading)                                                 \
    Bytes encodeSession##Name(session_wire::form::Param m) {                                            \
        ByteWriter w;                                                                                   \
        session_wire::form::put(w, m);                                                                  \
        return std::move(w.bytes);                                                                      \
    }                                                                                                   \
    session_wire::form::Value decodeSession##Name(const std::uint8_t* data, std::size_t size) {         \
        return readWhole(data, size, label, [](ByteReader& r) { return session_wire::form::read(r); }); \
    }
#include "mapedit/session/session_messages.def"
#undef QOR_SESSION_RECORD_BEGIN
#undef QOR_SESSION_FIELD
#undef QOR_SESSION_FIELD_INIT
#undef QOR_SESSION_RECORD_END
#undef QOR_SESSION_PAYLOAD
#undef QOR_SESSION_HAND_PAYLOAD
#undef QOR_SESSION_KIND

std::string_view roleName(std::uint8_t role) {
    static constexpr std::string_view names[] = {"player", "viewer", "editor", "host"};
    return role < 4 ? names[role] : "?";
}

std::string_view memberStateName(std::uint8_t state) {
    static constexpr std::string_view names[] = {"editing", "idle", "playing"};
    return state < 3 ? names[state] : "?";
}

std::string readModPath(ByteReader& r) {
    std::string path = r.string(r.u16());
    if (!isModFileName(path))
        fail("session mod: a path outside the mod's folder");
    return path;
}

SessionOpHead peekSessionOp(const std::uint8_t* data, std::size_t size) {
    ByteReader r(data, size, "session Op");
    SessionOpHead head;
    head.token = r.u32();
    r.u32(); // the packed edit's length, then its method and unpacked size
    r.u8();
    head.editSize = r.u32();
    return head;
}

// Hand-written codecs: Join reads what it is given, ModProject and ModFile
// check across fields.

Bytes encodeSessionJoin(const SessionJoin& m) {
    ByteWriter w;
    w.putU32(m.flags);
    return std::move(w.bytes);
}

SessionJoin decodeSessionJoin(const std::uint8_t* data, std::size_t size) {
    return SessionJoin{size < 4 ? 0 : loadLe32(data)};
}

Bytes encodeSessionModProject(const SessionModProject& m) {
    using FileInfo = session_wire::Record<SessionModFileInfo>;
    ByteWriter w;
    w.putString16(m.id);
    w.putString16(m.name);
    const std::size_t n = std::min(m.files.size(), sessionModFileCountCap);
    w.putU16(static_cast<std::uint16_t>(n));
    for (std::size_t i = 0; i < n; ++i)
        FileInfo::put(w, m.files[i]);
    return std::move(w.bytes);
}

SessionModProject decodeSessionModProject(const std::uint8_t* data, std::size_t size) {
    return readWhole(data, size, "session ModProject", [](ByteReader& r) {
        SessionModProject m;
        m.id = r.string(r.u16());
        m.name = r.string(r.u16());
        if (m.id.empty() || m.id.size() > 32 || m.name.size() > 64)
            fail("session mod: a bad id or name");
        const std::uint16_t n = r.u16();
        if (n > sessionModFileCountCap)
            fail("session mod: too many files");
        using FileInfo = session_wire::Record<SessionModFileInfo>;
        r.checkCount(n, session_wire::minSizeOf<FileInfo>);
        m.files.reserve(n);
        std::uint64_t total = 0;
        for (std::uint16_t i = 0; i < n; ++i) {
            SessionModFileInfo f = FileInfo::read(r);
            total += f.size;
            if (f.size > sessionModFileCap || total > sessionModTotalCap)
                fail("session mod: over the caps");
            m.files.push_back(std::move(f));
        }
        return m;
    });
}

Bytes encodeSessionModFile(const SessionModFile& m) {
    ByteWriter w;
    w.putString16(m.path);
    w.putU32(m.version);
    session_wire::Bool::put(w, m.deleted);
    const Bytes packed = m.deleted ? packBytes(nullptr, 0) : packBytes(m.data.data(), m.data.size());
    w.putBytes(packed.data(), packed.size());
    return std::move(w.bytes);
}

SessionModFile decodeSessionModFile(const std::uint8_t* data, std::size_t size) {
    ByteReader r(data, size, "session ModFile");
    SessionModFile m;
    m.path = readModPath(r);
    m.version = r.u32();
    const std::uint8_t del = r.u8();
    if (del > 1)
        fail("session mod: a bad file flag");
    m.deleted = del == 1;
    const std::span<const std::uint8_t> packed = r.take(r.remaining());
    if (packed.size() < 5)
        fail("session mod: a file cut short");
    const std::uint32_t declared = loadLe32(packed.data() + 1);
    if (declared > sessionModFileCap || (m.deleted && declared != 0))
        fail("session mod: a file over the caps");
    m.data = unpackBytes(packed.data(), packed.size(), sessionModFileCap);
    if (m.data.size() != declared)
        fail("session mod: a file's size doesn't match");
    return m;
}

} // namespace qor::mapedit
