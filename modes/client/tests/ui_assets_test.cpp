// The mod's assets from the host: the set's header, each asset's header and
// pieces, and every refusal with its text.
#include "modes/client/script_ui_impl.h"
#include "modes/client/tests/ui_test_support.h"

#include "modes/mods/assets.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::modes::script;
using qor::modes::script::test::Bytes;
using qor::modes::script::test::frame;
using qor::modes::script::test::header;
using qor::modes::script::test::PreviewClient;

Bytes setHeader(std::uint16_t count, std::uint32_t images, std::uint32_t sounds) {
    Bytes p;
    appendU16(p, count);
    appendU32(p, images);
    appendU32(p, sounds);
    return frame(UiMessageKind::AssetsHeader, p);
}

Bytes imageHeader(std::uint16_t index, std::string_view name, std::uint16_t w, std::uint16_t h, std::uint8_t coding,
                  std::uint32_t stored) {
    Bytes p;
    appendU16(p, index);
    p.push_back(1);
    appendText(p, name);
    appendU16(p, w);
    appendU16(p, h);
    p.push_back(coding);
    appendU32(p, stored);
    return frame(UiMessageKind::AssetHeader, p);
}

Bytes soundHeader(std::uint16_t index, std::string_view name, std::uint32_t rate, std::uint8_t channels,
                  std::uint32_t frames) {
    Bytes p;
    appendU16(p, index);
    p.push_back(2);
    appendText(p, name);
    appendU32(p, rate);
    p.push_back(channels);
    appendU32(p, frames);
    p.push_back(0);
    appendU32(p, frames * channels * 2);
    return frame(UiMessageKind::AssetHeader, p);
}

Bytes piece(std::uint16_t index, std::uint32_t offset, const Bytes& bytes) {
    Bytes p;
    appendU16(p, index);
    appendU32(p, offset);
    p.insert(p.end(), bytes.begin(), bytes.end());
    return frame(UiMessageKind::AssetChunk, p);
}

const std::string kUi = "return {}";

TEST(UiAssets, ASetArrivesAndTheUiIsAccepted) {
    PreviewClient c;
    c.feed(setHeader(2, 2 * 2 * 4, 3 * 2));
    c.feed(imageHeader(0, "icons/a", 2, 2, 0, 16));
    c.feed(piece(0, 0, Bytes(10, 0x7F)));
    c.feed(piece(0, 10, Bytes(6, 0x7F)));
    c.feed(soundHeader(1, "icons/a/b", 22050, 1, 3));
    c.feed(piece(1, 0, Bytes{1, 0, 2, 0, 0xFF, 0xFF}));
    ASSERT_TRUE(c.ui.assets()) << c.ui.impl().transferError;
    const ModAssets& set = *c.ui.assets();
    ASSERT_EQ(set.assets.size(), 2u);
    EXPECT_EQ(set.assets[1].samples, (std::vector<std::int16_t>{1, 2, -1}));
    EXPECT_EQ(set.imageBytes, 16u);
    EXPECT_EQ(set.soundBytes, 6u);
    EXPECT_NE(set.contentHash, 0u);
    c.feed(header(2, static_cast<std::uint32_t>(kUi.size())));
    c.feed(test::chunk(0, kUi));
    EXPECT_TRUE(c.ui.running()) << c.ui.errorText();
    // An API 1 UI drops them.
    c.feed(header(1, 0));
    EXPECT_FALSE(c.ui.assets());
}

TEST(UiAssets, AnEmptySetAtOnce) {
    PreviewClient c;
    c.feed(setHeader(0, 0, 0));
    ASSERT_TRUE(c.ui.assets());
    EXPECT_TRUE(c.ui.assets()->assets.empty());
    c.feed(header(2, static_cast<std::uint32_t>(kUi.size())));
    c.feed(test::chunk(0, kUi));
    EXPECT_TRUE(c.ui.running());
}

