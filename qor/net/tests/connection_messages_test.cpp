#include "qor/net/connection_messages.h"

#include "qor/core/format_error.h"
#include "qor/net/message_table.h"
#include "qor/net/utf16_field.h"

#include <gtest/gtest.h>

#include <vector>

namespace qor::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

template <class M>
M roundTrip(const M& message) {
    Bytes bytes = encodeToBytes(message);
    EXPECT_EQ(bytes.size(), encodedSize(message));
    EXPECT_EQ(bytes[0], M::kCode);
    ByteReader reader(bytes.data() + 1, bytes.size() - 1, messageInfo(M::kCode).name);
    M back = decode<M>(reader);
    EXPECT_TRUE(reader.atEnd());
    return back;
}

// Each fixed-size message, cut by one byte, fails with the end-of-data error.
template <class M>
void failsWhenCut(const M& message) {
    Bytes bytes = encodeToBytes(message);
    if (bytes.size() < 2)
        return;
    ByteReader reader(bytes.data() + 1, bytes.size() - 2, "cut");
    EXPECT_THROW(decode<M>(reader), FormatError) << int(M::kCode);
}

TEST(ConnectionMessages, WireExamples) {
    ByteWriter w;
    w.crcOn = true;
    encode(ServerClose{}, w);
    EXPECT_EQ(w.bytes, Bytes{0x0B});
    EXPECT_NE(w.crc, 0xFFFFFFFFu); // the code byte counted

    EXPECT_EQ(encodeToBytes(ServerAccept{0x00000107, 0x5A}), (Bytes{0x01, 0x07, 0x01, 0x00, 0x00, 0x5A}));

    ServerTryJoin join;
    setText(join.playerName, u"Wanderer", 24);
    join.playerClass = 2;
    setText(join.login, "wand", 23);
    join.version = kProtocolVersion;
    setText(join.profileText, "hi", 9);
    Bytes bytes = encodeToBytes(join);
    ASSERT_EQ(bytes.size(), 98u);
    EXPECT_EQ(Bytes(bytes.begin() + 78, bytes.begin() + 82), (Bytes{0x9A, 0x03, 0x01, 0x00}));
    EXPECT_EQ(roundTrip(join), join);
    EXPECT_EQ(utf16FromField(bytes.data() + 2, 50), u"Wanderer");

    EXPECT_EQ(encodeToBytes(ClientAccept{}).size(), 154u);
    EXPECT_EQ(encodeToBytes(ServerPassword{}).size(), 20u);
    EXPECT_EQ(encodeToBytes(ServerDiscover{}).size(), 10u);
    EXPECT_EQ(encodeToBytes(UseMap{}).size(), 41u);
    ServerInfo info;
    info.gameName = {'G', 0};
    EXPECT_EQ(encodeToBytes(info).size(), 72u);
}

TEST(ConnectionMessages, SizesAgreeWithTheTable) {
    auto check = [](const auto& message) {
        using M = std::decay_t<decltype(message)>;
        const std::uint16_t size = messageInfo(M::kCode).size;
        if (size != kVariableSize) {
            EXPECT_EQ(encodedSize(message), size) << messageInfo(M::kCode).name;
        }
    };
    check(ServerConnect{});
    check(ServerAccept{});
    check(Code2{});
    check(Code5{});
    check(ClientPing{});
    check(Code7{});
    check(ClientPong{});
    check(Code9{});
    check(ClientClose{});
    check(ServerDiscover{});
    check(ServerTryJoin{});
    check(PasswordRequired{});
    check(ServerPing{});
    check(ServerPassword{});
    check(ServerPong{});
    check(ServerError{});
    check(ServerJoinOk{});
    check(ServerJoinFail{});
    check(Code30{});
    check(Accepted{});
    check(ClientAccept{});
    check(ServerCloseAck{});
    check(ClientCloseAck{});
    check(Speed{});
    check(Ping{});
    check(Code37{});
    check(Code38{});
    check(Timestamp{});
    check(FullTimestamp{});
    check(NeedTimestamp{});
    check(SimulatedTimestamp{});
    check(UseMap{});
    check(JoinData{});
    check(ImportantAck{});
    check(IncomingClient{});
    check(OutgoingClient{});
    check(KeepAlive{});
    check(ClientReady{});
    check(KickNotification{});
    check(ServerQuit{});
    check(ReportAllLatency{});
    check(RateChange{});
}

