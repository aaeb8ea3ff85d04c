// The host's mode UI messages on the client: framing, the UI in pieces and
// its refusals, queued values and big values.
#include "modes/client/script_ui_impl.h"
#include "modes/client/tests/ui_test_support.h"

#include "client/headless_client.h"
#include "qor/compress/compressed_map_codec.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace qor::modes::script;
using qor::modes::script::test::Bytes;
using qor::modes::script::test::chunk;
using qor::modes::script::test::frame;
using qor::modes::script::test::header;
using qor::modes::script::test::PreviewClient;

constexpr std::string_view kUi = "return { onMessage = function(v) end }";

Bytes bigHeader(std::uint32_t decoded, std::uint8_t coding, std::uint32_t stored) {
    Bytes p;
    appendU32(p, decoded);
    p.push_back(coding);
    appendU32(p, stored);
    return frame(UiMessageKind::BigValueHeader, p);
}

Bytes bigChunk(std::uint32_t offset, const Bytes& bytes) {
    Bytes p;
    appendU32(p, offset);
    p.insert(p.end(), bytes.begin(), bytes.end());
    return frame(UiMessageKind::BigValueChunk, p);
}

TEST(UiReceive, TheUiArrivesInChunksAndLoads) {
    PreviewClient c;
    const std::string source(kUi);
    c.feed(
        header(2, static_cast<std::uint32_t>(source.size()), std::string(40, 'm'), std::string(31, 'n') + "\xC3\xA9"));
    EXPECT_TRUE(c.ui.impl().receiving);
    EXPECT_EQ(c.ui.impl().modeId, std::string(32, 'm'));
    EXPECT_EQ(c.ui.modeName(), std::string(31, 'n'));
    c.feed(chunk(0, source.substr(0, 8)));
    // At the wrong offset: ignored, the transfer stays.
    c.feed(chunk(10, source.substr(10, 4)));
    EXPECT_TRUE(c.ui.impl().receiving);
    EXPECT_EQ(c.ui.impl().source.size(), 8u);
    c.feed(chunk(8, source.substr(8)));
    EXPECT_FALSE(c.ui.impl().receiving);
    EXPECT_TRUE(c.ui.running()) << c.ui.errorText();
    EXPECT_EQ(c.ui.uiApi(), 2);
    EXPECT_EQ(c.kinds(), std::vector<std::uint8_t>{16});
}

TEST(UiReceive, AChunkThatOvershootsEndsTheTransfer) {
    PreviewClient c;
    c.feed(header(1, 10));
    c.feed(chunk(0, "return {} -- too long"));
    EXPECT_FALSE(c.ui.impl().receiving);
    EXPECT_FALSE(c.ui.running());
    EXPECT_TRUE(c.sent.empty());
}

TEST(UiReceive, HeaderRefusals) {
    struct Case {
        std::uint8_t api;
        std::uint32_t size;
        const char* reported;
        const char* kept;
    };
    const Case cases[] = {
        {0, 10, "written for another UI API", "the server's UI is for another API"},
        {6, 10, "written for another UI API", "the server's UI is for another API"},
        {6, 262145, "written for another UI API", "the server's UI is for another API"},
        {2, 262145, "the UI is over the 256 KB cap", "the server's UI is over the 256 KB cap"},
    };
    for (const Case& k : cases) {
        PreviewClient c;
        ASSERT_TRUE(c.load(kUi));
        c.sent.clear();
        c.feed(header(k.api, k.size));
        EXPECT_FALSE(c.ui.running());
        EXPECT_FALSE(c.ui.impl().receiving);
        ASSERT_EQ(c.sent.size(), 1u) << int(k.api);
        EXPECT_EQ(c.sent[0].kind, 19);
        EXPECT_EQ(c.sent[0].text(), k.reported);
        EXPECT_EQ(c.ui.errorText(), k.kept);
        // Pieces after a refusal are ignored and nothing more is reported.
        c.feed(chunk(0, "return {}"));
        EXPECT_EQ(c.sent.size(), 1u);
        EXPECT_EQ(c.ui.errorText(), k.kept);
    }
}

TEST(UiReceive, AnEmptyUiLoadsAtOnce) {
    PreviewClient c;
    c.feed(header(1, 0));
    EXPECT_FALSE(c.ui.running());
    EXPECT_EQ(c.ui.errorText(), "the UI script must return its table");
    EXPECT_EQ(c.kinds(), std::vector<std::uint8_t>{19});
}

TEST(UiReceive, Framing) {
    PreviewClient c;
    ASSERT_TRUE(c.load(kUi));
    // Declares one payload byte but carries none: ignored.
    c.feed(Bytes{0xF8, 5, 1, 0});
    EXPECT_TRUE(c.ui.running());
    c.feed(Bytes{0xF7, 5, 0, 0});
    c.feed(Bytes{0xF8, 5, 0});
    c.feed(Bytes{0xF8, 20, 0, 0});
    EXPECT_TRUE(c.ui.running());
    // A short header is ignored whole.
    c.feed(frame(UiMessageKind::UiHeader, Bytes{2, 1, 0}));
    EXPECT_TRUE(c.ui.running());
    // Exactly four bytes of kind 5 unload the UI.
    c.feed(Bytes{0xF8, 5, 0, 0});
    EXPECT_FALSE(c.ui.running());
    EXPECT_TRUE(c.sent.size() == 1); // only the Ready of the load
}

