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

} // namespace
} // namespace qorsdl
