#include "qor/lobby/game_info.h"
#include "qor/lobby/game_topic.h"
#include "qor/lobby/password_scramble.h"
#include "qor/lobby/seven_bit.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace qor::lobby {
namespace {

std::string scramble(std::string_view password) {
    return scramblePassword(reinterpret_cast<const std::uint8_t*>(password.data()), password.size());
}

TEST(PasswordScramble, Cases) {
    struct Case {
        std::string_view password;
        std::string_view scrambled;
    };
    const Case cases[] = {
        {"", "aaaaaaaa"},
        {"a", "aaaaaaaa"},      // an odd first byte pairs with zero
        {"b", "Iaaaaaaa"},      // an even one keeps its low six bits
        {"ab", "aaaaaaaa"},     // 'b' pairs with itself
        {"secret", "aaeacraa"}, // short: the rest is the first letter
        {"password", "WaIMMsbf"},
        {"password123", "WaIMMsbf"},  // bytes past the eighth change nothing
        {"\xff\x80\x01", "abaaaaaa"}, // no sign; the shift drops the top bit
    };
    static const std::string kAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789./";
    for (const Case& c : cases) {
        const std::string got = scramble(c.password);
        EXPECT_EQ(got, c.scrambled) << c.password;
        ASSERT_EQ(got.size(), 8u);
        EXPECT_EQ(got.find_first_not_of(kAlphabet), std::string::npos);
    }
}

TEST(SevenBit, PacksAndUnpacks) {
    const std::uint8_t one = 0xC5;
    EXPECT_EQ(packSevenBit(&one, 1), (std::vector<std::uint8_t>{0x80 | 0x45, 0x01}));
    EXPECT_TRUE(packSevenBit(nullptr, 0).empty());

    std::array<std::uint8_t, 69> block{};
    for (std::size_t i = 0; i < 67; ++i)
        block[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const auto packed = packSevenBit(block.data(), block.size());
    ASSERT_EQ(packed.size(), 79u);
    for (std::size_t i = 0; i + 1 < packed.size(); ++i)
        EXPECT_TRUE(packed[i] & 0x80) << i;
    EXPECT_EQ(packed.back(), 0); // the two zero bytes at the end leave the last packed byte empty
    const auto back = unpackSevenBit(packed.data(), 78, 69);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), block.begin()));
    // Missing bits are zero; extra input is ignored.
    EXPECT_EQ(unpackSevenBit(packed.data(), 1, 2), (std::vector<std::uint8_t>{0x0B & 0x7F, 0}));
    EXPECT_EQ(unpackSevenBit(packed.data(), packed.size(), 1).size(), 1u);
}

GameInfo sampleGame() {
    GameInfo info;
    info.name = "Ann's arena";
    info.map = "estate";
    info.endpoint.port = 18600;
    info.players = 5;
    info.maxPlayers = 16;
    info.gameFlags = 0x1020;
    info.access = 1;
    info.statusLow = 3;
    info.optionalA = 0;
    info.questValue = 7;
    info.extraBytes.fill(0xFF);
    info.extraWordA = 0xFFFFFFFF;
    info.extraWordB = 0xFFFFFFFF;
    return info;
}

std::array<std::uint8_t, kGameRecordSize> recordOf(const GameInfo& info, std::uint8_t extra = 0) {
    std::array<std::uint8_t, kGameRecordSize> record;
    record.fill(0xEE);
    encodeGameRecord(record, info, extra);
    return record;
}

TEST(GameRecord, WritesAndReadsBack) {
    const GameInfo info = sampleGame();
    const auto record = recordOf(info, 9);
    EXPECT_EQ(record[0], 0x13);
    EXPECT_EQ(record[1], 0xFF);
    EXPECT_EQ(record[2], 9);
    EXPECT_EQ(record[5], 0);    // a present zero
    EXPECT_EQ(record[7], 0xFF); // an absent value
    for (std::size_t i = 35; i < 63; ++i)
        EXPECT_EQ(record[i], 0xFF) << i;
    EXPECT_EQ(record[67], 0);
    EXPECT_EQ(record[68], 0);
    auto back = decodeGameRecord(record.data(), record.size());
    ASSERT_TRUE(back);
    GameInfo expected = info;
    expected.extraByte = 9;
    EXPECT_EQ(*back, expected);
}

TEST(GameRecord, EdgeCases) {
    GameInfo info = sampleGame();
    info.map = "ninechars";
    info.name = "a name of twenty chr";
    info.gameFlags = 0x20; // no quest: its value is not carried
    auto record = recordOf(info);
    EXPECT_EQ(record[19], 0);
    EXPECT_EQ(record[65], 0);
    auto back = decodeGameRecord(record.data(), record.size());
    EXPECT_EQ(back->map, "ninechar");
    EXPECT_EQ(back->name, "a name of twent");
    EXPECT_EQ(back->questValue, 0u);

    // Read side: a nine-letter map is read whole, a zero port is the default.
    std::copy_n("ninechars", 9, record.begin() + 11);
    record[9] = record[10] = 0;
    record[0] = 0x35;
    back = decodeGameRecord(record.data(), 67);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->map, "ninechars");
    EXPECT_EQ(back->endpoint.port, kDefaultGamePort);
    EXPECT_EQ(back->access, 0);
    EXPECT_EQ(back->statusLow, 5);
    EXPECT_FALSE(decodeGameRecord(record.data(), 66));
    EXPECT_FALSE(decodeGameRecord(nullptr, 0));
}

