// Every kind of the message table, walked from the table itself: each
// payload filled in every field (by the field's wire form) comes back as it
// was and re-encodes to the same bytes, the kinds map as the table says, and
// each side reads the kinds the table gives it, from the senders it names.

#include "mapedit/session/session_messages.h"

#include "qor/core/format_error.h"

#include <gtest/gtest.h>

#include <concepts>
#include <set>
#include <string>

namespace {

using namespace qor::mapedit;
using Bytes = std::vector<std::uint8_t>;

// A value in range for each form, none of them a default.
struct Filler {
    template <class Form>
    void operator()(typename Form::Value& v) const {
        namespace w = session_wire;
        if constexpr (std::same_as<Form, w::U8>)
            v = 7; // a live unit with bit 0: a player, the player fields travel
        else if constexpr (std::same_as<Form, w::U16>)
            v = 0xBEEF;
        else if constexpr (std::same_as<Form, w::U32>)
            v = 0x12345; // under a mod file's cap
        else if constexpr (std::same_as<Form, w::I16>)
            v = -1234;
        else if constexpr (std::same_as<Form, w::F32>)
            v = -2.5f;
        else if constexpr (std::same_as<Form, w::Bool>)
            v = true;
        else if constexpr (std::same_as<Form, w::Text>)
            v = "text";
        else if constexpr (std::same_as<Form, w::Packed>)
            v = Bytes(300, 'p');
        else if constexpr (std::same_as<Form, w::Role>)
            v = 2;
        else if constexpr (std::same_as<Form, w::RejectReason>)
            v = 3;
        else if constexpr (std::same_as<Form, w::MemberState>)
            v = 1;
        else if constexpr (std::same_as<Form, w::ModPath>)
            v = "ui/a.luau";
        else if constexpr (std::same_as<Form, w::ModLockFlags>)
            v = 3;
        else if constexpr (std::same_as<Form, w::Element>)
            v = elementKey(ElementKind::Wall, 4, -5);
        else if constexpr (std::same_as<Form, w::KeySet>)
            v = {wholeScriptKey(), elementKey(ElementKind::Object, 9)};
        else
            v = {fill(typename Form::Value::value_type{}), fill(typename Form::Value::value_type{})};
    }

