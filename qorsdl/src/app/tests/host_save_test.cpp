// The host's saves kept in the character file, the map memory's wall test,
// the stock text format and the server messages shown as text.
#include "qorsdl/src/app/host_save.h"
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/client_map.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/live_join.h"
#include "qorsdl/src/app/tests/app_test_support.h"

#include "qor/player/player_file.h"
#include "testdata/player_file_builder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

using test::readText;

class HostSaveTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { qor::testdata::installTestKeyTable(); }
    HostSaveTest() {
        app.process.gameDir = app.process.saveRoot = folder.path();
        EXPECT_TRUE(setUpLiveSession(app, "127.0.0.1:9"));
    }
    ~HostSaveTest() override { app.game.session.reset(); }

    std::vector<std::uint8_t> characterBytes() {
        const auto info = qor::testdata::sampleFileInfo(u"Ann", 1, 0, {});
        return qor::testdata::fullCharacterFile(info).encode();
    }

    qor::testdata::TempFolder folder{"qor-save"};
    test::LogLines log;
    App app;
};

TEST_F(HostSaveTest, WithoutACharacterFileNothingIsWritten) {
    keepHostSave(app.game, characterBytes());
    EXPECT_TRUE(log.has("save: no character file to keep the host's save in"));
}

TEST_F(HostSaveTest, BytesThatAreNoCharacterFileLeaveTheFileAsItWas) {
    app.game.characterFile = folder / "Ann.plr";
    const auto good = characterBytes();
    qor::testdata::writeCharacter(app.game.characterFile, qor::player::parsePlayerFile(good.data(), good.size()));
    const std::string before = readText(app.game.characterFile);
    std::vector<std::uint8_t> bad = good;
    bad.resize(bad.size() / 2);
    for (const auto& bytes : {bad, std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(5000, 0xFF)}) {
        keepHostSave(app.game, bytes);
        EXPECT_EQ(readText(app.game.characterFile), before);
    }
    EXPECT_TRUE(log.hasPrefix("save: the host's save isn't a character file ("));
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const std::string& l) { return l.starts_with("save: the host's save isn't"); }),
              3);
}

TEST_F(HostSaveTest, ACharacterFileReplacesTheOldOne) {
    app.game.characterFile = folder / "Ann.plr";
    const auto bytes = characterBytes();
    ASSERT_GE(bytes.size(), 700u);
    keepHostSave(app.game, bytes);
    const qor::player::PlayerFile kept = qor::player::loadPlayerFile(app.game.characterFile);
    EXPECT_EQ(kept, qor::player::parsePlayerFile(bytes.data(), bytes.size()));
    // No temporary file is left beside it.
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder.path()))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

TEST_F(HostSaveTest, TheWallTestNeedsTheHostsMapAndTheGrid) {
    for (const auto& [x, y] : {std::pair{0, 0}, {-1, 3}, {3, -1}, {256, 0}, {0, 256}})
        EXPECT_FALSE(mapRemembersWall(app.game, x, y)) << x << "," << y;
    EXPECT_FALSE(showsHostMap(app.game));
}

TEST(ClientMap, StockTextFormat) {
    struct Case {
        const char* format;
        std::vector<std::string> args;
        const char* out;
    };
    const Case cases[] = {
        {"%s joined", {"Ann"}, "Ann joined"},
        {"%S and %d", {"a", "2"}, "a and 2"},
        {"100%% of %s", {"%s%n"}, "100% of %s%n"},
        {"%s left %s", {"Bob"}, "Bob left "},
        {"50%x%", {}, "50%x%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatStockText(c.format, c.args), c.out) << c.format;
}

TEST_F(HostSaveTest, ServerMessagesAsText) {
    app.game.chatLines.add("a", 0);
    app.game.chatLines.add("b", 0);
    serverMessageText(app.game, std::vector<std::uint8_t>{0xCB});
    for (const auto& line : app.game.chatLines.lines)
        EXPECT_TRUE(line.text.empty());
    // The observer's notice (its value cut off: 0, one line); a gauntlet
    // message without its sub-code shows nothing.
    serverMessageText(app.game, std::vector<std::uint8_t>{0xA9, 12, 1});
    serverMessageText(app.game, std::vector<std::uint8_t>{0xF0});
    serverMessageText(app.game, {});
    std::vector<std::string> shown;
    for (const auto& line : log.lines)
        if (line.starts_with("system: "))
            shown.push_back(line);
    EXPECT_EQ(shown, std::vector<std::string>{"system: Netserv.c:InObservationMode"});
    app.game.session.reset();
    serverMessageText(app.game, std::vector<std::uint8_t>{0xA9, 12, 1});
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "system: Netserv.c:InObservationMode"), 1);
}

TEST(LiveGame, ArchersShotsShowTheirBows) {
    App app;
    for (const char* name : {"ArcherBolt", "ArcherArrow", "CrossBow", "Bow", "Sword"}) {
        app.process.things.types.emplace_back();
        app.process.things.types.back().name = name;
    }
    using E = qor::client::ClientEvent;
    struct Case {
        std::uint8_t kind;
        std::uint16_t weapon, shown;
    };
    for (const Case& c : {Case{1, 1, 3}, Case{1, 2, 4}, Case{1, 5, 5}, Case{2, 1, 1}, Case{1, 0, 0}, Case{1, 99, 99}}) {
        E kill;
        kill.kind = E::Kill;
        kill.damageType = c.kind;
        kill.damageKind = c.weapon;
        onClientEvent(app.editing, kill);
        EXPECT_EQ(app.game.killFeed.back().damageKind, c.shown) << int(c.kind) << " " << c.weapon;
    }
}

} // namespace
} // namespace qorsdl
