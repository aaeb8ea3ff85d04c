#include "qor/net/tests/message_catalogue.h"

#include "qor/core/format_error.h"
#include "qor/net/message_table.h"
#include "qor/net/tests/sub_message_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace qor::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

template <class T>
struct IsArray : std::false_type {};
template <class E, std::size_t N>
struct IsArray<std::array<E, N>> : std::true_type {};
template <class T>
struct IsTrailingField : std::false_type {};
template <class T>
struct IsTrailingField<Trailing<T>> : std::true_type {};
template <class T>
struct IsIfWholeField : std::false_type {};
template <class T>
struct IsIfWholeField<IfWhole<T>> : std::true_type {};

template <class T>
void fillRandom(T& field, std::mt19937& rng) {
    if constexpr (std::is_same_v<T, float>) {
        field = std::uniform_real_distribution<float>(-1e6f, 1e6f)(rng);
    } else if constexpr (std::is_integral_v<T>) {
        field = static_cast<T>(rng());
    } else if constexpr (std::is_same_v<T, Tail>) {
        field.resize(rng() % 17);
        for (auto& b : field)
            b = static_cast<std::uint8_t>(rng());
    } else if constexpr (IsTrailingField<T>::value || IsIfWholeField<T>::value) {
        field.present = true;
        fillRandom(field.value, rng);
    } else if constexpr (IsArray<T>::value) {
        for (auto& e : field)
            e = static_cast<typename T::value_type>(rng());
    } else {
        visitFields(field, [&](auto& inner) { fillRandom(inner, rng); });
    }
}

template <class M>
std::size_t headerSize() {
    return subCodeOf<M>() >= 0 ? 2 : 1;
}

// The table's size of a record's message in one direction (0: not that way).
template <class M>
std::uint16_t tableSize(Direction d) {
    const MessageInfo& info = messageInfo(M::kCode);
    if constexpr (subCodeOf<M>() >= 0) {
        const SubMessageInfo* sub = subMessageInfo(M::kCode, M::kSubCode);
        return sub == nullptr ? 0 : (d == Direction::ServerToClient ? sub->sizeToClient : sub->sizeToServer);
    } else {
        if (info.direction == "transport")
            return d == Direction::ServerToClient ? info.size : 0; // one size, checked once
        return d == Direction::ServerToClient ? info.sizeToClient : info.sizeToServer;
    }
}

TEST(MessageCatalogue, EveryCodeAndSubCodeHasOneRecord) {
    std::map<int, int> plain;                  // code -> records without a sub-code
    std::map<std::pair<int, int>, int> subbed; // (code, sub) -> records
    int total = 0;
    forEachMessageType([&]<class M>() {
        ++total;
        if constexpr (subCodeOf<M>() >= 0)
            ++subbed[{M::kCode, M::kSubCode}];
        else
            ++plain[M::kCode];
    });
    EXPECT_EQ(total, 345);
    std::set<int> subCoded;
    const std::vector<const SubMessageInfo*> rows = test::subMessageRows();
    for (const SubMessageInfo* row : rows) {
        subCoded.insert(row->code);
        EXPECT_EQ((subbed[{row->code, row->subCode}]), 1) << row->name;
    }
    EXPECT_EQ(subbed.size(), rows.size());
    for (int code = 0; code < 256; ++code) {
        const int expected = code <= 0xF1 && !subCoded.contains(code) ? 1 : 0;
        EXPECT_EQ(plain[code], expected) << messageInfo(static_cast<std::uint8_t>(code)).name;
    }
}

