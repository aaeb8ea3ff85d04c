#pragma once

// The records of the edit session's messages and their codecs, made from
// the one table in session_messages.def. Every payload comes from a peer:
// decoders read with a labelled ByteReader, check every count before
// reserving, and (but for Join and ModFile) require the payload to be used
// up. Failures are FormatError; texts begin "map editor session: " for the
// protocol and "session mod: " for mod transfers.

#include "mapedit/session/element_key.h"
#include "mapedit/session/lock_table.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor {
class ByteReader;
class ByteWriter;
} // namespace qor

namespace qor::mapedit {

#define QOR_SESSION_RECORD_BEGIN(Record)
#define QOR_SESSION_FIELD(form, name)
#define QOR_SESSION_FIELD_INIT(form, name, value)
#define QOR_SESSION_RECORD_END(Record)
#define QOR_SESSION_PAYLOAD(Name, form, label, reading)
#define QOR_SESSION_HAND_PAYLOAD(Name, Value, encode, decode, reading)
#define QOR_SESSION_KIND(Kind, number, Payload) Kind = number,
enum class SessionKind : std::uint8_t {
#include "mapedit/session/session_messages.def"
};
#undef QOR_SESSION_KIND

// "player", "viewer", "editor", "host"; "?" for any other value.
std::string_view roleName(std::uint8_t role);
// "editing", "idle", "playing"; "?" for any other value.
std::string_view memberStateName(std::uint8_t state);

// A mod's caps as the session carries them.
inline constexpr std::uint32_t sessionModFileCap = 4u << 20;
inline constexpr std::uint64_t sessionModTotalCap = std::uint64_t{24} << 20;
inline constexpr std::size_t sessionModFileCountCap = 320;

// How each field travels: the value it is held in, what its writer takes,
// the fewest bytes it takes on the wire (for counts checked before
// reserving), its writer and its reader.
namespace session_wire {

template <class V, std::size_t fewest, class P = V>
struct FormOf {
    using Value = V;
    using Param = P;
    static constexpr std::size_t minSize = fewest;
};

#define QOR_SESSION_FORM(Form, V, fewest, P)     \
    struct Form : FormOf<V, fewest, P> {         \
        static void put(ByteWriter& w, Param v); \
        static Value read(ByteReader& r);        \
    };
QOR_SESSION_FORM(U8, std::uint8_t, 1, std::uint8_t)
QOR_SESSION_FORM(U16, std::uint16_t, 2, std::uint16_t)
QOR_SESSION_FORM(U32, std::uint32_t, 4, std::uint32_t)
QOR_SESSION_FORM(I16, std::int16_t, 2, std::int16_t) // as a u16, bit for bit
QOR_SESSION_FORM(F32, float, 4, float)
QOR_SESSION_FORM(Bool, bool, 1, bool)                    // a byte: 1 written, anything but 0 read as true
QOR_SESSION_FORM(Text, std::string, 2, std::string_view) // u16-counted, cut at 65,535 bytes
// A u32 length, then the bytes packed (session_packets.h).
QOR_SESSION_FORM(Packed, std::vector<std::uint8_t>, 4, const std::vector<std::uint8_t>&)
QOR_SESSION_FORM(Role, std::uint8_t, 1, std::uint8_t)         // 0 to 3, "unknown role" past
QOR_SESSION_FORM(RejectReason, std::uint8_t, 1, std::uint8_t) // 1 to 4, "unknown reject reason" else
QOR_SESSION_FORM(MemberState, std::uint8_t, 1, std::uint8_t)  // 0 to 2, read as 0 past
QOR_SESSION_FORM(ModPath, std::string, 2, std::string_view)   // a Text that readModPath checks
QOR_SESSION_FORM(ModLockFlags, std::uint8_t, 1, std::uint8_t) // 0 to 3, "a bad lock flag" past
QOR_SESSION_FORM(Element, ElementKey, 11, const ElementKey&)  // putElementKey, readElementKey
QOR_SESSION_FORM(KeySet, ElementKeys, 4, const ElementKeys&)  // u32-counted keys; a repeat counts once
#undef QOR_SESSION_FORM

// A record, field by field as the table lists them.
template <class R>
struct Record {
    using Value = R;
    using Param = const R&;
    static void put(ByteWriter& w, const R& m);
    static R read(ByteReader& r);
};

// A u16 count (a writer sends the first 65,535), then the items.
template <class Item>
struct List16 {
    using Value = std::vector<typename Item::Value>;
    using Param = const Value&;
    static constexpr std::size_t minSize = 2;
    static void put(ByteWriter& w, const Value& m);
    static Value read(ByteReader& r);
};

template <class R>
using Records16 = List16<Record<R>>;

struct LiveUnit;
using LiveUnits = List16<LiveUnit>;

} // namespace session_wire

#undef QOR_SESSION_RECORD_BEGIN
#undef QOR_SESSION_FIELD
#undef QOR_SESSION_FIELD_INIT
#undef QOR_SESSION_RECORD_END
#define QOR_SESSION_RECORD_BEGIN(Record) struct Record {
#define QOR_SESSION_FIELD(form, name) session_wire::form::Value name{};
#define QOR_SESSION_FIELD_INIT(form, name, value) session_wire::form::Value name = value;
#define QOR_SESSION_RECORD_END(Record)              \
    bool operator==(const Record&) const = default; \
    }                                               \
    ;
