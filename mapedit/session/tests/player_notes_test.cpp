// What a player without the editor is told of the session: how it treats
// his character between rounds at the first Hello, then each announcement
// once, and nothing of what an attached editor showed meanwhile.
#include "mapedit/session/player_notes.h"
#include "mapedit/session/tests/client_fixture.h"

namespace qor::mapedit::testing {
namespace {

using Lines = std::vector<std::string>;

TEST(PlayerNotesText, TheSandboxDeathsOrARunningRound) {
    const std::string editing = "This map is being edited while you play it.";
    EXPECT_EQ(betweenRoundsText(1 | 2 | 8),
              (Lines{editing, "Sandbox: players can't die. The host's play-test rounds play it for real."}));
    EXPECT_EQ(betweenRoundsText(2), (Lines{editing, "Players can die here: press Jump to come back."}));
    EXPECT_EQ(betweenRoundsText(1 | 4), (Lines{editing, "A play-test round is running, in the map's own mode."}));
    // Each fits a line of the game's screen.
    for (const std::uint8_t flags : {0, 1, 4, 5})
        for (const std::string& line : betweenRoundsText(flags))
            EXPECT_LE(line.size(), 80u) << line;
}

TEST_F(ClientTest, APlayerIsToldOnceAndThenEachAnnouncement) {
    PlayerNotes notes;
    EXPECT_EQ(notes.take(client), Lines{});
    hello(3, 1);
    EXPECT_EQ(notes.take(client), betweenRoundsText(1));
    EXPECT_EQ(notes.take(client), Lines{});
    say(SessionKind::Text, encodeSessionText("Play-test started"));
    say(SessionKind::Text, encodeSessionText("Play-test ended: back to editing"));
    EXPECT_EQ(notes.take(client), (Lines{"Play-test started", "Play-test ended: back to editing"}));
    // An editor showed these: they are not said again.
    say(SessionKind::Text, encodeSessionText("Players can die"));
    notes.skip(client);
    EXPECT_EQ(notes.take(client), Lines{});
    // With the kept notices at their cap, the newest still comes.
    for (std::size_t i = 0; i < SessionClient::noticeCap + 5; ++i)
        say(SessionKind::Text, encodeSessionText("line " + std::to_string(i)));
    notes.take(client);
    say(SessionKind::Text, encodeSessionText("Players can't die"));
    EXPECT_EQ(notes.take(client), Lines{"Players can't die"});
}

} // namespace
} // namespace qor::mapedit::testing
