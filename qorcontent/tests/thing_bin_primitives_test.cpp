#include "qorcontent/thing_bin_primitives.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace videotools::content;

namespace {

std::vector<std::uint8_t> bytesOf(std::string_view s) {
    return {s.begin(), s.end()};
}

std::string lengthErrorOf(void (*put)(qor::ByteWriter&, std::string_view), const std::string& text) {
    qor::ByteWriter out;
    try {
        put(out, text);
    } catch (const std::length_error& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(ThingBinPrimitives, TagsAreStoredReversed) {
    struct Case {
        const char* name;
        const char* stored;
    };
    for (Case c : {Case{"THNG", "GNHT"}, Case{"END ", " DNE"}, Case{"AUD ", " DUA"}, Case{"AUD", " DUA"},
                   Case{"FLOR", "ROLF"}}) {
        qor::ByteWriter out;
        putTag(out, c.name);
        EXPECT_EQ(out.bytes, bytesOf(c.stored)) << c.name;
    }
}

TEST(ThingBinPrimitives, ShortTextTakesUpTo255Bytes) {
    qor::ByteWriter out;
    putShortText(out, "");
    putShortText(out, std::string(255, 'x'));
    ASSERT_EQ(out.bytes.size(), 1u + 1u + 255u);
    EXPECT_EQ(out.bytes[0], 0);
    EXPECT_EQ(out.bytes[1], 255);

    std::string long256 = std::string(40, 'a') + std::string(216, 'b');
    EXPECT_EQ(lengthErrorOf(putShortText, long256),
              "thing.bin: a text longer than 255 bytes: " + std::string(40, 'a') + "...");
}

TEST(ThingBinPrimitives, LongTextHasATwoByteLength) {
    qor::ByteWriter out;
    putLongText(out, std::string(300, 'd'));
    ASSERT_EQ(out.bytes.size(), 302u);
    EXPECT_EQ(out.bytes[0], 300 & 0xFF);
    EXPECT_EQ(out.bytes[1], 300 >> 8);

    qor::ByteWriter max;
    putLongText(max, std::string(65535, 'd'));
    EXPECT_EQ(max.bytes.size(), 65537u);
    EXPECT_EQ(lengthErrorOf(putLongText, std::string(65536, 'd')), "thing.bin: a description longer than 65535 bytes");
}

TEST(ThingBinPrimitives, AlignedCountPadsFromTheStartOfTheOutput) {
    struct Case {
        std::size_t before;
        std::size_t padding;
    };
    for (Case c : {Case{0, 0}, Case{8, 0}, Case{1, 7}, Case{13, 3}, Case{15, 1}}) {
        qor::ByteWriter out;
        out.bytes.assign(c.before, 0xAA);
        putAlignedCount(out, 0x0102030405060708ull);
        ASSERT_EQ(out.bytes.size(), c.before + c.padding + 8) << c.before;
        for (std::size_t i = c.before; i < c.before + c.padding; ++i)
            EXPECT_EQ(out.bytes[i], 0) << c.before;
        std::vector<std::uint8_t> count(out.bytes.end() - 8, out.bytes.end());
        EXPECT_EQ(count, (std::vector<std::uint8_t>{8, 7, 6, 5, 4, 3, 2, 1})) << c.before;
    }
}