    template <class R>
    static R fill(R m);
};

#define QOR_SESSION_RECORD_BEGIN(Record)    \
    template <>                             \
    Record Filler::fill<Record>(Record m) { \
        const Filler f;
#define QOR_SESSION_FIELD(form, name) f.operator()<session_wire::form>(m.name);
#define QOR_SESSION_FIELD_INIT(form, name, value) QOR_SESSION_FIELD(form, name)
#define QOR_SESSION_RECORD_END(Record) \
    return m;                          \
    }
#define QOR_SESSION_PAYLOAD(Name, form, label, reading)
#define QOR_SESSION_HAND_PAYLOAD(Name, Value, encode, decode, reading)
#define QOR_SESSION_KIND(Kind, number, carries, client, sender)
#include "mapedit/session/session_messages.def"
#undef QOR_SESSION_RECORD_BEGIN
#undef QOR_SESSION_FIELD
#undef QOR_SESSION_FIELD_INIT
#undef QOR_SESSION_RECORD_END
#undef QOR_SESSION_PAYLOAD
#undef QOR_SESSION_HAND_PAYLOAD
#undef QOR_SESSION_KIND

template <class Value>
Value sample() {
    if constexpr (std::same_as<Value, std::uint32_t>) {
        return 0xDEADBEEF;
    } else if constexpr (std::same_as<Value, std::string>) {
        return "hello";
    } else if constexpr (std::same_as<Value, ElementKey>) {
        return elementKey(ElementKind::Script, 0, 0, "Spawn");
    } else if constexpr (std::same_as<Value, LockTable>) {
        LockTable t;
        t.take(3, {wholeScriptKey(), elementKey(ElementKind::Tile, 1, 2)}, 0);
        return t;
    } else if constexpr (std::same_as<Value, SessionModFile>) {
        Value m = Filler::fill(Value{});
        m.deleted = false; // a deletion carries no data
        return m;
    } else if constexpr (requires { typename Value::value_type; }) {
        return {Filler::fill(typename Value::value_type{}), Filler::fill(typename Value::value_type{})};
    } else {
        return Filler::fill(Value{});
    }
}

TEST(SessionMessageTable, EveryKindsPayloadComesBackAsItWas) {
    std::set<std::string_view> payloads;
    int kinds = 0;
    int lastNumber = 0;
    forEachSessionKind([&]<SessionKind kind, class P>() {
        ++kinds;
        const int number = static_cast<int>(kind);
        EXPECT_EQ(number, lastNumber + 1) << "kinds go up one by one";
        lastNumber = number;
        if constexpr (requires { P::decode; }) {
            payloads.insert(P::name);
            const auto value = sample<typename P::Value>();
            const Bytes bytes = P::encode(value);
            EXPECT_EQ(P::decode(bytes.data(), bytes.size()), value) << P::name;
            const auto again = P::decode(bytes.data(), bytes.size());
            EXPECT_EQ(P::encode(again), bytes) << P::name;
            if constexpr (P::reading == SessionReading::Strict) {
                Bytes cut = bytes;
                cut.pop_back();
                EXPECT_ANY_THROW(P::decode(cut.data(), cut.size())) << P::name << ": cut short";
            }
        }
    });
    EXPECT_EQ(kinds, 36);
    // Every payload is some kind's.
    std::size_t listed = 0;
    forEachSessionPayload([&]<class P>() {
        ++listed;
        EXPECT_TRUE(payloads.contains(P::name)) << P::name << " is carried by no kind";
    });
    EXPECT_EQ(listed, sessionPayloadCount);
    EXPECT_EQ(payloads.size(), sessionPayloadCount);
}

TEST(SessionMessageTable, KindsFindTheirPayloads) {
    auto payloadOf = [](SessionKind kind) {
        std::string_view name = "none";
        const bool found = withSessionKind(static_cast<std::uint8_t>(kind), [&]<SessionKind, class P>() {
            if constexpr (requires { P::name; })
                name = P::name;
        });
        EXPECT_TRUE(found);
        return name;
    };
    EXPECT_EQ(payloadOf(SessionKind::EditOp), "Op");
    EXPECT_EQ(payloadOf(SessionKind::AskToEdit), "Text");
    EXPECT_EQ(payloadOf(SessionKind::LockGrant), "Lock");
    EXPECT_EQ(payloadOf(SessionKind::LockList), "LockTable");
    EXPECT_EQ(payloadOf(SessionKind::JumpIn), "U32");
    EXPECT_EQ(payloadOf(SessionKind::PublishMod), "none");
    EXPECT_EQ(payloadOf(SessionKind::Chunk), "none");
    for (const std::uint8_t unknown : {0, 37, 255})
        EXPECT_FALSE(withSessionKind(unknown, []<SessionKind, class P>() {})) << int(unknown);
}

TEST(SessionMessageTable, EachSideReadsItsKindsFromItsSenders) {
    // The kinds a member's client leaves alone: what only members send, and
    // the chunks, which are put together before either side looks.
    const std::set<int> clientIgnores = {2, 4, 6, 8, 9, 14, 17, 19, 22, 24, 25, 27, 30, 35, 36};
    const std::set<int> both = {18, 29, 34};
    forEachSessionKind([&]<SessionKind kind, class P>() {
        const int number = static_cast<int>(kind);
        EXPECT_EQ(sessionClientReads(kind), !clientIgnores.contains(number)) << number;
        if (number == 27)
            EXPECT_FALSE(sessionHostReads(kind));
        else
            EXPECT_EQ(sessionHostReads(kind), clientIgnores.contains(number) || both.contains(number)) << number;
    });
    const std::vector<std::pair<SessionKind, SessionSender>> senders = {
        {SessionKind::Join, SessionSender::Anyone},           {SessionKind::AskToEdit, SessionSender::Joined},
        {SessionKind::EditOp, SessionSender::Joined},         {SessionKind::LockRequest, SessionSender::Joined},
        {SessionKind::Park, SessionSender::Joined},           {SessionKind::JumpIn, SessionSender::Joined},
        {SessionKind::Presence, SessionSender::EditorOrHost}, {SessionKind::ReloadScripts, SessionSender::EditorOrHost},
        {SessionKind::Answer, SessionSender::Host},           {SessionKind::Revoke, SessionSender::Host},
        {SessionKind::ForceRelease, SessionSender::Host},     {SessionKind::Publish, SessionSender::Host},
        {SessionKind::PlayTest, SessionSender::Host},         {SessionKind::Settings, SessionSender::Host},
        {SessionKind::ModFile, SessionSender::ModMember},     {SessionKind::ModLock, SessionSender::ModMember},
        {SessionKind::PublishMod, SessionSender::ModHost},    {SessionKind::Hello, SessionSender::Nobody},
        {SessionKind::Committed, SessionSender::Nobody},
    };
    for (const auto& [kind, sender] : senders)
        EXPECT_EQ(sessionSender(kind), sender) << static_cast<int>(kind);
    for (const std::uint8_t unknown : {0, 37, 255}) {
        EXPECT_EQ(sessionSender(static_cast<SessionKind>(unknown)), SessionSender::Nobody);
        EXPECT_FALSE(sessionClientReads(static_cast<SessionKind>(unknown)));
    }
}

// A side's dispatch hands each kind's payload, read, to its handler; the
// kinds the side doesn't read reach nothing.
struct Seen {
    std::vector<std::string> calls;
    void operator()(SessionKindTag<SessionKind::Hello>, const SessionHello& m) {
        calls.push_back("hello " + m.mapName);
    }
    void operator()(SessionKindTag<SessionKind::Sequence>, std::uint32_t n) {
        calls.push_back("sequence " + std::to_string(n));
    }
    void operator()(SessionKindTag<SessionKind::EditOp>, SessionPayloadBytes<SessionOpPayload> p) {
        calls.push_back("op of " + std::to_string(p.size) + " token " + std::to_string(p.read().token));
    }
    void operator()(SessionKindTag<SessionKind::PublishMod>) { calls.push_back("publish mod"); }
};

constexpr bool seenReads(SessionKind kind) {
    return kind == SessionKind::Hello || kind == SessionKind::Sequence || kind == SessionKind::EditOp ||
           kind == SessionKind::PublishMod;
}

TEST(SessionMessageTable, DispatchHandsEachKindItsPayload) {
    Seen seen;
    auto feed = [&](SessionKind kind, const Bytes& payload) {
        return dispatchSessionMessage<seenReads>(static_cast<std::uint8_t>(kind), payload.data(), payload.size(), seen);
    };
    EXPECT_TRUE(feed(SessionKind::Hello, encodeSessionHello({0, 1, true, 0, 2, "arena"})));
    EXPECT_TRUE(feed(SessionKind::Sequence, encodeSessionU32(42)));
    const Bytes op = encodeSessionOp({7, {}, 0});
    EXPECT_TRUE(feed(SessionKind::EditOp, op));
    EXPECT_TRUE(feed(SessionKind::PublishMod, {}));
    EXPECT_FALSE(feed(SessionKind::Text, encodeSessionText("not read here")));
    EXPECT_FALSE(feed(static_cast<SessionKind>(40), {}));
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"hello arena", "sequence 42",
                                                    "op of " + std::to_string(op.size()) + " token 7", "publish mod"}));
    // A payload its reader refuses throws before any handler runs.
    Bytes longer = encodeSessionU32(1);
    longer.push_back(0);
    EXPECT_THROW(feed(SessionKind::Sequence, longer), qor::FormatError);
    EXPECT_EQ(seen.calls.size(), 4u);
}

} // namespace
