// The Delving mode's messages byte for byte: the envelope, the run map with
// its size limit, offers, the objective and the records chunks, and texts
// cut on a UTF-8 character.

#include "modes/delve/messages/delve_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::server::delvemap {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes payloadOf(const Bytes& message) {
    const auto envelope = readMessage(message);
    EXPECT_TRUE(envelope.has_value());
    return envelope ? Bytes(envelope->payload.begin(), envelope->payload.end()) : Bytes{};
}

MapAct act(std::string biome, std::uint8_t gateOut = 255) {
    MapAct a;
    a.biome = std::move(biome);
    for (std::size_t r = 0; r < a.rows.size(); ++r)
        a.rows[r] = {0, static_cast<std::uint8_t>(r % 7)};
    a.path = {0, 1};
    a.gateOut = gateOut;
    return a;
}

TEST(DelveEnvelope, AcceptsAWholeMessageOnlyAndIgnoresWhatFollowsIt) {
    EXPECT_FALSE(readMessage(Bytes{0xF4, 1, 0}));
    EXPECT_FALSE(readMessage(Bytes{0xF5, 1, 0, 0}));
    EXPECT_FALSE(readMessage(Bytes{0xF4, 9, 3, 0, 1, 2}));
    const Bytes withExtra{0xF4, 9, 2, 0, 7, 8, 0xAA, 0xBB};
    const auto e = readMessage(withExtra);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, 9);
    EXPECT_EQ(Bytes(e->payload.begin(), e->payload.end()), (Bytes{7, 8}));
    EXPECT_EQ(resetMessage(), (Bytes{0xF4, 1, 0, 0}));
    EXPECT_EQ(anyClassItemsMessage(1), (Bytes{0xF4, 2, 1, 0, 1}));
    EXPECT_EQ(campfireChoiceMessage(200), (Bytes{0xF4, 5, 1, 0, 200}));
    EXPECT_EQ(altarChoiceMessage(3), (Bytes{0xF4, 8, 1, 0, 3}));
}

TEST(DelveRunMap, WithoutActsBehindOrForkItEndsAtTheForkFlag) {
    RunMap map;
    map.depth = 0x0102;
    map.row = 3;
    map.mystery = 255;
    map.current.biome = "ice";
    map.current.rows[0] = {0, 4};
    map.current.path = {1};
    const Bytes m = runMapMessage(map);
    const Bytes expected{0xF4, 3,    21,  0,                                      // envelope
                         0x02, 0x01, 3,   255, 0,                                 // depth, row, mystery, no acts behind
                         3,    'i',  'c', 'e', 2, 0, 4, 0, 0, 0, 0, 0, 1, 1, 255, // current
                         0};                                                      // no fork
    EXPECT_EQ(m, expected);
    const auto back = readRunMap(payloadOf(m));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, map);
    EXPECT_EQ(back->dropped, 0);
}

TEST(DelveRunMap, ThreeHundredActsBehindKeepTheNewestWithinTheLimit) {
    RunMap map;
    for (int i = 0; i < 300; ++i)
        map.acts.push_back(act("b" + std::to_string(i), static_cast<std::uint8_t>(i % 2)));
    map.current = act("now");
    map.fork = std::make_pair(act("left"), act("right"));
    const Bytes m = runMapMessage(map);
    EXPECT_LE(m.size(), kMaxMessage);
    const auto back = readRunMap(payloadOf(m));
    ASSERT_TRUE(back);
    ASSERT_FALSE(back->acts.empty());
    EXPECT_EQ(back->acts.size() + back->dropped, 300u);
    EXPECT_GE(back->dropped, 45);
    EXPECT_EQ(back->acts.back(), map.acts.back());
    EXPECT_EQ(back->acts.front(), map.acts[back->dropped]);
    EXPECT_EQ(back->current, map.current);
    EXPECT_EQ(back->fork, map.fork);
    // Its own count of acts already left out adds to those the encoder drops.
    map.dropped = 7;
    EXPECT_EQ(readRunMap(payloadOf(runMapMessage(map)))->dropped, back->dropped + 7);
    map.dropped = 65535;
    EXPECT_EQ(readRunMap(payloadOf(runMapMessage(map)))->dropped, 65535);
}

