#include "qor/net/message_table.h"
#include "qor/net/tests/split_messages.h"
#include "qor/net/tests/sub_message_rows.h"

#include <gtest/gtest.h>

#include <vector>

namespace qor::net {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr auto S2C = Direction::ServerToClient;
constexpr auto C2S = Direction::ClientToServer;

std::uint16_t len(const Bytes& b, Direction d) {
    return messageLength(b.data(), b.size(), d);
}

TEST(MessageTable, RowsFollowTheDirectionPattern) {
    EXPECT_EQ(messageInfo(0x00).name, "MSG_SERVER_CONNECT");
    EXPECT_EQ(messageInfo(0x20).size, 154);
    EXPECT_EQ(messageInfo(0x20).sizeToClient, 0);
    EXPECT_EQ(messageInfo(0x73).sizeToServer, 3);
    EXPECT_EQ(messageInfo(0x73).sizeToClient, 0);
    EXPECT_EQ(messageInfo(0xAE).sizeToClient, 3);
    EXPECT_EQ(messageInfo(0xAE).sizeToServer, 1);
    EXPECT_EQ(messageInfo(0xAE).size, 3);
    EXPECT_EQ(messageInfo(0xF8).name, "MSG_ZIRIVO_MODEUI");
    for (int code = 0xF9; code <= 0xFF; ++code) {
        EXPECT_TRUE(messageInfo(static_cast<std::uint8_t>(code)).name.empty());
        EXPECT_EQ(messageInfo(static_cast<std::uint8_t>(code)).size, 0);
    }
    EXPECT_EQ(test::subMessageRows().size(), 110u);
    ASSERT_NE(subMessageInfo(0xC2, 2), nullptr);
    EXPECT_EQ(subMessageInfo(0xC2, 2)->name, "data");
    EXPECT_EQ(subMessageInfo(0xA9, 40), nullptr);
}

TEST(MessageTable, Lengths) {
    struct Case {
        Bytes bytes;
        Direction direction;
        std::uint16_t length;
    };
    Bytes xfer7{0xC2, 2, 0, 0, 1, 0, 0};
    Bytes xfer512(520, 0);
    xfer512[0] = 0xC2;
    xfer512[1] = 2;
    xfer512[6] = 0x00;
    xfer512[7] = 0x02;
    Bytes text(19, 0);
    text[0] = 0xA8;
    text[3] = 0x08;
    text[8] = 4;
    const std::vector<Case> cases = {
        {{}, S2C, 0},
        {{}, C2S, 0},
        {{0x73, 1, 2}, S2C, 0},
        {{0x73, 1, 2}, C2S, 3},
        {{0x73, 1}, C2S, 0},
        {{0x3F}, C2S, 0},
        {{0x3F, 5, 1, 2, 3, 4, 5}, C2S, 7},
        {{0x3F, 5, 1, 2, 3, 4}, C2S, 0},
        {text, S2C, 15},
        {text, C2S, 19},
        {{0xA9, 0x0F, 0x00, 0x41, 0x42, 0x00}, S2C, 6},
        {{0xA9, 0x0F, 0x00, 0x41, 0x42}, S2C, 0},
        {{0xA9, 0x0F, 0x00, 0x41, 0x42, 0x00}, C2S, 0},
        {{0xA9, 5, 0, 0, 0, 0, 0, 0, 0, 0}, S2C, 10},
        {{0xA9, 40, 0, 0, 0, 0, 0, 0, 0, 0}, S2C, 0},
        {xfer7, S2C, 0},
        {xfer512, S2C, 520},
        {{0xC4, 10, 0, 0, 0, 0, 0, 0, 0, 0}, S2C, 0},
        {{0xC4, 10, 0, 0, 0, 0, 0, 0, 0, 0}, C2S, 10},
        {{0xA4, 1, 2}, S2C, 0xFFFF},
        {{0xA4, 1, 2}, C2S, 0},
        {{0xF9, 0, 0}, S2C, 0},
        {{0xFF, 0, 0}, C2S, 0},
        {{0x00}, S2C, 0}, // transport messages have no directional size
        {{0xF3, 0, 2, 0, 9, 9}, C2S, 6},
        {{0xF3, 0, 3, 0, 9, 9}, C2S, 0},
        {{0xBB, 0, 0, 0, 2, 1, 1, 1, 1, 1, 1}, C2S, 11},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(len(cases[i].bytes, cases[i].direction), cases[i].length) << "case " << i;
}

TEST(MessageTable, Split) {
    Bytes three{0x29, 0x29, 0x29};
    SplitResult all = splitMessages(three.data(), three.size(), C2S);
    EXPECT_EQ(all.messages.size(), 3u);
    EXPECT_EQ(all.rest.size, 0u);

    Bytes cut{0x29, 0x73, 0x01};
    SplitResult part = splitMessages(cut.data(), cut.size(), C2S);
    ASSERT_EQ(part.messages.size(), 1u);
    EXPECT_EQ(part.rest.size, 2u);
    EXPECT_EQ(part.rest.data[0], 0x73);

    // The update stream's length comes from its reader; without one the split stops.
    Bytes stream{0x36, 0xA4, 9, 9, 0x36};
    EXPECT_EQ(splitMessages(stream.data(), stream.size(), S2C).messages.size(), 1u);
    SplitResult withReader =
        splitMessages(stream.data(), stream.size(), S2C, [](const std::uint8_t*, std::size_t) { return 3u; });
    EXPECT_EQ(withReader.messages.size(), 3u);
    EXPECT_EQ(withReader.rest.size, 0u);
}

TEST(MessageTable, Trim) {
    Bytes alias(12, 0);
    alias[0] = 0xA5;
    EXPECT_EQ(trimToMessageSize(alias, C2S).size(), 10u);
    Bytes accept(160, 0);
    accept[0] = 0x20;
    EXPECT_EQ(trimToMessageSize(accept, C2S).size(), 160u);
    Bytes stream(30, 0);
    stream[0] = 0xA4;
    EXPECT_EQ(trimToMessageSize(stream, S2C).size(), 30u);
    EXPECT_TRUE(trimToMessageSize({}, C2S).empty());
}

} // namespace
} // namespace qor::net