TEST(UiReceive, ValuesQueueWhileAUiRunsUpToTheCap) {
    PreviewClient c;
    c.feed(frame(UiMessageKind::Value, Bytes{0}));
    EXPECT_TRUE(c.ui.impl().received.empty());
    ASSERT_TRUE(c.load(kUi));
    for (int i = 0; i < 257; ++i)
        c.feed(frame(UiMessageKind::Value, Bytes{0}));
    EXPECT_EQ(c.ui.impl().received.size(), 256u);
    c.ui.stop("");
    EXPECT_TRUE(c.ui.impl().received.empty());
}

TEST(UiReceive, BigValueHeaders) {
    struct Case {
        std::uint32_t decoded;
        std::uint8_t coding;
        std::uint32_t stored;
        bool active;
    };
    const Case cases[] = {
        {1000, 1, 1189, true},      {1000, 1, 1190, false}, {1000, 0, 1000, true},
        {1000, 0, 999, false},      {0, 0, 0, false},       {262144, 0, 262144, true},
        {262145, 0, 262145, false}, {10, 2, 10, false},     {10, 1, 0, false},
    };
    for (const Case& k : cases) {
        PreviewClient c;
        c.feed(bigHeader(k.decoded, k.coding, k.stored));
        EXPECT_EQ(c.ui.impl().bigValue.active, k.active) << k.decoded << " " << int(k.coding) << " " << k.stored;
    }
}

TEST(UiReceive, BigValuesArriveInPiecesAndAreCapped) {
    PreviewClient c;
    ASSERT_TRUE(c.load(kUi));
    // A string value of 2000 bytes, plain, in three pieces.
    Bytes value{4};
    appendU16(value, 2000);
    value.insert(value.end(), 2000, 'v');
    const auto size = static_cast<std::uint32_t>(value.size());
    c.feed(bigHeader(size, 0, size));
    c.feed(bigChunk(0, Bytes(value.begin(), value.begin() + 900)));
    c.feed(bigChunk(900, Bytes(value.begin() + 900, value.begin() + 1800)));
    c.feed(bigChunk(1800, Bytes(value.begin() + 1800, value.end())));
    ASSERT_EQ(c.ui.impl().received.size(), 1u);
    EXPECT_EQ(c.ui.impl().received[0].kind, 12);
    EXPECT_EQ(c.ui.impl().received[0].bytes, value);
    EXPECT_EQ(c.ui.impl().bigPending, 1);
    EXPECT_FALSE(c.ui.impl().bigValue.active);
    // A piece at the wrong offset resets the transfer.
    c.feed(bigHeader(size, 0, size));
    c.feed(bigChunk(4, Bytes(value.begin(), value.begin() + 10)));
    EXPECT_FALSE(c.ui.impl().bigValue.active);
    // At most 8 wait.
    for (int i = 0; i < 10; ++i) {
        c.feed(bigHeader(size, 0, size));
        c.feed(bigChunk(0, value));
    }
    EXPECT_EQ(c.ui.impl().bigPending, 8);
    EXPECT_EQ(c.ui.impl().received.size(), 8u);
    // Delivering lowers the count.
    c.ui.frame(1);
    EXPECT_EQ(c.ui.impl().bigPending, 0);
    EXPECT_TRUE(c.ui.running());
}

TEST(UiReceive, ADamagedQxzValueIsDroppedAndTheNextStartsCleanly) {
    PreviewClient c;
    ASSERT_TRUE(c.load(kUi));
    const Bytes damaged(40, 0xEE);
    c.feed(bigHeader(100, 1, 40));
    c.feed(bigChunk(0, damaged));
    EXPECT_TRUE(c.ui.impl().received.empty());
    EXPECT_FALSE(c.ui.impl().bigValue.active);
    EXPECT_EQ(c.kinds(), std::vector<std::uint8_t>{16});
    c.feed(bigHeader(1, 0, 1));
    c.feed(bigChunk(0, Bytes{0}));
    EXPECT_EQ(c.ui.impl().received.size(), 1u);
}

TEST(UiReceive, MessagesReachingADestroyedClientAreIgnored) {
    qor::testdata::TempFolder folder("qor-ui-receive");
    qor::client::HeadlessClient network(qor::client::PlayerProfile{}, nullptr, folder.path(), folder.path());
    auto ui = std::make_unique<ScriptUiClient>(network, LuauVm::Limits{});
    ASSERT_TRUE(network.modeHandlers.count(0xF8));
    ASSERT_TRUE(ui->setUi("m", "M", 1, kUi));
    const std::string source(kUi);
    network.modeHandlers[0xF8](header(1, static_cast<std::uint32_t>(source.size())));
    network.modeHandlers[0xF8](chunk(0, source));
    EXPECT_TRUE(ui->running());
    EXPECT_EQ(ui->loadCount(), 2);
    ui.reset();
    network.modeHandlers[0xF8](header(1, static_cast<std::uint32_t>(source.size())));
    network.modeHandlers[0xF8](chunk(0, source));
    SUCCEED();
}

} // namespace