// Random bytes of the table's size decode whole and encode back to themselves,
// in each direction the message travels; every shorter prefix fails, except
// where only trailing fields or a tail are missing, and then it reads back
// as the part it consumed.
TEST(MessageCatalogue, TableSizesPrefixesAndRoundTrips) {
    std::mt19937 rng(31);
    forEachMessageType([&]<class M>() {
        const std::string name(messageInfo(M::kCode).name);
        const std::size_t header = headerSize<M>();
        for (Direction d : {Direction::ServerToClient, Direction::ClientToServer}) {
            const std::uint16_t size = tableSize<M>(d);
            if (size == 0 || size == kVariableSize)
                continue;
            Bytes bytes(size);
            for (auto& b : bytes)
                b = static_cast<std::uint8_t>(rng());
            bytes[0] = M::kCode;
            if (header == 2)
                bytes[1] = static_cast<std::uint8_t>(subCodeOf<M>());
            {
                ByteReader r(bytes.data() + header, size - header, name);
                const M message = decode<M>(r);
                EXPECT_TRUE(r.atEnd()) << name;
                EXPECT_EQ(encodeToBytes(message), bytes) << name;
                EXPECT_EQ(encodedSize(message), size) << name;
            }
            for (std::size_t cut = header; cut < size; ++cut) {
                ByteReader r(bytes.data() + header, cut - header, name);
                if (cut - header < minimumFieldSize<M>()) {
                    EXPECT_THROW(decode<M>(r), FormatError) << name << " cut at " << cut;
                    continue;
                }
                try {
                    const M message = decode<M>(r);
                    EXPECT_EQ(encodeToBytes(message), Bytes(bytes.begin(), bytes.begin() + header + r.position))
                        << name << " cut at " << cut;
                } catch (const FormatError&) {
                    // a trailing field cut in the middle
                }
            }
        }
        for (int round = 0; round < 4; ++round) {
            M message{};
            visitFields(message, [&](auto& field) { fillRandom(field, rng); });
            const Bytes bytes = encodeToBytes(message);
            ASSERT_EQ(bytes.size(), encodedSize(message)) << name;
            ByteReader r(bytes.data() + header, bytes.size() - header, name);
            EXPECT_EQ(decode<M>(r), message) << name;
            EXPECT_TRUE(r.atEnd()) << name;
        }
    });
}

// The variable messages: with their count fields filled to match, the table's
// length rule finds the length their encoder wrote.
TEST(MessageCatalogue, VariableLengthsMatchTheLengthRule) {
    auto lengthOf = [](const Bytes& b, Direction d) { return messageLength(b.data(), b.size(), d); };

    TextMessage text{1, 0x02, 0xFFFF, 0xFFFF, 3, 0, {'h', 'i', 0}};
    EXPECT_EQ(lengthOf(encodeToBytes(text), Direction::ClientToServer), 14);
    EXPECT_EQ(lengthOf(encodeToBytes(text), Direction::ServerToClient), 14);

    EXPECT_EQ(lengthOf(encodeToBytes(ServerCmd{0, 5, 2, {'a', 0, 'b', 0, 0, 0}}), Direction::ClientToServer), 11);
    EXPECT_EQ(lengthOf(encodeToBytes(MapSendPacket{0, 1, 3, {1, 2, 3}}), Direction::ServerToClient), 9);
    EXPECT_EQ(lengthOf(encodeToBytes(SeqImportant{7, 1, {0x36}}), Direction::ServerToClient), 5);
    EXPECT_EQ(lengthOf(encodeToBytes(InformString{0, {'k', 0}}), Direction::ServerToClient), 5);
    EXPECT_EQ(lengthOf(encodeToBytes(XferData{1, 0, 2, 2, {9, 9}}), Direction::ClientToServer), 10);
    EXPECT_EQ(lengthOf(encodeToBytes(TeamCreate{1, 0, 0, 0, 1, 2, 0, {'A', 0}}), Direction::ServerToClient), 20);
    EXPECT_EQ(lengthOf(encodeToBytes(PlayerInput{5, {7, 0, 0, 0, 0}}), Direction::ClientToServer), 7);
}

