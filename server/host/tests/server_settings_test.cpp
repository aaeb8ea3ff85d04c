// The server settings as the options window reads and applies them, and the
// window's edits of the 58-byte block the other players' windows show.

#include "server/host/tests/host_fixture.h"

#include "server/host/game_rules.h"
#include "server/host/teams.h"

#include "server/world/world.h"

#include <filesystem>
#include <functional>

namespace qor::server::test {
namespace {

constexpr std::uint32_t kElimination = 0x400, kCaptureTheFlag = 0x20, kChat = 0x80;

std::uint16_t u16At(const std::array<std::uint8_t, 58>& block, std::size_t at) {
    return static_cast<std::uint16_t>(block[at] | block[at + 1] << 8);
}

std::string textAt(const std::array<std::uint8_t, 58>& block, std::size_t at, std::size_t size) {
    const auto* begin = block.data() + at;
    return std::string(begin, std::find(begin, begin + size, std::uint8_t{0}));
}

TEST_F(HostTest, TheGameNameKeepsFifteenBytesAndIgnoresACaseChange) {
    start();
    struct Row {
        const char* given;
        const char* kept;
        bool changed;
    };
    const std::vector<Row> rows = {
        {"A name of twenty byt", "A name of twent", true},
        {"a NAME of TWENT", "A name of twent", false},
        {"", "A name of twent", false},
        // Fourteen bytes and a two-byte letter: the letter is left out whole.
        {"abcdefghijklmn\xC3\xA9", "abcdefghijklmn", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.given);
        host->listingChanged = false;
        host->setGameName(r.given);
        EXPECT_EQ(host->options.gameName, r.kept);
        EXPECT_EQ(host->listingChanged, r.changed);
    }
    // The block and the listing never carry half a letter either.
    host->options.gameName = "abcdefghijklmn\xC3\xA9";
    host->refreshServerInfo();
    const std::vector<std::uint8_t>& listed = host->transport.serverInfo.gameName;
    EXPECT_EQ(std::string(listed.begin(), listed.end()), std::string("abcdefghijklmn") + '\0');
}

TEST_F(HostTest, ApplyingSettingsClampsTheModesLimitsAndAsksForTheMode) {
    start();
    World& w = host->world();
    ServerSettings s;
    s.modeFlags = kElimination;
    s.lessonLimit = -5;
    s.timeLimit = 300;
    host->applyServerSettings(s);
    EXPECT_EQ(w.scoreLimits[1], 0);
    EXPECT_EQ(w.timeLimits[1], 255);
    EXPECT_EQ(host->currentLimits(kElimination), (ModeLimits{0, 255}));
    // The next map load reads the mode it asks for here.
    EXPECT_EQ(w.modeWord, kElimination);
    EXPECT_FALSE(host->nextMapOverride.has_value());

    const ServerSettings now = host->serverSettings();
    EXPECT_EQ(now.gameName, "Test game");
    EXPECT_EQ(now.mapName, "arena");
    EXPECT_EQ(now.modeFlags, w.flags & world_flag::ModeMask);
    EXPECT_FALSE(now.rules.has_value());
}

TEST_F(HostTest, TheEditSessionsMapChangeAndTheDefaultLimits) {
    GameHost::Options o = baseOptions();
    o.defaultLessonLimits = {10, 11, 12, 13, 14, 15};
    o.defaultTimeLimits = {20, 21, 22, 23, 24, 25};
    start(o);
    EXPECT_EQ(host->defaultLimits(kElimination), (ModeLimits{11, 21}));
    EXPECT_EQ(host->defaultLimits(kElimination | kCaptureTheFlag), (ModeLimits{10, 20})); // two modes: the first
    host->changeMap("other", std::nullopt);
    EXPECT_EQ(host->nextMapOverride, std::optional<std::string>("other"));
    EXPECT_NE(host->world().modeWord, kElimination);
    host->changeMap("arena", kElimination);
    EXPECT_EQ(host->world().modeWord, kElimination);
}

TEST_F(HostTest, CaptureTheFlagMakesTheDefaultTeamsUnlessTeamPlayIsLocked) {
    for (const std::uint32_t locked : {0u, 0x4u}) {
        SCOPED_TRACE(locked);
        GameHost::Options o = baseOptions();
        o.lockedSwitches = locked;
        start(o);
        ServerSettings s;
        s.modeFlags = kCaptureTheFlag;
        host->applyServerSettings(s);
        EXPECT_EQ(teamCount(host->world()), locked ? 0u : 2u);
    }
}

TEST_F(HostTest, RulesForTheCurrentMapAreSavedAndAppliedWithoutAMapChange) {
    start();
    const std::filesystem::path userRules = folder.path() / "arena" / "user.rul";
    ServerSettings s;
    s.mapName = "ARENA";
    host->applyServerSettings(s);
    EXPECT_FALSE(host->nextMapOverride.has_value());
    EXPECT_FALSE(std::filesystem::exists(userRules));

    RuleSet rules;
    rules.weapons = 0xFFFFFFFE; // one weapon kind off
    s.rules = rules;
    s.modeFlags = kChat; // a chat map's rules are never written...
    host->applyServerSettings(s);
    EXPECT_FALSE(std::filesystem::exists(userRules));
    s.modeFlags = 0;
    host->activeWeapons = 0; // ...yet the map's rules are read again
    host->applyServerSettings(s);
    EXPECT_TRUE(std::filesystem::exists(userRules));
    EXPECT_EQ(host->activeWeapons, 0xFFFFFFFEu);
    EXPECT_FALSE(host->nextMapOverride.has_value());

    s.mapName = "other";
    host->applyServerSettings(s);
    EXPECT_EQ(host->nextMapOverride, std::optional<std::string>("other"));
}

TEST_F(HostTest, EditsOfTheWindowBlock) {
    start();
    World& w = host->world();
    w.scoreLimits[modeIndex(kElimination)] = 12;
    w.timeLimits[modeIndex(kElimination)] = 9;
    std::array<std::uint8_t, 58>& block = host->settingsBlockCopy;

    SettingsEdit limitOnly;
    limitOnly.lessonLimit = 70000;
    limitOnly.timeLimit = -1;
    host->guiSettingsDirty = false;
    host->applySettingsEdit(limitOnly);
    EXPECT_EQ(u16At(block, 54), 65535);
    EXPECT_EQ(block[56], 0);
    EXPECT_TRUE(host->guiSettingsDirty);

    // With a mode too, the world's limits for that mode win.
    SettingsEdit both;
    both.lessonLimit = 40;
    both.mode = static_cast<std::uint16_t>(kElimination);
    host->applySettingsEdit(both);
    EXPECT_EQ(u16At(block, 54), 12);
    EXPECT_EQ(block[56], 9);
    EXPECT_EQ(u16At(block, 52) & 0x17F0, kElimination);

    SettingsEdit named;
    named.gameName = "Caf\xC3\xA9 game";
    named.mapName = "LongMapName";
    host->applySettingsEdit(named);
    EXPECT_EQ(textAt(block, 9, 15), "Caf? game");
    EXPECT_EQ(textAt(block, 0, 9), "LongMapN");
    EXPECT_EQ(host->options.gameName, "Caf\xC3\xA9 game");
}

TEST_F(HostTest, TheWindowsMapTextGivesItsFirstField) {
    start();
    struct Row {
        std::optional<std::string> text;
        const char* map;
    };
    const std::vector<Row> rows = {
        {"\tfirst\tsecond", "first"}, {"\t\t\t", ""}, {std::nullopt, ""}, {"LongMapName", "LongMapN"},
        {"\xC3\xA9t\xC3\xA9", "?t?"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.map);
        std::array<std::uint8_t, 58> block{};
        block.fill(0x55);
        SettingsWindow window;
        window.gameName = "G";
        window.modeWord = 0x123;
        window.timeLimit = 0x1FF; // its low byte
        window.flagByte = 7;
        window.mapText = r.text;
        fillSettingsBlock(block, window);
        EXPECT_EQ(textAt(block, 0, 9), r.map);
        EXPECT_EQ(u16At(block, 52), 0x123);
        EXPECT_EQ(u16At(block, 54), 0x5555); // no lesson limit: kept
        EXPECT_EQ(block[56], 0xFF);
        EXPECT_EQ(block[57], 7);
        EXPECT_EQ(textAt(block, 9, 15), "G");
    }
}

TEST_F(HostTest, CommittingAWindowMakesItTheHostsBlockAndApplyingClearsItsFlag) {
    start();
    SettingsWindow window;
    window.gameName = "Window";
    window.flagByte = 3;
    window.mapText = "arena";
    host->setPendingWindow(window);
    EXPECT_TRUE(host->pendingWindow.has_value());
    EXPECT_TRUE(host->guiSettingsDirty);
    EXPECT_EQ(host->settingsBlockCopy, host->settingsBlock);
    host->commitWindow(window);
    EXPECT_EQ(host->settingsBlock[57], 3);
    EXPECT_EQ(textAt(host->settingsBlock, 9, 15), "Window");
    host->applyServerSettings({});
    EXPECT_EQ(host->settingsBlock[57], 0);
}

// What the hosting player changes in his open window reaches the other
// players' settings windows at the next frame, each page of it: a spell
// unticked, a weapon, an armour, the chat box. An unchanged window sends
// nothing again, and a newcomer is sent the open window's state.
TEST_F(HostTest, TheOpenWindowsPagesReachTheOtherPlayersBlock) {
    start();
    host->world().flags |= world_flag::Arena;
    TestClient& alice = join(u"Alice");
    arrive(alice);
    auto blocks = [](const TestClient& c) { return c.messagesWithCode(0xB1); };

    SettingsWindow window;
    window.gameName = "Open";
    window.modeWord = 0x101;
    window.spells.fill(0xFFFFFFFFu);
    window.weapons = window.armor = 0xFFFFFFFFu;
    host->setPendingWindow(window); // the window opens
    turns(2);
    struct Row {
        const char* what;
        std::function<void(SettingsWindow&)> change;
        std::size_t at;
        std::uint8_t byte;
    };
    const std::vector<Row> rows = {
        {"spell 5 unticked", [](SettingsWindow& w) { w.spells[0] &= ~(1u << 5); }, 24, 0xDF},
        {"weapon 2 unticked", [](SettingsWindow& w) { w.weapons &= ~(1u << 2); }, 44, 0xFB},
        {"armour 0 unticked", [](SettingsWindow& w) { w.armor &= ~1u; }, 48, 0xFE},
        {"the chat box", [](SettingsWindow& w) { w.flagByte = 1; }, 57, 0x01},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        r.change(window);
        const std::size_t before = blocks(alice).size();
        host->updatePendingWindow(window);
        turns(2);
        const std::vector<Bytes> sent = blocks(alice);
        ASSERT_EQ(sent.size(), before + 1);
        ASSERT_EQ(sent.back().size(), 60u);
        EXPECT_EQ(sent.back()[2 + r.at], r.byte);
        // The window reports the same state at its next frames: nothing new.
        host->updatePendingWindow(window);
        turns(2);
        EXPECT_EQ(blocks(alice).size(), before + 1);
    }
    TestClient& bob = join(u"Bob");
    arrive(bob);
    ASSERT_FALSE(blocks(bob).empty());
    const Bytes first = blocks(bob).front();
    EXPECT_EQ(first[2 + 24], 0xDF);
    EXPECT_EQ(first[2 + 57], 0x01);
}

} // namespace
} // namespace qor::server::test
