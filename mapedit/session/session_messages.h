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
#include <type_traits>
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
#define QOR_SESSION_KIND(Kind, number, Payload, client, sender) Kind = number,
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
#define QOR_SESSION_KIND(Kind, number, Payload, client, sender)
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

// Whom the host takes a kind from (the table's last column).
enum class SessionSender : std::uint8_t {
    Nobody,       // only the host sends it
    Anyone,       // any member, joined or not
    Joined,       // any joined member
    EditorOrHost, // a joined member whose role is editor or host
    Host,         // the host's own member
    ModMember,    // a joined member taking part in the mod, while the session carries one
    ModHost,      // the host's own member, so taking part
};

#undef QOR_SESSION_PAYLOAD
#undef QOR_SESSION_HAND_PAYLOAD
#undef QOR_SESSION_KIND
#define QOR_SESSION_PAYLOAD(Name, form, label, reading)
#define QOR_SESSION_HAND_PAYLOAD(Name, Value, encode, decode, reading)

// Nobody for a number that is no kind of the table's.
constexpr SessionSender sessionSender(SessionKind kind) {
    switch (kind) {
#define QOR_SESSION_KIND(Kind, number, carries, client, sender) \
    case SessionKind::Kind:                                     \
        return SessionSender::sender;
#include "mapedit/session/session_messages.def"
#undef QOR_SESSION_KIND
    }
    return SessionSender::Nobody;
}

// Whether a member's session client reads a kind (the table's fourth column).
enum class SessionClientReading : std::uint8_t { Read, Ignored };

// False for a number that is no kind of the table's.
constexpr bool sessionClientReads(SessionKind kind) {
    switch (kind) {
#define QOR_SESSION_KIND(Kind, number, carries, client, sender) \
    case SessionKind::Kind:                                     \
        return SessionClientReading::client == SessionClientReading::Read;
#include "mapedit/session/session_messages.def"
#undef QOR_SESSION_KIND
    }
    return false;
}

constexpr bool sessionHostReads(SessionKind kind) {
    return sessionSender(kind) != SessionSender::Nobody;
}

// Calls f.template operator()<kind, Payload>() once per kind, in the
// table's order; Payload is SessionNonePayload or SessionChunkPayload for
// the kinds without a codec here.
template <class F>
constexpr void forEachSessionKind(F&& f) {
#define QOR_SESSION_KIND(Kind, number, carries, client, sender) \
    f.template operator()<SessionKind::Kind, Session##carries##Payload>();
#include "mapedit/session/session_messages.def"
#undef QOR_SESSION_KIND
}

// Calls f.template operator()<kind, Payload>() for the kind and the payload
// it carries; returns whether the kind is one of the table's.
template <class F>
bool withSessionKind(std::uint8_t kind, F&& f) {
    bool found = false;
    forEachSessionKind([&]<SessionKind k, class P>() {
        if (static_cast<std::uint8_t>(k) != kind)
            return;
        found = true;
        f.template operator()<k, P>();
    });
    return found;
}

// A kind as a type: a side's handlers are overloads on it, one per kind.
template <SessionKind K>
struct SessionKindTag {
    static constexpr SessionKind kind = K;
};

// A payload not read yet, for a handler that looks at some of its bytes
// before it reads the whole (an edit's size before unpacking it).
template <class P>
struct SessionPayloadBytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    typename P::Value read() const { return P::decode(data, size); }
};

// Whether `handle` has a handler for kind K carrying P: handle(tag) for a
// kind without a payload, else handle(tag, the payload's value) or
// handle(tag, SessionPayloadBytes<P>).
template <SessionKind K, class P, class H>
constexpr bool sessionHandles() {
    using Tag = SessionKindTag<K>;
    if constexpr (std::is_same_v<P, SessionNonePayload> || std::is_same_v<P, SessionChunkPayload>)
        return std::is_invocable_v<H&, Tag>;
    else
        return std::is_invocable_v<H&, Tag, typename P::Value> || std::is_invocable_v<H&, Tag, SessionPayloadBytes<P>>;
}

// One whole message for the side whose kinds `reads` picks: reads its
// payload with its kind's reader (which throws FormatError) and hands it to
// `handle`'s overload for the kind. It does not compile unless `handle` has
// a handler for every kind the side reads and for no other, so a kind added
// to the table is taken up by each side, or left alone on purpose. Returns
// whether the side reads the kind; a kind it doesn't is not looked at.
template <bool (*reads)(SessionKind), class H>
bool dispatchSessionMessage(std::uint8_t kind, const std::uint8_t* data, std::size_t size, H&& handle) {
    bool read = false;
    withSessionKind(kind, [&]<SessionKind K, class P>() {
        constexpr bool handled = sessionHandles<K, P, H>();
        if constexpr (!reads(K)) {
            static_assert(!handled, "a handler for a kind this side does not read");
        } else {
            static_assert(handled, "a kind this side reads has no handler");
            if constexpr (handled) {
                read = true;
                using Tag = SessionKindTag<K>;
                if constexpr (std::is_same_v<P, SessionNonePayload>)
                    handle(Tag{});
                else if constexpr (std::is_invocable_v<H&, Tag, typename P::Value>)
                    handle(Tag{}, P::decode(data, size));
                else
                    handle(Tag{}, SessionPayloadBytes<P>{data, size});
            }
        }
    });
    return read;
}

#undef QOR_SESSION_RECORD_BEGIN
#undef QOR_SESSION_FIELD
#undef QOR_SESSION_FIELD_INIT
#undef QOR_SESSION_RECORD_END
#undef QOR_SESSION_PAYLOAD
#undef QOR_SESSION_HAND_PAYLOAD
#undef QOR_SESSION_KIND

} // namespace qor::mapedit
