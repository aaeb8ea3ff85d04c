// Every kind of the message table, walked from the table itself: each
// payload filled in every field (by the field's wire form) comes back as it
// was and re-encodes to the same bytes, and the kinds map as the table says.

#include "mapedit/session/session_messages.h"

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
#define QOR_SESSION_KIND(Kind, number, carries)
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
        const bool found = withSessionKind(static_cast<std::uint8_t>(kind), [&]<class P>() {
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
        EXPECT_FALSE(withSessionKind(unknown, []<class P>() {})) << int(unknown);
}

} // namespace
