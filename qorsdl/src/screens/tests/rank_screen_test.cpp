// The rank screen: cycling its views, the winner's opening and return, the
// tables of teams and players (the split at seventeen, the best three, the
// shared rank, elimination, the dimmed colours), the quest party and the
// text filler.
#include "qorsdl/src/screens/rank_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorsdl {
namespace {

using qor::client::PlayerInfo;
using qor::client::TeamInfo;
using qor::client::World;

// Every byte 5 units wide.
int width(std::string_view s) {
    return static_cast<int>(s.size()) * 5;
}

void addPlayer(World& w, std::uint16_t id, std::int32_t score, std::uint32_t team = 0, std::uint32_t status = 0) {
    PlayerInfo p;
    p.id = id;
    p.name = "P" + std::to_string(id);
    p.lessons = score;
    p.deaths = score;
    p.team = team;
    p.status = status;
    w.players[id] = p;
}

void addTeam(World& w, std::uint32_t id, std::int32_t score, std::uint8_t colour = 1) {
    TeamInfo t;
    t.id = id;
    t.name = "T" + std::to_string(id);
    t.score = score;
    t.colour = colour;
    w.teams[id] = t;
}

std::vector<std::string> column(const RankLayout::Table& t, std::size_t c) {
    std::vector<std::string> out;
    for (const auto& cell : t.columns[c])
        out.push_back(cell.text);
    return out;
}

TEST(RankScreen, CyclesThroughItsViews) {
    struct Case {
        bool quest, lobby;
        std::vector<int> views;
    };
    const Case cases[] = {
        {false, false, {2, 3, 4, 0, 2}},
        {false, true, {2, 3, 4, 5, 0}},
        {true, false, {1, 2, 3, 4, 0}},
    };
    for (const Case& c : cases) {
        RankScreen r(nullptr, nullptr);
        std::vector<int> seen;
        for (std::size_t i = 0; i < c.views.size(); ++i) {
            r.cycle(c.quest, c.lobby);
            seen.push_back(r.view());
        }
        EXPECT_EQ(seen, c.views) << c.quest << c.lobby;
    }
}

TEST(RankScreen, AWinnerReportOpensItAndTheNextMapGoesBack) {
    struct Case {
        int from;
        bool quest, lobbyAfter;
        int shown, after;
    };
    const Case cases[] = {
        {3, false, false, 2, 3}, {3, true, false, 1, 3},  {5, false, false, 2, 0}, // the lobby flag went meanwhile
        {5, false, true, 2, 5},  {0, false, false, 2, 0},
    };
    for (const Case& c : cases) {
        RankScreen r(nullptr, nullptr);
        r.setView(c.from);
        r.popUp(c.quest);
        EXPECT_EQ(r.view(), c.shown);
        r.settle(true, c.quest, c.lobbyAfter);
        EXPECT_EQ(r.view(), c.shown);
        r.settle(false, c.quest, c.lobbyAfter);
        EXPECT_EQ(r.view(), c.after) << c.from;
        EXPECT_EQ(r.savedView(), 6);
    }
    RankScreen r(nullptr, nullptr);
    r.setView(2);
    r.popUp(false);
    EXPECT_EQ(r.savedView(), 6); // already up: nothing saved
}

TEST(RankScreen, SeventeenPlayersSplitWithTheHeadersInLine) {
    World w;
    w.gameFlags = 0x2000;
    for (std::uint32_t t = 1; t <= 4; ++t)
        addTeam(w, t, static_cast<std::int32_t>(t * 10));
    for (std::uint16_t id = 1; id <= 17; ++id)
        addPlayer(w, id, 100 - id);
    RankScreen r(nullptr, nullptr);
    r.setView(2);
    const RankLayout l = r.layout(w, 17, width);
    // Team header, four teams, a blank row, the player header, 16 players.
    EXPECT_EQ(l.left.rows(), 6u + 1 + 16);
    ASSERT_EQ(l.right.rows(), 6u + 1 + 1);
    for (std::size_t row = 0; row < 6; ++row)
        EXPECT_EQ(l.right.columns[0][row].text, "");
    EXPECT_EQ(l.right.columns[0][6].text, "player");
    EXPECT_EQ(l.right.columns[0][7].text, "P17");
    EXPECT_EQ(column(l.left, 0)[1], "T4"); // the teams by score, best first
    ASSERT_TRUE(l.marker);
    EXPECT_EQ(l.marker->first, 1);
    EXPECT_EQ(l.marker->second, 7u);
    EXPECT_EQ(l.rank, 17);
}

TEST(RankScreen, TopThreeSharedRanksAndElimination) {
    World w;
    w.gameFlags = 0x2000;
    for (std::uint16_t id = 1; id <= 5; ++id)
        addPlayer(w, id, id == 2 || id == 4 ? 50 : static_cast<std::int32_t>(id));
    RankScreen r(nullptr, nullptr);
    r.setView(4);
    RankLayout l = r.layout(w, 4, width);
    EXPECT_EQ(column(l.left, 0), (std::vector<std::string>{"player", "P2", "P4", "P5"}));
    EXPECT_EQ(l.rank, 1); // equal scores share the rank; the lower id listed first
    EXPECT_EQ(l.lines[1].text, "yourrank 1 / 5");

    // Elimination: the fewest eliminations first; reaching the limit dims.
    w.gameFlags = 0x2000 | 0x400;
    w.eliminationLimit = 5;
    l = r.layout(w, 1, width);
    EXPECT_EQ(column(l.left, 0), (std::vector<std::string>{"player", "P1", "P3", "P5"}));
    EXPECT_EQ(l.left.columns[0][3].colour, 2); // P5 has reached 5
    EXPECT_EQ(l.left.columns[0][1].colour, 3);

    World two;
    addPlayer(two, 1, 1);
    addPlayer(two, 2, 2);
    EXPECT_EQ(r.layout(two, 1, width).left.rows(), 3u);
}

TEST(RankScreen, RowColours) {
    World w;
    w.gameFlags = 0x2000;
    addTeam(w, 1, 0, 7);               // palette black
    addPlayer(w, 1, 3, 1, 0x1 | 0x20); // eliminated, in the black team
    addPlayer(w, 2, 2, 9);             // a team the table lacks
    addPlayer(w, 3, 1, 0, 0x1);        // a spectator
    RankScreen r(nullptr, nullptr);
    r.setView(2);
    const RankLayout l = r.layout(w, 3, width);
    // Team header, the team, blank, player header, then P1, P2, P3.
    EXPECT_EQ(l.left.columns[0][4].colour, 254); // drawn white
    EXPECT_EQ(l.left.columns[0][5].colour, 3);
    EXPECT_EQ(l.left.columns[0][6].colour, 9);
    EXPECT_EQ(l.left.columns[0][6].text, "P3"); // spectators last
    // A spectator has no rank line.
    for (const auto& line : l.lines)
        EXPECT_NE(line.y, 60);
}

TEST(RankScreen, NamesLoseWholeCharacters) {
    World w;
    PlayerInfo p;
    p.id = 1;
    p.name = "abcdefghijklmn\xC3\xA9\xC3\xA9"; // 14 bytes, then two two-byte letters
    w.players[1] = p;
    RankScreen r(nullptr, nullptr);
    r.setView(2);
    const RankLayout l = r.layout(w, 0, width);
    EXPECT_EQ(l.left.columns[0][1].text, "abcdefghijklmn"); // 16 bytes are still 80 wide: both go
    const std::string cut =
        r.layout(w, 0, [](std::string_view s) { return static_cast<int>(s.size()) * 6; }).left.columns[0][1].text;
    EXPECT_EQ(cut, "abcdefghijkl"); // 72 wide
}

TEST(RankScreen, TheQuestParty) {
    World w;
    w.gameFlags = 0x2000 | 0x1000;
    w.health = 20;
    w.maxHealth = 100;
    addPlayer(w, 1, 0);
    addPlayer(w, 2, 0);
    w.players[1].questByte1 = 1;
    w.players[1].questByte2 = 1;
    w.players[2].memberHealth = 40;
    w.players[2].questByte2 = 2;
    w.players[2].lives = 3;
    RankScreen r(nullptr, nullptr);
    r.setView(1);
    const RankLayout l = r.layout(w, 1, width);
    EXPECT_EQ(column(l.left, 3), (std::vector<std::string>{"HealthHeading", "20%", "40%"}));
    EXPECT_EQ(l.left.columns[3][1].colour, 6);
    EXPECT_EQ(l.left.columns[3][2].colour, 15);
    EXPECT_EQ(column(l.left, 2)[2], "3");
    ASSERT_EQ(l.keys.size(), 3u);
    EXPECT_EQ(l.keys[0].x, 87);
    EXPECT_EQ(l.keys[1].x, 102);
    EXPECT_EQ(l.keys[2].x, 87);
    EXPECT_EQ(l.keys[2].y, 96 + 22);
    // A quest shows no lesson limit; the title is the party's.
    EXPECT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(l.lines[0].text, "Quest");
}

TEST(RankScreen, TeamRankAndTimeLines) {
    World w;
    w.gameFlags = 0x2000;
    w.eliminationLimit = 20;
    w.timerRunning = true;
    w.timerValue = 125'000;
    addTeam(w, 1, 5);
    addTeam(w, 2, 9);
    addPlayer(w, 1, 0, 1);
    RankScreen r(nullptr, nullptr);
    r.setView(3);
    const RankLayout l = r.layout(w, 1, width);
    ASSERT_EQ(l.lines.size(), 4u);
    EXPECT_EQ(l.lines[1].text, "yourteamrank 2 / 2");
    EXPECT_EQ(l.lines[2].text, "LessonLimit");
    EXPECT_EQ(l.lines[2].y, 70);
    EXPECT_EQ(l.lines[3].text, "TimeRemaining"); // no numbers without its text
    EXPECT_EQ(formatWithStrings("%d:%02d", {"2", "5"}), "2:05");
    EXPECT_EQ(r.layout(World{}, 1, width).lines.size(), 2u);
}

TEST(FormatWithStrings, Conversions) {
    struct Case {
        const char* format;
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {"%03d", {"7"}, "007"},
        {"%3d", {"7"}, "7"},
        {"%02d:%02d", {"1"}, "01:00"},
        {"100%% %x", {}, "100% %x"},
        {"%s and %s", {"a"}, "a and "},
        {"end %", {}, "end %"},
        {"%5q", {"a"}, "%5q"},
        {"%099999999999d", {"1"}, "1"},
        {"%0100d", {"1"}, std::string(63, '0') + "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatWithStrings(c.format, c.args), c.out) << c.format;
}

} // namespace
} // namespace qorsdl