TEST(UiAssets, Refusals) {
    const Bytes image4(16, 1);
    struct Case {
        const char* what;
        std::vector<Bytes> messages;
        std::string error;
    };
    const std::string p = "the server's assets: ";
    const Case cases[] = {
        {"short header", {frame(UiMessageKind::AssetsHeader, Bytes{1, 0, 0})}, p + "a short header"},
        {"257", {setHeader(257, 0, 0)}, "the server's assets are over the caps"},
        {"sounds", {setHeader(1, 0, 8388609)}, "the server's assets are over the caps"},
        {"1025 x 1",
         {setHeader(1, 1u << 24, 0), imageHeader(0, "a", 1025, 1, 0, 4100)},
         p + "an image over 1024 a side"},
        {"0 x 5", {setHeader(1, 1u << 24, 0), imageHeader(0, "a", 0, 5, 0, 0)}, p + "an image over 1024 a side"},
        {"images over", {setHeader(1, 8, 0), imageHeader(0, "a", 2, 2, 0, 16)}, p + "images over what it said"},
        {"sound bounds", {setHeader(1, 0, 100), soundHeader(0, "a", 48001, 1, 1)}, p + "a sound out of bounds"},
        {"sounds over", {setHeader(1, 0, 4), soundHeader(0, "a", 8000, 2, 2)}, p + "sounds over what it said"},
        {"unknown kind",
         {setHeader(1, 0, 0), frame(UiMessageKind::AssetHeader, Bytes{0, 0, 3, 0, 0})},
         p + "an unknown kind"},
        {"short asset",
         {setHeader(1, 64, 0), frame(UiMessageKind::AssetHeader, Bytes{0, 0, 1, 1, 0, 'a', 2, 0, 2, 0})},
         p + "a short asset"},
        {"out of order", {setHeader(2, 64, 0), imageHeader(1, "a", 2, 2, 0, 16)}, p + "out of order"},
        {"two pending",
         {setHeader(2, 64, 0), imageHeader(0, "a", 2, 2, 0, 16), imageHeader(1, "b", 2, 2, 0, 16)},
         p + "out of order"},
        {"bad name", {setHeader(1, 64, 0), imageHeader(0, "Icon", 2, 2, 0, 16)}, p + "a bad name"},
        {"same name twice",
         {setHeader(2, 64, 0), imageHeader(0, "a", 2, 2, 0, 16), piece(0, 0, image4), imageHeader(1, "a", 2, 2, 0, 16)},
         p + "a bad name"},
        {"bad coding", {setHeader(1, 64, 0), imageHeader(0, "a", 2, 2, 0, 15)}, p + "a bad coding"},
        {"coding 2", {setHeader(1, 64, 0), imageHeader(0, "a", 2, 2, 2, 16)}, p + "a bad coding"},
        {"empty chunk", {setHeader(1, 64, 0), imageHeader(0, "a", 2, 2, 0, 16), piece(0, 0, {})}, p + "a bad chunk"},
        {"overshoot",
         {setHeader(1, 64, 0), imageHeader(0, "a", 2, 2, 0, 16), piece(0, 0, Bytes(17, 1))},
         p + "a bad chunk"},
        {"chunk offset",
         {setHeader(1, 64, 0), imageHeader(0, "a", 2, 2, 0, 16), piece(0, 3, Bytes(4, 1))},
         p + "a bad chunk"},
        {"bad qxz", {setHeader(1, 64, 0), imageHeader(0, "a", 2, 2, 1, 8), piece(0, 0, Bytes(8, 0xEE))}, p + "bad QXZ"},
    };
    for (const Case& k : cases) {
        PreviewClient c;
        for (const Bytes& m : k.messages)
            c.feed(m);
        EXPECT_EQ(c.ui.impl().transferError, k.error) << k.what;
        EXPECT_FALSE(c.ui.assets()) << k.what;
        // A UI of API 2 is refused with that text; one of API 1 is not.
        c.feed(header(2, static_cast<std::uint32_t>(kUi.size())));
        ASSERT_FALSE(c.sent.empty()) << k.what;
        EXPECT_EQ(c.sent.back().text(), "its assets were refused: " + k.error) << k.what;
        EXPECT_EQ(c.ui.errorText(), k.error) << k.what;
        c.feed(header(1, static_cast<std::uint32_t>(kUi.size())));
        c.feed(test::chunk(0, kUi));
        EXPECT_TRUE(c.ui.running()) << k.what;
    }
}

TEST(UiAssets, OrderAndSums) {
    // A longer name that begins with the last is in order; two images over
    // the sum fail only once the first is done.
    PreviewClient c;
    c.feed(setHeader(3, 40, 0));
    c.feed(imageHeader(0, "ab", 2, 2, 0, 16));
    c.feed(piece(0, 0, Bytes(16, 1)));
    c.feed(imageHeader(1, "abc", 2, 2, 0, 16));
    c.feed(piece(1, 0, Bytes(16, 1)));
    EXPECT_TRUE(c.ui.impl().transferError.empty()) << c.ui.impl().transferError;
    c.feed(imageHeader(2, "abd", 2, 2, 0, 16));
    EXPECT_EQ(c.ui.impl().transferError, "the server's assets: images over what it said");
    // An incomplete transfer refuses an API 3 UI with its own text.
    PreviewClient partial;
    partial.feed(setHeader(1, 64, 0));
    partial.feed(header(3, 9));
    EXPECT_EQ(partial.ui.errorText(), "its assets came short");
    EXPECT_EQ(partial.sent.back().text(), "its assets were refused: its assets came short");
    // Over the cap wins over failed assets.
    PreviewClient both;
    both.feed(setHeader(300, 0, 0));
    both.feed(header(2, 262145));
    EXPECT_EQ(both.sent.back().text(), "the UI is over the 256 KB cap");
}

TEST(UiAssets, ASoundBiggerThanItsDeclaredFramesIsRefusedBeforeAllocation) {
    PreviewClient c;
    c.feed(setHeader(1, 0, 8388608));
    c.feed(soundHeader(0, "s", 22050, 2, 4194305));
    EXPECT_EQ(c.ui.impl().transferError, "the server's assets: a sound out of bounds");
    PreviewClient big;
    big.feed(setHeader(1, 0, 8388608));
    big.feed(soundHeader(0, "s", 22050, 1, 4194304));
    EXPECT_TRUE(big.ui.impl().transfer.pending);
    EXPECT_LE(big.ui.impl().transfer.buffer.capacity(), 1048576u);
}

} // namespace