TEST(MessageCatalogue, ByteExamples) {
    EXPECT_EQ(encodeToBytes(ComplexObj{0, 0, 100, 200, 0x21, 0x07}),
              (Bytes{0x30, 0, 0, 0, 0, 0x64, 0, 0xC8, 0, 0x21, 0x07}));
    Bytes armor = encodeToBytes(ReportArmorValue{1.5f});
    EXPECT_EQ(armor, (Bytes{0x49, 0x00, 0x00, 0xC0, 0x3F}));
    ByteReader armorReader(armor.data() + 1, 4, "MSG_REPORT_ARMOR_VALUE");
    EXPECT_EQ(decode<ReportArmorValue>(armorReader).armor, 1.5f);

    EXPECT_EQ(encodeToBytes(ReportModifiableWeaponEquip{0x8003, 0x01020304, {1, 2, 3, 4}}),
              (Bytes{0x51, 0x03, 0x80, 0x04, 0x03, 0x02, 0x01, 1, 2, 3, 4}));
    EXPECT_EQ(encodeToBytes(ChatKill{0xDEAD}), (Bytes{0xCA, 0xAD, 0xDE}));
    EXPECT_EQ(encodeToBytes(SeqImportant{}).size(), 4u);
    EXPECT_EQ(encodeToBytes(TeamCreate{1, 0, 0, 0, 3, 0, 0, Tail(6, 'a')}).size(), 24u);

    const std::string key = "pickup.c:CarryingTooMuch";
    InformString inform{0, Tail(key.begin(), key.end())};
    inform.key.push_back(0);
    Bytes informBytes = encodeToBytes(inform);
    ASSERT_EQ(informBytes.size(), 28u);
    EXPECT_EQ(Bytes(informBytes.begin(), informBytes.begin() + 3), (Bytes{0xA9, 0x0F, 0x00}));
    EXPECT_EQ(messageLength(informBytes.data(), informBytes.size(), Direction::ServerToClient), 28);

    XferData data{3, 0, 1, 512, Tail(512, 0x5A)};
    Bytes dataBytes = encodeToBytes(data);
    ASSERT_EQ(dataBytes.size(), 520u);
    EXPECT_EQ(messageLength(dataBytes.data(), dataBytes.size(), Direction::ClientToServer), 520);
    ByteReader dataReader(dataBytes.data() + 2, dataBytes.size() - 2, "MSG_XFER_MSG");
    EXPECT_EQ(decode<XferData>(dataReader).data, Tail(512, 0x5A));

    EXPECT_EQ(encodeToBytes(ServerCmd{0, 0x1234, 0, {0, 0}}), (Bytes{0xBB, 0x00, 0x34, 0x12, 0x00, 0x00, 0x00}));

    // A client's secondary weapon is 3 bytes; its refusal byte reads as 0.
    Bytes secondary{0xE0, 0x05, 0x00};
    ByteReader secondaryReader(secondary.data() + 1, 2, "MSG_REPORT_SECONDARY_WEAPON");
    ReportSecondaryWeapon weapon = decode<ReportSecondaryWeapon>(secondaryReader);
    EXPECT_EQ(weapon.item.value, 5);
    EXPECT_EQ(weapon.refused.value, 0);
    EXPECT_FALSE(weapon.refused.present);
}

TEST(MessageCatalogue, KillFeedOfNineBytesLeavesTheLastFields) {
    const Bytes nine{0xA9, 14, 1, 0, 2, 0, 3, 0, 0xEE};
    ByteReader r(nine.data() + 2, nine.size() - 2, "MSG_INFORM");
    const InformKillFeed feed = decode<InformKillFeed>(r);
    EXPECT_EQ(feed.victim, 3);
    EXPECT_FALSE(feed.end.present);
    EXPECT_EQ(r.position, 6u);

    const Bytes eleven{0xA9, 14, 1, 0, 2, 0, 3, 0, 4, 0, 5};
    ByteReader whole(eleven.data() + 2, eleven.size() - 2, "MSG_INFORM");
    const InformKillFeed full = decode<InformKillFeed>(whole);
    EXPECT_TRUE(full.end.present);
    EXPECT_EQ(full.end.value.value8, 4);
    EXPECT_EQ(full.end.value.value10, 5);
    EXPECT_EQ(encodeToBytes(full), eleven);
}