#define QOR_SESSION_KIND(Kind, number, Payload)
#include "mapedit/session/session_messages.def"
#undef QOR_SESSION_RECORD_BEGIN
#undef QOR_SESSION_FIELD
#undef QOR_SESSION_FIELD_INIT
#undef QOR_SESSION_RECORD_END

namespace session_wire {
// A live unit: the player's three fields only when its flags' bit 0 is set.
struct LiveUnit : FormOf<SessionLiveUnit, 14, const SessionLiveUnit&> {
    static void put(ByteWriter& w, Param v);
    static Value read(ByteReader& r);
};
} // namespace session_wire

#define QOR_SESSION_RECORD_BEGIN(Record)
#define QOR_SESSION_FIELD(form, name)
#define QOR_SESSION_FIELD_INIT(form, name, value)
#define QOR_SESSION_RECORD_END(Record)

// The codecs of the payloads read field by field.
#undef QOR_SESSION_PAYLOAD
#undef QOR_SESSION_HAND_PAYLOAD
#define QOR_SESSION_PAYLOAD(Name, form, label, reading)                         \
    std::vector<std::uint8_t> encodeSession##Name(session_wire::form::Param m); \
    session_wire::form::Value decodeSession##Name(const std::uint8_t* data, std::size_t size);
#define QOR_SESSION_HAND_PAYLOAD(Name, Value, encode, decode, reading)
#include "mapedit/session/session_messages.def"
#undef QOR_SESSION_PAYLOAD