TEST(GameRecord, ChannelsAndModes) {
    EXPECT_EQ(hostOfGameChannel("#Ab's_game"), "Ab");
    EXPECT_EQ(hostOfGameChannel("#'s_game"), "");
    EXPECT_EQ(hostOfGameChannel("Abc's_game"), "");
    EXPECT_EQ(hostOfGameChannel("#Lob_37_0"), "");
    EXPECT_STREQ(modeName(0x1800), "quest");
    EXPECT_STREQ(modeName(0), "custom");
    EXPECT_STREQ(modeName(0x200), "custom");
    EXPECT_STREQ(modeName(0x30), "kotr");
    const std::uint8_t text[] = {'a', 'b', 0, 'c'};
    EXPECT_EQ(fixedText(text, 4, 0, 9), "ab");
    EXPECT_EQ(fixedText(text, 4, 3, 9), "c");
    EXPECT_EQ(fixedText(text, 4, 4, 9), "");
    EXPECT_EQ(fixedText(text, 4, 0, 1), "a");
}

TEST(GameTopic, EncodesAndDecodes) {
    const GameInfo info = sampleGame();
    const auto record = recordOf(info);
    const std::string topic = encodeGameTopic(record.data(), record.size());
    EXPECT_EQ(topic.substr(0, 7), "G1P3\x9A\x03\x01");
    EXPECT_EQ(topic.size(), 7u + 78u);
    EXPECT_EQ(topic.find_first_of(std::string("\r\n\0 ", 4), 7), std::string::npos);
    EXPECT_EQ(decodeGameTopic(topic), info);

    // 77 packed bytes carry enough bits; 76 do not.
    EXPECT_TRUE(decodeGameTopic(topic.substr(0, 7 + 77)));
    EXPECT_FALSE(decodeGameTopic(topic.substr(0, 7 + 76)));
    EXPECT_FALSE(decodeGameTopic("G1P"));
    EXPECT_FALSE(decodeGameTopic("no marker at all, but long enough to look"));

    // The upper-case marker wins over an earlier lower-case one.
    GameInfo other = info;
    other.name = "other";
    const auto otherRecord = recordOf(other);
    std::string lower = encodeGameTopic(otherRecord.data(), otherRecord.size());
    lower[0] = 'g';
    EXPECT_EQ(decodeGameTopic(lower + " " + topic)->name, info.name);
    EXPECT_EQ(decodeGameTopic(lower)->name, "other");
}

TEST(GameLine, Cases) {
    const auto record = recordOf(sampleGame());
    const std::string topic = encodeGameTopic(record.data(), record.size());
    struct Case {
        std::string line;
        bool game;
        std::uint32_t address;
        std::string hostLogin;
    };
    const std::string rest = " 1 32 37 3 1 ";
    const Case cases[] = {
        {":srv 326 me #Ann's_game" + rest + "2130706433 :" + topic, true, 0x7F000001, "Ann"},
        {"326 me #Ann's_game" + rest + "2130706433 " + topic, true, 0x7F000001, "Ann"},
        {":srv   326  me  #Ann's_game" + rest + "4294967295 x" + topic, true, 0xFFFFFFFF, "Ann"},
        {":srv 326 me #Ann's_game" + rest + "4294967296 :" + topic, false, 0, ""},
        {":srv 326 me #Ann's_game" + rest + "12ab :" + topic, true, 12, "Ann"},
        {":srv 326 me #Ann's_game" + rest + "ab12 :" + topic, false, 0, ""},
        {":srv 326 me #somewhere" + rest + "1 :" + topic, true, 1, ""},
        {":srv 326 me #Ann's_game 1 32 37 3 2130706433 :" + topic, false, 0, ""}, // one parameter short
        {":srv 327 me #Ann's_game" + rest + "1 :" + topic, false, 0, ""},
        {":srv 326 me #Ann's_game" + rest + "1 :G1P3 broken", false, 0, ""},
        {":srv", false, 0, ""},
        {":srv ", false, 0, ""},
    };
    for (const Case& c : cases) {
        const auto game = parseGameLine(c.line);
        ASSERT_EQ(game.has_value(), c.game) << c.line;
        if (!game)
            continue;
        EXPECT_EQ(game->endpoint.address, c.address);
        EXPECT_EQ(game->hostLogin, c.hostLogin);
        EXPECT_EQ(game->name, "Ann's arena");
        EXPECT_EQ(game->endpoint.port, 18600);
    }
    EXPECT_EQ(parseGameLine(cases[0].line)->channel, "#Ann's_game");
}

} // namespace
} // namespace qor::lobby