TEST(MessageCatalogue, DispatchByCodeAndSubCode) {
    int seen = 0;
    EXPECT_TRUE(withMessageType(0xC9, 23, [&]<class M>() {
        EXPECT_TRUE((std::is_same_v<M, TradeBuyStack>));
        ++seen;
    }));
    EXPECT_TRUE(withMessageType(0x30, 99, [&]<class M>() {
        EXPECT_TRUE((std::is_same_v<M, ComplexObj>));
        ++seen;
    }));
    EXPECT_EQ(seen, 2);
    EXPECT_FALSE(withMessageType(0xC9, 10, []<class M>() {}));
    EXPECT_FALSE(withMessageType(0xF3, 0, []<class M>() {}));
}

} // namespace
} // namespace qor::net

#include "qor/net/text_messages.h"

namespace qor::net {
namespace {

TEST(TextMessages, ChatAndCommands) {
    const Bytes hi = encodeToBytes(makeTextMessage(0x0102, u"hi"));
    EXPECT_EQ(hi, (Bytes{0xA8, 0x02, 0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x68, 0x69, 0x00}));
    EXPECT_EQ(messageLength(hi.data(), hi.size(), Direction::ClientToServer), 14);

    const Bytes wide = encodeToBytes(makeTextMessage(1, u"h\u00E9"));
    EXPECT_EQ(wide.size(), 11u + 2 * 3);
    EXPECT_EQ(wide[3], 0x04);
    EXPECT_EQ(messageLength(wide.data(), wide.size(), Direction::ClientToServer), wide.size());

    EXPECT_EQ(makeTextMessage(1, std::u16string(300, u'a')).count, 201);

    const Bytes empty = encodeToBytes(makeServerCmd(0x0304, u""));
    EXPECT_EQ(empty, (Bytes{0xBB, 0x00, 0x04, 0x03, 0x00, 0x00, 0x00}));
    const Bytes cmd = encodeToBytes(makeServerCmd(1, u"kick"));
    EXPECT_EQ(messageLength(cmd.data(), cmd.size(), Direction::ClientToServer), cmd.size());

    EXPECT_LE(0x4000000u, kMaxMapDownloadSize);
    EXPECT_GT(0x4000001u, kMaxMapDownloadSize);
}

// The trade offers name the item's type before its id: a client places an
// offer by the id at offset 5 (trade) or 4 (shop).
TEST(MessageCatalogue, TradeOffersCarryTheTypeBeforeTheItem) {
    TradeAddItem offer;
    offer.side = 1;
    offer.type = 0x0201;
    offer.item = 0x0403;
    offer.value7 = 0x08070605;
    offer.value11 = {9, 10, 11, 12};
    EXPECT_EQ(encodeToBytes(offer), (Bytes{0xC9, 4, 1, 0x01, 0x02, 0x03, 0x04, 5, 6, 7, 8, 9, 10, 11, 12}));

    TradeShopAddItem entry;
    entry.type = 0x0201;
    entry.item = 0x0403;
    entry.value6 = 0x08070605;
    entry.value10 = 0x0C0B0A09;
    entry.value14 = {13, 14, 15, 16};
    const Bytes shop = encodeToBytes(entry);
    EXPECT_EQ(shop, (Bytes{0xC9, 8, 0x01, 0x02, 0x03, 0x04, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));

    ByteReader r(shop.data() + 2, shop.size() - 2, "TRADE");
    const TradeShopAddItem back = decode<TradeShopAddItem>(r);
    EXPECT_EQ(back.type, 0x0201);
    EXPECT_EQ(back.item, 0x0403);
}

} // namespace
} // namespace qor::net