// The codecs written by hand (LockTable's is in lock_table.h).
std::vector<std::uint8_t> encodeSessionJoin(const SessionJoin& m);
SessionJoin decodeSessionJoin(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionModProject(const SessionModProject& m);
SessionModProject decodeSessionModProject(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeSessionModFile(const SessionModFile& m);
SessionModFile decodeSessionModFile(const std::uint8_t* data, std::size_t size);

// An Op's token and the size its packed edit unpacks to, read without
// unpacking it (the reader's FormatError for a payload too short for them).
struct SessionOpHead {
    std::uint32_t token = 0;
    std::uint32_t editSize = 0;
};
SessionOpHead peekSessionOp(const std::uint8_t* data, std::size_t size);

// A text naming a file of the session's mod: FormatError "session mod: a
// path outside the mod's folder" for a name a mod's folder can't hold.
std::string readModPath(ByteReader& r);

// Strict: every byte is a field's and the end is required, so what decodes
// encodes to the same bytes. Lenient: the codec takes what it is given.
enum class SessionReading : std::uint8_t { Strict, Lenient };

// Each payload as a type for code that walks every kind (the fuzz target,
// the table's tests): its name, its reading, its value, encode and decode.
#undef QOR_SESSION_HAND_PAYLOAD
#define QOR_SESSION_PAYLOAD(Name, form, label, reading_)                                                            \
    struct Session##Name##Payload {                                                                                 \
        using Value = session_wire::form::Value;                                                                    \
        static constexpr std::string_view name = #Name;                                                             \
        static constexpr SessionReading reading = SessionReading::reading_;                                         \
        static std::vector<std::uint8_t> encode(session_wire::form::Param m) { return encodeSession##Name(m); }     \
        static Value decode(const std::uint8_t* data, std::size_t size) { return decodeSession##Name(data, size); } \
    };
#define QOR_SESSION_HAND_PAYLOAD(Name, Value_, encode_, decode_, reading_)                              \
    struct Session##Name##Payload {                                                                     \
        using Value = Value_;                                                                           \
        static constexpr std::string_view name = #Name;                                                 \
        static constexpr SessionReading reading = SessionReading::reading_;                             \
        static std::vector<std::uint8_t> encode(const Value& m) { return encode_(m); }                  \
        static Value decode(const std::uint8_t* data, std::size_t size) { return decode_(data, size); } \
    };
#include "mapedit/session/session_messages.def"
// The kinds that carry no payload of their own.
struct SessionNonePayload {};
struct SessionChunkPayload {};

// Calls f.template operator()<Payload>() once per payload, in the table's
// order.
template <class F>
constexpr void forEachSessionPayload(F&& f) {
#undef QOR_SESSION_PAYLOAD
#undef QOR_SESSION_HAND_PAYLOAD
#define QOR_SESSION_PAYLOAD(Name, form, label, reading) f.template operator()<Session##Name##Payload>();
#define QOR_SESSION_HAND_PAYLOAD(Name, Value, encode, decode, reading) f.template operator()<Session##Name##Payload>();
#include "mapedit/session/session_messages.def"
}

inline constexpr std::size_t sessionPayloadCount = [] {
    std::size_t n = 0;
    forEachSessionPayload([&]<class P>() { ++n; });
    return n;
}();

// Calls f.template operator()<kind, Payload>() once per kind, in the
// table's order; Payload is SessionNonePayload or SessionChunkPayload for
// the kinds without a codec here.
template <class F>
constexpr void forEachSessionKind(F&& f) {
#undef QOR_SESSION_PAYLOAD
#undef QOR_SESSION_HAND_PAYLOAD
#undef QOR_SESSION_KIND
#define QOR_SESSION_PAYLOAD(Name, form, label, reading)
#define QOR_SESSION_HAND_PAYLOAD(Name, Value, encode, decode, reading)
#define QOR_SESSION_KIND(Kind, number, carries) f.template operator()<SessionKind::Kind, Session##carries##Payload>();
#include "mapedit/session/session_messages.def"
}

// Calls f.template operator()<Payload>() for the payload the kind carries;
// returns whether the kind is one of the table's.
template <class F>
bool withSessionKind(std::uint8_t kind, F&& f) {
    bool found = false;
    forEachSessionKind([&]<SessionKind k, class P>() {
        if (static_cast<std::uint8_t>(k) != kind)
            return;
        found = true;
        f.template operator()<P>();
    });
    return found;
}

#undef QOR_SESSION_RECORD_BEGIN
#undef QOR_SESSION_FIELD
#undef QOR_SESSION_FIELD_INIT
#undef QOR_SESSION_RECORD_END
#undef QOR_SESSION_PAYLOAD
#undef QOR_SESSION_HAND_PAYLOAD
#undef QOR_SESSION_KIND

} // namespace qor::mapedit