TEST(DelveRunMap, ATruncatedMapIsRefused) {
    RunMap map;
    map.acts = {act("old", 1)};
    map.current = act("now");
    const Bytes payload = payloadOf(runMapMessage(map));
    ASSERT_TRUE(readRunMap(payload));
    // The payload cut inside current's path, and cut just before the fork flag.
    const std::size_t forkFlag = payload.size() - 1;
    EXPECT_FALSE(readRunMap(Bytes(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(forkFlag - 2))));
    EXPECT_FALSE(readRunMap(Bytes(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(forkFlag))));
    // A fork flag with no fork after it.
    Bytes forked = payload;
    forked.back() = 1;
    EXPECT_FALSE(readRunMap(forked));
    EXPECT_FALSE(readRunMap(Bytes{1, 0, 0, 255}));
    EXPECT_FALSE(readRunMap(Bytes{1, 0, 0, 255, 0}));
    // One byte after the flag is no dropped count; two are.
    Bytes tail = payload;
    tail.push_back(9);
    EXPECT_EQ(readRunMap(tail)->dropped, 0);
    tail.push_back(1);
    EXPECT_EQ(readRunMap(tail)->dropped, 0x0109);
}

TEST(DelveOffers, PairsCountsAndTheAltarsRange) {
    const std::vector<std::uint16_t> offer{0x0301, 0x00C8};
    EXPECT_EQ(campfireOfferMessage(offer), (Bytes{0xF4, 4, 5, 0, 2, 1, 3, 200, 0}));
    EXPECT_EQ(readOffer(Bytes{2, 1, 3, 200, 0}), offer); // spell 200 is accepted
    EXPECT_EQ(altarOfferMessage(std::vector<std::uint16_t>{0x0207}), (Bytes{0xF4, 7, 3, 0, 1, 7, 2}));
    EXPECT_EQ(readAltarOffer(Bytes{1, 7, 2}), (std::vector<std::uint16_t>{0x0207}));
    EXPECT_FALSE(readAltarOffer(Bytes{2, 1, 0, 8, 0}));
    EXPECT_TRUE(readOffer(Bytes{2, 1, 0, 8, 0}));
    EXPECT_FALSE(readOffer(Bytes{3, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(readOffer(Bytes{}));
    EXPECT_EQ(readOffer(Bytes{0, 9}), (std::vector<std::uint16_t>{}));
    const std::vector<std::uint16_t> many(300, 0x0101);
    const Bytes big = campfireOfferMessage(many);
    EXPECT_EQ(big.size(), 4u + 1 + 2 * 255);
    EXPECT_EQ(big[4], 255);
}

TEST(DelveObjective, EightFixedBytesThenItsText) {
    Objective none;
    const Bytes m = objectiveMessage(none);
    EXPECT_EQ(m, (Bytes{0xF4, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0}));
    std::uint64_t first8 = 0;
    for (int i = 7; i >= 0; --i)
        first8 = first8 << 8 | m[4 + static_cast<std::size_t>(i)];
    EXPECT_EQ(first8, 0xFFFF000000000000u);
    EXPECT_FALSE(readObjective(Bytes{0, 0, 0, 0, 0, 0, 0xFF, 0xFF}));
    const auto empty = readObjective(Bytes{0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0});
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, none);
    EXPECT_FALSE(readObjective(Bytes{4, 0, 1, 0, 2, 0, 5, 0, 3, 'a', 'b'}));
    Objective swift{4, 0, 1, 2, 45, "Hurry"};
    EXPECT_EQ(readObjective(payloadOf(objectiveMessage(swift))), swift);
}

RecordRow row(std::uint16_t depth, std::size_t members, std::size_t nameLength = 3) {
    RecordRow r;
    r.depth = depth;
    r.act = static_cast<std::uint8_t>((depth + 5) / 6);
    r.date = "2026-12-29";
    r.difficulty = "Normal";
    for (std::size_t i = 0; i < members; ++i)
        r.party.push_back({std::string(nameLength, static_cast<char>('a' + i % 26)), static_cast<std::uint8_t>(i % 4)});
    return r;
}

TEST(DelveRecordsChunks, OneRowByteForByte) {
    RecordRow r;
    r.depth = 0x0203;
    r.act = 1;
    r.date = "d";
    r.difficulty = "";
    r.party = {{"Al", 129}};
    const auto messages = recordsMessages(std::vector<RecordRow>{r}, 5);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], (Bytes{0xF4, 6, 12, 0, 1, 0x03, 0x02, 1, 1, 'd', 0, 1, 2, 'A', 'l', 129}));
    EXPECT_EQ(readRecords(payloadOf(messages[0])), (std::vector<RecordRow>{r}));
}

