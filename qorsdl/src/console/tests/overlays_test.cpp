// The game-over banner's words and life, and the kill feed's pruning, rows
// and texts.
#include "qorsdl/src/console/command_table.h"
#include "qorsdl/src/console/game_over_banner.h"
#include "qorsdl/src/console/kill_feed.h"
#include "qorsdl/src/console/tests/fake_link.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/tests/software_target.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

// Texts that show which key was used: the key in brackets, %s kept.
std::string keyText(const std::string& name) {
    if (name == "Missing")
        return "";
    if (name == "CTF_Victory" || name == "DM_Loss" || name == "HL_Victory" || name == "FB_Victory" || name == "Team")
        return "[" + name + " %s]";
    if (name == "Upper")
        return "[Upper %S]";
    return "[" + name + "]";
}

GameOverFacts facts(std::uint8_t result, std::uint16_t winner) {
    GameOverFacts f;
    f.result = result;
    f.winner = winner;
    f.localPlayer = 7;
    f.players = {{7, {"Me", 2, false}}, {9, {"Foe", 3, false}}};
    f.teams = {{2, "Reds"}, {3, "Blues"}};
    return f;
}

TEST(GameOverBannerTest, WordsAndPictureByResult) {
    struct Case {
        const char* what;
        GameOverFacts facts;
        std::optional<std::pair<std::string, bool>> expected;
    };
    auto highlander = [](GameOverFacts f) {
        f.gameFlags = 0x400;
        return f;
    };
    auto timed = [](GameOverFacts f) {
        f.timeLimit = true;
        return f;
    };
    auto female = [](GameOverFacts f) {
        f.players[7].female = true;
        return f;
    };
    const std::vector<Case> cases{
        {"ctf won by us", facts('W', 2), std::pair{std::string("[CTF_Victory Reds]"), false}},
        {"ctf won by them", facts('W', 3), std::pair{std::string("[CTF_Victory Blues]"), true}},
        {"ctf tie", facts('W', 0), std::pair{std::string("[CTF_Tie]"), false}},
        {"flagball ours", facts('V', 2), std::pair{std::string("[TeamWon]"), false}},
        {"flagball theirs", facts('V', 3), std::pair{std::string("[FB_Victory [Team Blues]]"), true}},
        {"deathmatch tie", facts('X', 0), std::pair{std::string("[DM_Tie]"), false}},
        {"highlander tie", highlander(facts('X', 0)), std::pair{std::string("[HL_Tie]"), false}},
        {"highlander me", highlander(facts('X', 7)), std::pair{std::string("[HL_Header][HL_Victory [HL_You]]"), false}},
        {"highlander foe", highlander(facts('X', 9)), std::pair{std::string("[HL_Header][HL_Victory Foe]"), true}},
        {"deathmatch foe", facts('X', 9), std::pair{std::string("[DM_Loss Foe]"), true}},
        {"deathmatch me", facts('X', 7), std::pair{std::string("[DM_MaleVictory]"), false}},
        {"deathmatch me, female", female(facts('X', 7)), std::pair{std::string("[DM_FemaleVictory]"), false}},
        {"team dm ours", facts('Y', 2), std::pair{std::string("[DM_TeamVictory]"), false}},
        {"team dm theirs", facts('Y', 3), std::pair{std::string("[DM_Loss [Team Blues]]"), true}},
        {"team dm tie", facts('Y', 44), std::pair{std::string("[DM_Tie]"), false}},
        {"time limit", timed(facts('W', 0)), std::pair{std::string("[TimeLimitReached][CTF_Tie]"), false}},
        {"other code", facts('Z', 2), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto banner = gameOverBanner(c.facts, keyText, 1234);
        if (!c.expected) {
            EXPECT_FALSE(banner) << c.what;
            continue;
        }
        ASSERT_TRUE(banner) << c.what;
        EXPECT_EQ(banner->text, c.expected->first) << c.what;
        EXPECT_EQ(banner->defeat, c.expected->second) << c.what;
        EXPECT_EQ(banner->start, 1234u);
    }
    // A name from a peer is put in as text, never read as a format.
    auto f = facts('X', 9);
    f.players[9].name = "%s%S";
    EXPECT_EQ(gameOverBanner(f, keyText, 0)->text, "[DM_Loss %s%S]");
    EXPECT_EQ(withName("[Upper %S]", "x"), "[Upper x]");
    EXPECT_EQ(withName("none", "x"), "none");
}

TEST(GameOverBannerTest, LinesAndTenSeconds) {
    const auto identity = [](const std::string& part) {
        return part.empty() ? std::vector<std::string>{} : std::vector<std::string>{part};
    };
    EXPECT_EQ(bannerLines("a\r\nb\n\n", identity), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(bannerLines("", identity).empty());

    test::SoftwareTarget target(800, 600);
    qor::testdata::TempFolder folder;
    auto font = Font::load(target.renderer, folder.path());
    std::optional<Banner> banner = Banner{"one\ntwo\nthree", false, 1000};
    float cornerX = -1, cornerY = -1;
    auto picture = [&](bool, float x, float y) {
        cornerX = x;
        cornerY = y;
    };
    drawGameOverBanner(target.renderer, font.get(), banner, 800, 600, 1, 11000, picture);
    ASSERT_TRUE(banner); // exactly ten seconds: still shown
    EXPECT_EQ(cornerX, 245);
    EXPECT_EQ(cornerY, 200);
    drawGameOverBanner(target.renderer, font.get(), banner, 800, 600, 1, 11001, picture);
    EXPECT_FALSE(banner);
}

TEST(KillFeedTest, PruningRowsAndTexts) {
    std::deque<KillEntry> kills{{1, 0, 2, 0, 1, 10}, {1, 0, 2, 0, 1, 100}, {1, 0, 2, 0, 1, 20}};
    pruneKills(kills, 100);
    EXPECT_EQ(kills.size(), 3u); // 90 frames old: kept
    pruneKills(kills, 101);
    ASSERT_EQ(kills.size(), 2u); // 91: dropped; the one behind a younger entry stays
    EXPECT_TRUE(killTooOld(kills[1], 111));
    EXPECT_FALSE(killTooOld(kills[0], 111));

    const std::vector<std::tuple<int, float, int>> rows{
        {600, 1, 4}, {480, 1, 3}, {480, 0.5f, 3}, {1080, 1.8f, 4}, {100, 1, 0}};
    for (const auto& [height, scale, count] : rows)
        EXPECT_EQ(killFeedRows(height, scale), count) << height << " " << scale;

    const auto both = killRowTexts("Ann", "Bob", "Cy");
    EXPECT_EQ(both.assistant, "+Bob");
    EXPECT_EQ(killRowTexts("", "Bob", "Cy").assistant, "Bob");
    EXPECT_EQ(killRowTexts("%n", "", "%s").victim, "%s");
    EXPECT_EQ(damageIconSpell(12), "SPELL_BURN");
    EXPECT_EQ(damageIconSpell(17), "SPELL_CHAIN_LIGHTNING");
    EXPECT_EQ(damageIconSpell(3), "");
}

TEST(KillFeedTest, ConsoleBannerTest) {
    const auto table = test::stringTable({{"cdecode.c:TimeLimitReached", u"Time! "},
                                          {"cdecode.c:DM_Loss", u"%s won, 100%"},
                                          {"cdecode.c:DM_MaleVictory", u"You won"}});
    test::FakeLink link;
    Console console(nullptr, &table);
    console.commands = consoleCommands(console, link);
    console.execute("qorsdl banner");
    EXPECT_FALSE(link.consoleState.banner);
    console.execute("qorsdl banner test defeat");
    ASSERT_TRUE(link.consoleState.banner);
    EXPECT_EQ(link.consoleState.banner->text, "Time!Bramble won, 100%");
    EXPECT_TRUE(link.consoleState.banner->defeat);
    console.execute("qorsdl banner test");
    EXPECT_EQ(link.consoleState.banner->text, "Time!You won");
    EXPECT_EQ(console.lines.back().text, "> qorsdl banner test"); // nothing printed
}

// "killfeed test" in a game adds the three made-up kills of the local
// player at the game's frame and leaves the switch alone; outside a game
// (or with other words) it is the switch.
TEST(KillFeedTest, ConsoleTestKills) {
    test::FakeLink link;
    Console console(nullptr, nullptr);
    console.commands = consoleCommands(console, link);
    link.me = 5;
    link.frame = 700;
    link.typeIds = {{"WarHammer", 40}, {"CrossBow", 41}};
    console.execute("qorsdl killfeed test");
    EXPECT_TRUE(link.consoleState.kills.empty()); // no game
    EXPECT_FALSE(link.consoleState.killFeed);     // "test" read as a switch word
    link.consoleState.killFeed = true;
    link.playing = true;
    const std::size_t printed = console.lines.size();
    console.execute("qorsdl killfeed test");
    EXPECT_EQ(console.lines.size(), printed + 1); // the echo alone
    EXPECT_TRUE(link.consoleState.killFeed);
    const std::vector<std::array<int, 6>> expected{{5, 0, 5, 40, 1, 700}, {5, 5, 5, 1, 2, 700}, {0, 0, 5, 41, 1, 700}};
    ASSERT_EQ(link.consoleState.kills.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& k = link.consoleState.kills[i];
        EXPECT_EQ((std::array<int, 6>{k.killer, k.assistant, k.victim, k.iconType, k.kind, k.frame}), expected[i]) << i;
    }
    // The list keeps its newest 100.
    for (int i = 0; i < 40; ++i)
        console.execute("qorsdl killfeed test");
    EXPECT_EQ(link.consoleState.kills.size(), kMaxKills);
    EXPECT_EQ(link.consoleState.kills.front().iconType, 41); // 123 made, the first 23 gone
}

// The feed on a white 800 x 600 output at scale 1: four 36-pixel rows at
// most, centred, each on a half-black band; the local player's names green,
// the others light grey; a kill 91 frames old is pruned and never drawn.
TEST(KillFeedTest, DrawsRowsAtTheTopCentre) {
    test::SoftwareTarget target(800, 600);
    qor::testdata::TempFolder folder;
    auto font = Font::load(target.renderer, folder.path());
    ASSERT_TRUE(font);
    auto white = [&] {
        SDL_SetRenderDrawColor(target.renderer, 255, 255, 255, 255);
        SDL_RenderClear(target.renderer);
    };
    KillFeedView view;
    view.localPlayer = 1;
    view.name = [](std::uint16_t id) { return id == 1 ? std::string("MMMMMM") : id == 2 ? "WWWWWW" : ""; };
    auto count = [&](int y0, int y1, auto match) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 800; ++x) {
                const auto p = target.pixel(x, y);
                n += match(p) ? 1 : 0;
            }
        return n;
    };
    auto green = [](const std::array<std::uint8_t, 4>& p) { return p[1] > 150 && p[0] < 100 && p[2] < 100; };
    auto grey = [](const std::array<std::uint8_t, 4>& p) {
        return p[0] > 120 && p[0] == p[1] && p[1] == p[2] && p[0] < 240;
    };

    std::deque<KillEntry> kills{{0, 0, 1, 0, 0, 0},  {1, 0, 2, 0, 0, 95}, {2, 0, 2, 0, 0, 95},
                                {2, 0, 1, 0, 0, 95}, {1, 0, 1, 0, 0, 95}, {2, 0, 2, 0, 0, 95}};
    white();
    drawKillFeed(target.renderer, font.get(), kills, 91, true, 800, 600, 1, view);
    EXPECT_EQ(kills.size(), 5u); // the first, 91 frames old, pruned
    // Row 0 (1 kills 2): a band with green then grey; row 1 (2 kills 2): no
    // green; four rows, nothing below the fourth.
    EXPECT_GT(count(0, 36, green), 20);
    EXPECT_EQ(count(36, 72, green), 0);
    EXPECT_GT(count(36, 72, grey), 20);
    EXPECT_GT(count(108, 144, green), 20);
    EXPECT_EQ(count(144, 200, [](const auto& p) { return p[0] < 250; }), 0);
    // The band is centred: as much of it left of the middle as right.
    int left = 800, right = 0;
    for (int x = 0; x < 800; ++x)
        if (target.pixel(x, 2)[0] < 200) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    EXPECT_NEAR(left + right, 800, 3);
    EXPECT_EQ(target.pixel(left + 1, 2)[0], 127); // half black over white

    // Switched off: pruned all the same, nothing drawn.
    white();
    drawKillFeed(target.renderer, font.get(), kills, 186, false, 800, 600, 1, view);
    EXPECT_TRUE(kills.empty());
    EXPECT_EQ(count(0, 40, [](const auto& p) { return p[0] < 250; }), 0);
}

} // namespace
} // namespace qorsdl
