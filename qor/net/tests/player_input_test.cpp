#include "qor/net/player_input.h"

#include "qor/core/format_error.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string errorOf(const Bytes& bytes, std::vector<ControlEntry>& out) {
    try {
        decodePlayerInput(bytes.data(), bytes.size(), out);
    } catch (const FormatError& e) {
        return e.what();
    }
    return {};
}

TEST(PlayerInput, EncodesEntries) {
    EXPECT_TRUE(encodePlayerInput({}).empty());
    EXPECT_EQ(encodePlayerInput({{2, 200}}), (Bytes{0x02, 0, 0, 0, 0xC8}));
    EXPECT_EQ(encodePlayerInput({{27, 300}}), (Bytes{0x1B, 0, 0, 0, 0x2C, 0x01, 0, 0}));
    EXPECT_EQ(encodePlayerInput(std::vector<ControlEntry>(51, {7, 0})).size(), 204u);
    try {
        encodePlayerInput(std::vector<ControlEntry>(64, {7, 0}));
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "player input: entries don't fit in one message");
    }
    try {
        encodePlayerInput({{55, 0}});
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "player input: unknown control code 55");
    }
}

TEST(PlayerInput, DecodesAndRoundTrips) {
    const std::vector<ControlEntry> entries = {{1, 255}, {7, 0}, {27, -5}, {26, 3}, {54, 0}, {28, 0x7FFFFFFF}};
    const Bytes bytes = encodePlayerInput(entries);
    EXPECT_EQ(decodePlayerInput(bytes.data(), bytes.size()), entries);
    EXPECT_TRUE(decodePlayerInput(nullptr, 0).empty());
}

TEST(PlayerInput, BadEntriesFailAndKeepWhatCameBefore) {
    std::vector<ControlEntry> out{{9, 9}};
    const std::string unknown = errorOf({0x07, 0, 0, 0, 0x37, 0, 0, 0}, out);
    EXPECT_NE(unknown.find("player input"), std::string::npos) << unknown;
    EXPECT_NE(unknown.find("unknown control code 55"), std::string::npos) << unknown;
    EXPECT_NE(unknown.find("offset"), std::string::npos) << unknown;
    EXPECT_EQ(out, (std::vector<ControlEntry>{{7, 0}}));

    // The code's low byte counts: 5 (MoveRight), whose value byte is missing.
    EXPECT_FALSE(errorOf({0x05, 0x01, 0, 0}, out).empty());
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(errorOf({0x07, 0, 0}, out).empty()); // a cut code
}

TEST(PlayerInput, ValueSizes) {
    EXPECT_EQ(controlValueSize(1), 1u);
    EXPECT_EQ(controlValueSize(28), 4u);
    EXPECT_EQ(controlValueSize(6), 0u);
    EXPECT_EQ(controlValueSize(200), 0u);
}

} // namespace
} // namespace qor::net
