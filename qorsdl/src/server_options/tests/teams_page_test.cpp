#include "qorsdl/src/server_options/tests/server_options_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qorsdl::test {
namespace {

using TeamState = ServerOptions::TeamState;

// The teams sub-page over a host with three teams and three players.
struct TeamsPage : ServerOptionsFixture {
    TeamsPage() {
        host.teams.chatMap = 1;
        host.teams.teamPlay = 1;
        host.teams.teams = {{1, "Red", 1}, {2, "Blue", 2}, {3, "Night", 7}};
        host.teams.players = {{"Ann", 5, 1}, {"Bo", 6, 3}, {"Cy", 7, 0}};
    }
    void show() {
        open();
        options->showTab(3);
    }
};

TEST(TeamsPageTest, TeamOptionsFollowTeamsInPlayTheSwitchAndTheLocks) {
    struct Case {
        std::uint8_t inPlay, teamPlay;
        std::uint32_t locks;
        std::array<bool, 4> enabled; // 10330 to 10333
    };
    for (const Case& c : {Case{0, 0, 0, {false, false, false, false}}, Case{0, 1, 0, {false, false, true, true}},
                          Case{1, 0, 0, {true, false, false, false}}, Case{1, 1, 0, {true, true, true, true}},
                          Case{1, 1, 0x4, {false, true, false, true}}, Case{1, 1, 0x3, {true, false, true, false}}}) {
        ServerOptionsFixture f;
        f.host.teams.chatMap = c.inPlay;
        f.host.teams.teamPlay = c.teamPlay;
        f.host.teams.lockedSwitches = c.locks;
        f.open();
        for (std::uint32_t k = 0; k < 4; ++k)
            EXPECT_EQ(f.at(10330 + k).enabled(), c.enabled[k])
                << int(c.inPlay) << int(c.teamPlay) << " locks " << c.locks << " id " << 10330 + k;
        EXPECT_TRUE(f.at(10199).enabled());
    }
}

TEST(TeamsPageTest, TheTeamSwitchBoxFollowsTheHostOnlyWithTeamsInPlay) {
    for (const std::uint8_t inPlay : {0, 1}) {
        ServerOptionsFixture f;
        f.host.teams.chatMap = inPlay;
        f.host.teams.teamPlay = 1;
        f.open();
        EXPECT_EQ(f.checked(10330), inPlay != 0);
    }
}

TEST(TeamsPageTest, WithoutTeamStateThePanelIsDisabled) {
    ServerOptionsFixture f;
    f.make();
    f.options->callbacks.teamState = nullptr;
    f.open();
    for (const std::uint32_t id : {10199u, 10330u, 10331u, 10332u, 10333u})
        EXPECT_FALSE(f.at(id).enabled()) << id;
    EXPECT_FALSE(f.at(10162).enabled());
}

TEST(TeamsPageTest, SwitchClicksGoToTheHostAndTheTooltipFollowsAfterTheRefresh) {
    TeamsPage f;
    f.show();
    EXPECT_EQ(f.at(10331).tooltip, "guiserv.c:AutoAssignOffTT");
    EXPECT_EQ(f.at(10333).tooltip, "guiserv.c:TeamDamageOffTT");
    f.click(10331);
    EXPECT_EQ(f.host.last("setTeamSwitch"), "1 on");
    f.host.teams.autoAssign = 1; // as the host took it
    EXPECT_EQ(f.at(10331).tooltip, "guiserv.c:AutoAssignOffTT");
    f.frame();
    EXPECT_EQ(f.at(10331).tooltip, "guiserv.c:AutoAssignOnTT");
    f.click(10333);
    EXPECT_EQ(f.host.last("setTeamSwitch"), "2 on");
    f.click(10330);
    EXPECT_EQ(f.host.last("setTeamSwitch"), "0 off");
    f.click(10332);
    EXPECT_EQ(f.host.count("reassignTeams"), 1);
}

TEST(TeamsPageTest, ListsShowTeamsAndPlayersInTeamColours) {
    TeamsPage f;
    f.host.teams.players.push_back({"Dee", 8, 9}); // a team that is not there
    f.show();
    EXPECT_EQ(f.rows(10502), (std::vector<std::string>{"Red", "Blue", "Night"}));
    EXPECT_EQ(f.rows(10501), (std::vector<std::string>{"Ann", "Bo", "Cy", "Dee"}));
    const gui::Window& teams = f.at(10502);
    EXPECT_EQ(teams.rows[0].colour, 0x8080FFu);
    EXPECT_EQ(teams.rows[1].colour, 0xFFA000u);
    EXPECT_EQ(teams.rows[2].colour, 0u); // colour index 7 is black
    const gui::Window& players = f.at(10501);
    EXPECT_EQ(players.rows[0].colour, 0x8080FFu);
    EXPECT_EQ(players.rows[1].colour, 0u);
    EXPECT_EQ(players.rows[2].colour, players.textColor);
    EXPECT_EQ(players.rows[3].colour, players.textColor);
    EXPECT_EQ(f.at(10504).text, "Playrlst.c:Title1");
}

TEST(TeamsPageTest, MovingPlayersClearsMarksAndTheChosenTeam) {
    TeamsPage f;
    f.show();
    EXPECT_FALSE(f.at(10503).enabled());
    f.clickRow(10501, 0);
    f.clickRow(10501, 2);
    EXPECT_FALSE(f.at(10503).enabled()); // no team chosen yet
    f.clickRow(10502, 1);
    EXPECT_TRUE(f.at(10503).enabled());
    EXPECT_TRUE(f.at(10507).enabled());
    f.click(10503);
    EXPECT_EQ(f.host.last("movePlayersToTeam"), "Ann,Cy 2");
    EXPECT_EQ(f.marks(10501), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(f.at(10502).selectedRow, -1);
    f.frame();
    EXPECT_FALSE(f.at(10503).enabled());
    EXPECT_FALSE(f.at(10509).enabled());
}

TEST(TeamsPageTest, TheChosenTeamAndMarksSurviveRefreshesByName) {
    TeamsPage f;
    f.show();
    f.clickRow(10502, 2);
    f.clickRow(10501, 1);
    // The host reorders its teams; Night is still there.
    f.host.teams.teams = {{3, "Night", 7}, {1, "Red", 1}};
    f.frame(600);
    EXPECT_EQ(f.at(10502).selectedRow, 0);
    EXPECT_EQ(f.marks(10501), (std::vector<bool>{false, true, false}));
    f.host.teams.teams = {{1, "Red", 1}};
    f.frame(600);
    EXPECT_EQ(f.at(10502).selectedRow, -1);
}

TEST(TeamsPageTest, JoiningUsesTheIdOfTheChosenTeam) {
    TeamsPage f;
    f.show();
    f.clickRow(10502, 2);
    f.click(10507);
    EXPECT_EQ(f.host.last("joinTeam"), "3");
}

TEST(TeamsPageTest, RenameDialogOkRenamesAndCancelDoesNot) {
    TeamsPage f;
    f.show();
    f.clickRow(10502, 0);
    f.click(10509);
    f.frame();
    gui::Window* dialog = f.options->renameDialog;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(f.options->windows.modal, dialog);
    EXPECT_EQ(f.options->windows.focus, &f.at(4008));
    EXPECT_TRUE(dialog->has(gui::status::kAbove));
    EXPECT_EQ(dialog->x, (640 - dialog->width) / 2);
    for (const auto& child : dialog->children) {
        const bool wanted =
            child->id == 4001 || child->id == 4002 || child->id == 4004 || child->id == 4005 || child->id == 4008;
        EXPECT_EQ(!child->has(gui::status::kHidden), wanted) << child->id;
    }
    EXPECT_EQ(f.at(4005).text, "Playrlst.c:Rename");
    f.at(4008).entryText = u"Crimson";
    f.click(4002);
    f.frame();
    EXPECT_EQ(f.options->renameDialog, nullptr);
    EXPECT_EQ(f.host.count("renameTeam"), 0);

    f.click(10509);
    f.frame();
    ASSERT_NE(f.options->renameDialog, nullptr);
    f.at(4008).entryText = u"Crimson";
    f.click(4001);
    f.frame();
    EXPECT_EQ(f.host.last("renameTeam"), "1 Crimson");
    EXPECT_EQ(f.options->renameDialog, nullptr);
    EXPECT_EQ(f.options->windows.modal, nullptr);
    EXPECT_EQ(f.options->windows.focus, nullptr);
}

TEST(TeamsPageTest, WithoutItsWindowFileNoRenameDialogOpens) {
    TeamsPage f;
    f.show();
    std::filesystem::remove(f.folder / "dlg.wnd");
    f.clickRow(10502, 0);
    f.click(10509);
    EXPECT_NO_THROW(f.frame());
    EXPECT_EQ(f.options->renameDialog, nullptr);
    EXPECT_EQ(f.options->windows.modal, nullptr);
    EXPECT_EQ(f.options->windows.windows.size(), 1u);
    EXPECT_TRUE(f.options->isOpen());
}

TEST(TeamsPageTest, ReturnInTheRenameDialogIsOkAndEscapeClosesIt) {
    TeamsPage f;
    f.show();
    f.clickRow(10502, 1);
    f.click(10509);
    f.frame();
    f.at(4008).entryText = u"Sky";
    EXPECT_TRUE(f.key(SDLK_RETURN));
    f.frame();
    EXPECT_EQ(f.host.last("renameTeam"), "2 Sky");
    f.click(10509);
    f.frame();
    ASSERT_NE(f.options->renameDialog, nullptr);
    EXPECT_TRUE(f.key(SDLK_ESCAPE));
    EXPECT_EQ(f.options->renameDialog, nullptr);
    EXPECT_TRUE(f.options->isOpen());
}

TEST(TeamsPageTest, LeavingTheTeamsSubPageClosesTheRenameDialog) {
    TeamsPage f;
    f.show();
    f.clickRow(10502, 0);
    f.click(10509);
    f.frame();
    ASSERT_NE(f.options->renameDialog, nullptr);
    f.options->selectServerSubPage(0);
    EXPECT_EQ(f.options->renameDialog, nullptr);
    f.click(10509);
    f.frame();
    f.options->close();
    EXPECT_EQ(f.options->renameDialog, nullptr);
}

} // namespace
} // namespace qorsdl::test