TEST(ConnectionMessages, RoundTripAndCut) {
    ClientAccept accept;
    setText(accept.playerName, u"Ä player", 24);
    accept.value55 = 7;
    accept.look[3] = 9;
    accept.profileLow = 0xDEADBEEF;
    setText(accept.login, "login", 21);
    accept.questFlags = 0x80;
    EXPECT_EQ(roundTrip(accept), accept);
    failsWhenCut(accept);

    ServerInfo info;
    info.playerLimit = 32;
    info.marker1 = info.marker2 = 0x0F;
    setText(info.mapName, "estate");
    info.gameFlags = 0x1000;
    info.minPing = 0xFFFF;
    info.token = 0x01020304;
    info.gameName = {'A', 'B', 0};
    EXPECT_EQ(roundTrip(info), info);
    Bytes infoBytes = encodeToBytes(info);
    ByteReader shortInfo(infoBytes.data() + 1, 60, "SERVER_INFO"); // inside the fixed fields
    EXPECT_THROW(decode<ServerInfo>(shortInfo), FormatError);

    EXPECT_EQ(roundTrip(UseMap{{'m', 'a', 'p'}, 0x11223344, 99}).crc, 0x11223344u);
    EXPECT_EQ(roundTrip(ServerPing{3, 1234}).time, 1234u);
    EXPECT_EQ(roundTrip(ReportAllLatency{5, 80}).latency, 80);
    failsWhenCut(ServerTryJoin{});
    failsWhenCut(ServerPassword{});
    failsWhenCut(ServerAccept{});
    failsWhenCut(JoinData{});
    failsWhenCut(ReportAllLatency{});
}

TEST(ConnectionMessages, TrailingFields) {
    Bytes empty;
    ByteReader none(empty.data(), 0, "MSG_IMPORTANT");
    Important important = decode<Important>(none);
    EXPECT_EQ(important.value.value, 0u);
    EXPECT_FALSE(important.value.present);

    Bytes four{1, 2, 3, 4};
    ByteReader some(four.data(), four.size(), "MSG_IMPORTANT");
    EXPECT_EQ(decode<Important>(some).value.value, 0x04030201u);

    EXPECT_EQ(encodeToBytes(Important{{0, false}}), Bytes{0xAA});
    EXPECT_EQ(encodeToBytes(OutgoingClient{{0x0102, true}}), (Bytes{0xAE, 0x02, 0x01}));
}

TEST(ConnectionMessages, UseMapCutAndTrailing) {
    Bytes bytes = encodeToBytes(UseMap{});
    ByteReader cut(bytes.data() + 1, 38, "MSG_USE_MAP");
    try {
        decode<UseMap>(cut);
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "MSG_USE_MAP: unexpected end of data (need 4 bytes, have 2) at offset 36");
    }
    bytes.push_back(0);
    ByteReader extra(bytes.data() + 1, bytes.size() - 1, "MSG_USE_MAP");
    decode<UseMap>(extra);
    EXPECT_THROW(extra.expectEnd(), FormatError);
}

TEST(Utf16Field, StopsAtZeroAndOddLength) {
    const std::uint8_t bytes[] = {'a', 0, 'b', 0, 0, 0, 'c', 0};
    EXPECT_EQ(utf16FromField(bytes, 8), u"ab");
    EXPECT_EQ(utf16FromField(bytes, 3), u"a");
    EXPECT_EQ(utf16FromField(bytes, 0), u"");
}

} // namespace
} // namespace qor::net