TEST(DelveRecordsChunks, RowsMembersAndChunksAreCutToTheirLimits) {
    // Twelve rows send ten; the count given sends fewer.
    std::vector<RecordRow> twelve;
    for (std::uint16_t i = 0; i < 12; ++i)
        twelve.push_back(row(static_cast<std::uint16_t>(40 - i), 2));
    auto messages = recordsMessages(twelve, 100);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(readRecords(payloadOf(messages[0]))->size(), 10u);
    EXPECT_EQ(readRecords(payloadOf(recordsMessages(twelve, 3)[0]))->size(), 3u);

    // Twenty members send sixteen.
    messages = recordsMessages(std::vector<RecordRow>{row(5, 20)}, 10);
    EXPECT_EQ(readRecords(payloadOf(messages[0]))->at(0).party.size(), 16u);

    // A row that would pass 1019 bytes loses members from its end until it fits.
    const RecordRow wide = row(5, 16, 100); // 22 + 16 * 102 bytes
    messages = recordsMessages(std::vector<RecordRow>{wide}, 10);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_LE(messages[0].size(), kMaxMessage);
    const auto wideBack = readRecords(payloadOf(messages[0]));
    ASSERT_TRUE(wideBack);
    EXPECT_EQ(wideBack->at(0).party.size(), 9u); // 22 + 9 * 102 = 940; 10 would be 1042
    EXPECT_EQ(wideBack->at(0).party.back(), wide.party[8]);

    // No rows: one kind 6 with a count of 0.
    messages = recordsMessages({}, 10);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], (Bytes{0xF4, 6, 1, 0, 0}));
}

TEST(DelveRecordsChunks, ALongListSpreadsOverChunksOfKindSixThenTen) {
    std::vector<RecordRow> rows;
    for (std::uint16_t i = 0; i < 6; ++i)
        rows.push_back(row(static_cast<std::uint16_t>(30 - i), 4, 100)); // 430 bytes a row: two a chunk
    const auto messages = recordsMessages(rows, 10);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0][1], 6);
    EXPECT_EQ(messages[1][1], 10);
    EXPECT_EQ(messages[2][1], 10);
    std::vector<RecordRow> back;
    for (const Bytes& m : messages) {
        EXPECT_LE(m.size(), kMaxMessage);
        const auto chunk = readRecords(payloadOf(m));
        ASSERT_TRUE(chunk);
        back.insert(back.end(), chunk->begin(), chunk->end());
    }
    EXPECT_EQ(back, rows);
}

TEST(DelveRecordsChunks, ARowRunningPastTheEndRefusesTheChunk) {
    const Bytes payload = payloadOf(recordsMessages(std::vector<RecordRow>{row(3, 2), row(2, 1)}, 10)[0]);
    for (std::size_t cut = 0; cut < payload.size(); ++cut)
        EXPECT_FALSE(readRecords(Bytes(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(cut)))) << cut;
    Bytes extra = payload;
    extra.push_back(0x55);
    EXPECT_EQ(readRecords(extra)->size(), 2u);
}

TEST(DelveTexts, ALongTextIsCutOnAWholeUtf8Character) {
    // 150 two-byte characters: 300 bytes, cut to 127 whole characters.
    std::string name;
    for (int i = 0; i < 150; ++i)
        name += "\xC3\xA9";
    RecordRow r = row(1, 0);
    r.party = {{name, 1}};
    const auto back = readRecords(payloadOf(recordsMessages(std::vector<RecordRow>{r}, 1)[0]));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->at(0).party[0].name, name.substr(0, 254));
    // Three-byte characters fit 85 whole in 255 bytes, four-byte ones 63.
    Objective o;
    o.text.clear();
    for (int i = 0; i < 100; ++i)
        o.text += "\xE2\x82\xAC";
    EXPECT_EQ(readObjective(payloadOf(objectiveMessage(o)))->text, o.text.substr(0, 255));
    o.text.clear();
    for (int i = 0; i < 100; ++i)
        o.text += "\xF0\x9F\x94\xA5";
    EXPECT_EQ(readObjective(payloadOf(objectiveMessage(o)))->text, o.text.substr(0, 252));
    // Plain bytes are cut at 255.
    o.text = std::string(300, 'x');
    EXPECT_EQ(readObjective(payloadOf(objectiveMessage(o)))->text.size(), 255u);
    // A map act's biome too; its byte lists are cut at 255 bytes.
    RunMap map;
    map.current.biome = name;
    map.current.path.assign(300, 1);
    const auto mapBack = readRunMap(payloadOf(runMapMessage(map)));
    ASSERT_TRUE(mapBack);
    EXPECT_EQ(mapBack->current.biome.size(), 254u);
    EXPECT_EQ(mapBack->current.path.size(), 255u);
}

} // namespace
} // namespace qor::server::delvemap
