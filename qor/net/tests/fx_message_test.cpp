#include "qor/net/fx_message.h"

#include "qor/net/message_table.h"

#include <gtest/gtest.h>

namespace qor::net {
namespace {

// The message code of a decoded effect: its kind's own.
std::uint8_t codeOf(const FxMessage& message) {
    return std::visit([](const auto& m) { return m.kCode; }, message);
}

using Bytes = std::vector<std::uint8_t>;

TEST(FxMessages, DecodeExamples) {
    const Bytes explosion{0x85, 0x10, 0x00, 0x20, 0x00};
    auto m = decodeFxMessage(explosion.data(), explosion.size());
    ASSERT_TRUE(m);
    ASSERT_EQ(m->index(), 9u);
    EXPECT_EQ(std::get<FxExplosion>(*m).x, 16);
    EXPECT_EQ(std::get<FxExplosion>(*m).y, 32);
    EXPECT_FALSE(decodeFxMessage(explosion.data(), 4));

    const Bytes jiggle{0x97, 0x2D, 0xFF};
    m = decodeFxMessage(jiggle.data(), jiggle.size());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->index(), 27u);
    EXPECT_EQ(std::get<FxJiggle>(*m).strength, 45);
    EXPECT_EQ(encodeFxMessage(*m), (Bytes{0x97, 0x2D}));

    const Bytes magic{0x92}, green{0x99};
    EXPECT_EQ(decodeFxMessage(magic.data(), 1)->index(), 22u);
    EXPECT_EQ(decodeFxMessage(green.data(), 1)->index(), 29u);

    const Bytes point{0xF0, 0x1A, 1, 2, 3, 4};
    m = decodeFxMessage(point.data(), point.size());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->index(), 42u);
    EXPECT_EQ(encodeFxMessage(*m), point);
    const Bytes other{0xF0, 0x1B, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_FALSE(decodeFxMessage(other.data(), other.size()));
    const Bytes shortZap{0xF0, 0x10, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_FALSE(decodeFxMessage(shortZap.data(), shortZap.size()));
    const Bytes stream{0xA4, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(decodeFxMessage(stream.data(), stream.size()));
    EXPECT_FALSE(decodeFxMessage(nullptr, 0));
    const Bytes lone{0xF0};
    EXPECT_FALSE(decodeFxMessage(lone.data(), 1));
}

// Every kind: the table's size decodes, re-encodes to the same bytes and
// names its code; one byte less decodes to none.
TEST(FxMessages, EveryKindAtItsTableSize) {
    for (int code = 0x7C; code <= 0xA3; ++code) {
        const std::size_t size = messageInfo(static_cast<std::uint8_t>(code)).size;
        Bytes bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<std::uint8_t>(code * 7 + i);
        bytes[0] = static_cast<std::uint8_t>(code);
        auto m = decodeFxMessage(bytes.data(), bytes.size());
        ASSERT_TRUE(m) << code;
        EXPECT_EQ(m->index(), static_cast<std::size_t>(code - 0x7C));
        EXPECT_EQ(codeOf(*m), code);
        EXPECT_EQ(encodeFxMessage(*m), bytes);
        if (size > 1) {
            EXPECT_FALSE(decodeFxMessage(bytes.data(), size - 1)) << code;
        }
    }
    for (auto [sub, size] : {std::pair{16, 12}, std::pair{25, 7}, std::pair{26, 6}}) {
        Bytes bytes(static_cast<std::size_t>(size), 0x11);
        bytes[0] = 0xF0;
        bytes[1] = static_cast<std::uint8_t>(sub);
        auto m = decodeFxMessage(bytes.data(), bytes.size());
        ASSERT_TRUE(m);
        EXPECT_EQ(codeOf(*m), 0xF0);
        EXPECT_EQ(encodeFxMessage(*m), bytes);
        EXPECT_FALSE(decodeFxMessage(bytes.data(), bytes.size() - 1));
    }
    EXPECT_EQ(codeOf(FxMessage(std::in_place_index<41>)), 0xF0);
    EXPECT_EQ(codeOf(FxMessage(std::in_place_index<39>)), 0xA3);
}

} // namespace
} // namespace qor::net
