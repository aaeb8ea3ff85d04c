#include "qorsdl/src/server_options/tests/server_options_fixture.h"

#include "testdata/gui/window_file_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qorsdl::test {
namespace {

using Switches = ServerOptions::HostSwitches;

TEST(ServerPageTest, SubPagesAreGraftedHiddenWithTheBuiltInControls) {
    ServerOptionsFixture f;
    f.open();
    for (const std::uint32_t root : {10300u, 10151u, 10500u}) {
        ASSERT_NE(f.find(root), nullptr) << root;
        EXPECT_FALSE(f.shown(root)) << root;
    }
    // The update rate and map vote controls are copies of their models,
    // placed by the code, without the models' texts.
    const gui::Window& vote = f.at(12202);
    EXPECT_EQ(vote.type, gui::kCheckBox);
    EXPECT_EQ(vote.y, 200);
    const gui::Window& label = f.at(12200);
    EXPECT_EQ(label.type, gui::kStaticText);
    EXPECT_EQ((std::array{label.x, label.y, label.width, label.height}), (std::array{15, 175, 80, 15}));
    const gui::Window& rate = f.at(12201);
    EXPECT_EQ(rate.type, gui::kPushButton);
    EXPECT_EQ((std::array{rate.x, rate.y}), (std::array{95, 172}));
    EXPECT_EQ(rate.parent, f.find(10300));
    // Both passwords are drawn as stars, whatever the stock file says.
    for (const std::uint32_t id : {10104u, 10136u}) {
        const auto* data = std::get_if<gui::EntryFieldData>(&f.at(id).data);
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->flag) << id;
    }
}

TEST(ServerPageTest, AMissingSubPageFileLeavesTheOthersAndModelsDecideTheBuiltIns) {
    ServerOptionsFixture f;
    std::filesystem::remove(f.folder.path() / "players.wnd");
    // A switches page without the advanced button: no built-in controls.
    gui::WindowDesc general = gui::loadWindowFile(f.folder.path() / "general.wnd");
    std::erase_if(general.children, [](const gui::WindowDesc& d) { return d.id == 10319; });
    qor::testdata::writeWindowFileTo(f.folder.path(), "general.wnd", general);
    f.open();
    EXPECT_EQ(f.find(10500), nullptr);
    EXPECT_NE(f.find(10300), nullptr);
    EXPECT_NE(f.find(10151), nullptr);
    for (const std::uint32_t id : {12200u, 12201u, 12202u})
        EXPECT_EQ(f.find(id), nullptr) << id;
    f.options->showTab(3); // the teams page that is not there
    EXPECT_EQ(f.options->serverSubPage, 2);
}

TEST(ServerPageTest, UpdateRateButtonCyclesFromTheHostsValue) {
    ServerOptionsFixture f;
    f.host.switches.updateRate = 60;
    f.open();
    f.options->showTab(1);
    EXPECT_EQ(f.at(12201).text, "60 Hz");
    EXPECT_EQ(f.at(12200).text, "Update Rate");
    EXPECT_NE(f.at(12201).tooltip.find("60-120 Hz"), std::string::npos);
    for (const char* shown : {"90 Hz", "120 Hz", "30 Hz", "60 Hz"}) {
        f.click(12201);
        f.frame();
        EXPECT_EQ(f.at(12201).text, shown);
    }
    ASSERT_EQ(f.host.switchesSet.size(), 4u);
    EXPECT_EQ(f.host.switchesSet[2].updateRate, 30);
    EXPECT_EQ(f.sounds, (std::vector<std::uint32_t>(f.sounds.size(), ServerOptions::kSoundClick)));
}

TEST(ServerPageTest, EachSwitchBoxSendsItsOwnFieldOnly) {
    struct Case {
        std::uint32_t id;
        std::uint8_t Switches::*field;
    };
    for (const Case& c :
         {Case{10301, &Switches::newElimination}, Case{10302, &Switches::sendMotd}, Case{10304, &Switches::mapCycle},
          Case{10305, &Switches::itemRespawn}, Case{10306, &Switches::camperAlarm}, Case{12202, &Switches::mapVotes}}) {
        ServerOptionsFixture f;
        f.host.settings.modeFlags = ServerOptions::kArena;
        f.open();
        f.options->showTab(1);
        f.host.forget();
        f.click(c.id);
        ASSERT_EQ(f.host.switchesSet.size(), 1u) << c.id;
        Switches expected;
        expected.*c.field = 1;
        EXPECT_EQ(f.host.switchesSet[0], expected) << c.id;
        f.frame();
        EXPECT_TRUE(f.checked(c.id)) << c.id;
        f.click(c.id);
        EXPECT_EQ(f.host.switchesSet.back(), Switches{}) << c.id;
    }
}

TEST(ServerPageTest, WithoutSetHostSwitchesABoxFlipsOnlyUntilTheRefresh) {
    ServerOptionsFixture f;
    f.host.settings.modeFlags = ServerOptions::kArena;
    f.make();
    f.options->callbacks.setHostSwitches = nullptr;
    f.open();
    f.options->showTab(1);
    f.click(10302);
    EXPECT_TRUE(f.checked(10302));
    f.options->refreshSwitches();
    EXPECT_FALSE(f.checked(10302));
}

TEST(ServerPageTest, ModeFlagsDisableTheFirstSwitchAndTheCamperAlarm) {
    struct Case {
        std::uint32_t flags;
        std::uint8_t firstSwitch;
        bool firstEnabled, camperEnabled;
    };
    for (const Case& c :
         {Case{ServerOptions::kHighlander, 1, false, false}, Case{ServerOptions::kHighlander, 0, true, false},
          Case{ServerOptions::kCtf, 1, true, false}, Case{ServerOptions::kArena, 1, true, true}}) {
        ServerOptionsFixture f;
        f.host.settings.modeFlags = c.flags;
        f.host.switches.newElimination = c.firstSwitch;
        f.open();
        f.options->showTab(1);
        EXPECT_EQ(f.enabled(10301), c.firstEnabled) << c.flags;
        EXPECT_EQ(f.checked(10301), c.firstSwitch != 0) << c.flags;
        EXPECT_EQ(f.enabled(10306), c.camperEnabled) << c.flags;
    }
}

TEST(ServerPageTest, AdvancedButtonShowsOnlyInAnOnlineGame) {
    for (const std::uint8_t online : {0, 1}) {
        ServerOptionsFixture f;
        f.host.switches.internetRules = online;
        f.open();
        f.options->showTab(1);
        EXPECT_EQ(f.shown(10319), online != 0);
    }
}

TEST(ServerPageTest, ASpecialModeGreysTheSwitchesClassesAndTeamsTab) {
    ServerOptionsFixture f;
    f.host.modeName = "Siege";
    f.open();
    f.options->showTab(1);
    for (const std::uint32_t id : {10301u, 10302u, 10304u, 10305u, 10306u, 12202u, 10123u, 10162u}) {
        EXPECT_FALSE(f.enabled(id)) << id;
        EXPECT_TRUE(f.at(id).greyed) << id;
    }
    EXPECT_EQ(f.at(10162).tooltip, "Not in a Siege game");
    EXPECT_TRUE(f.enabled(12201)); // the update rate is the program's, not the mode's
}

TEST(ServerPageTest, TabsEnableWithTheirCallbacks) {
    ServerOptionsFixture f;
    f.make();
    f.options->callbacks.accessSettings = nullptr;
    f.open();
    EXPECT_TRUE(f.enabled(10159));
    EXPECT_FALSE(f.enabled(10161));
    EXPECT_TRUE(f.enabled(10162));
    EXPECT_FALSE(f.shown(10163));
    EXPECT_EQ(f.options->serverSubPage, -1);
    EXPECT_EQ(f.at(10203).enabledImage, "UISlider");
    EXPECT_TRUE(f.at(10520).has(gui::status::kImage));
}

TEST(ServerPageTest, ShowTabPicksPageAndSubPage) {
    struct Case {
        int n;
        std::uint32_t tab;
        int subPage;
        std::uint32_t subTab;
    };
    for (const Case& c : {Case{-1, 10160, -1, 0}, Case{1, 10159, 0, 10163}, Case{2, 10159, 1, 10161},
                          Case{3, 10159, 2, 10162}, Case{7, 12100, -1, 0}}) {
        ServerOptionsFixture f;
        f.open();
        f.options->showTab(c.n);
        for (const std::uint32_t tab : {10160u, 10159u, 12100u}) {
            if (f.find(tab)) {
                EXPECT_EQ(f.checked(tab), tab == c.tab) << c.n << " " << tab;
            }
        }
        EXPECT_EQ(f.options->serverSubPage, c.subPage) << c.n;
        const std::array<std::uint32_t, 3> roots = {10300, 10151, 10500};
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(f.shown(roots[static_cast<std::size_t>(k)]), k == c.subPage) << c.n;
        for (const std::uint32_t sub : {10163u, 10161u, 10162u}) {
            EXPECT_EQ(f.shown(sub), c.subPage >= 0) << c.n;
            if (c.subTab) {
                EXPECT_EQ(f.checked(sub), sub == c.subTab) << c.n << " " << sub;
            }
        }
    }
}

TEST(ServerPageTest, SubTabClicksSwitchOnTheNextFrameAndLeavingAccessCommitsTheLimit) {
    ServerOptionsFixture f;
    f.host.access.playerLimit = 8;
    f.open();
    f.options->showTab(2);
    // Typed, never confirmed with Tab or Return.
    f.at(10133).entryText = u"50";
    f.click(10162);
    EXPECT_EQ(f.options->serverSubPage, 1);
    f.frame();
    EXPECT_EQ(f.options->serverSubPage, 2);
    ASSERT_FALSE(f.host.accessSet.empty());
    EXPECT_EQ(f.host.accessSet.back().playerLimit, 32);
    EXPECT_TRUE(f.shown(10500));
    EXPECT_FALSE(f.shown(10151));
}

TEST(ServerPageTest, HidingTheServerPageClosesItsDialogs) {
    ServerOptionsFixture f;
    f.open();
    f.options->showTab(1);
    f.options->openAdvServ();
    ASSERT_NE(f.options->advServDialog, nullptr);
    f.options->showTab(0);
    EXPECT_EQ(f.options->advServDialog, nullptr);
    EXPECT_EQ(f.options->windows.modal, nullptr);
    EXPECT_EQ(f.options->serverSubPage, -1);
    for (const std::uint32_t id : {10300u, 10151u, 10500u, 10163u})
        EXPECT_FALSE(f.shown(id)) << id;
}

TEST(ServerPageTest, ListSlidersAndArrowsScrollWithinTheRows) {
    ServerOptionsFixture f;
    for (int i = 0; i < 30; ++i)
        f.host.teams.players.push_back({"P" + std::to_string(i), static_cast<std::uint32_t>(100 + i), 0});
    f.open();
    f.options->showTab(2);
    // The players list is 110 high: 10 rows shown, the top row 0 to 20.
    gui::Window& list = f.at(10200);
    ASSERT_EQ(list.rows.size(), 30u);
    f.sounds.clear();
    struct Step {
        int value;
        int top;
    };
    for (const Step& s : {Step{0, 20}, Step{50, 10}, Step{100, 0}, Step{-40, 20}}) {
        f.slide(10203, s.value);
        EXPECT_EQ(list.topRow, s.top) << s.value;
    }
    f.click(10202); // down at the last page stays
    EXPECT_EQ(list.topRow, 20);
    f.click(10201);
    EXPECT_EQ(list.topRow, 19);
    list.topRow = 0;
    f.click(10201);
    EXPECT_EQ(list.topRow, 0);
    EXPECT_TRUE(f.sounds.empty());
}

TEST(ServerPageTest, DialogsWhoseFilesCannotBeReadStayClosed) {
    for (const char* file : {"advserv.wnd", "dlg.wnd"}) {
        ServerOptionsFixture f;
        f.host.teams.teams = {{1, "Red", 1}};
        f.open();
        std::filesystem::remove(f.folder.path() / file);
        f.options->openAdvServ();
        f.options->openRename();
        EXPECT_EQ(f.options->advServDialog != nullptr, std::string(file) != "advserv.wnd") << file;
        EXPECT_EQ(f.options->renameDialog != nullptr, std::string(file) != "dlg.wnd") << file;
        f.options->closeAdvServ();
        f.options->closeRename();
        EXPECT_EQ(f.options->windows.modal, nullptr) << file;
        EXPECT_TRUE(f.options->isOpen());
    }
}

TEST(ServerPageTest, ADialogQueuedBehindACloseDoesNotOpen) {
    for (const std::uint32_t button : {10319u, 10509u}) {
        ServerOptionsFixture f;
        f.host.switches.internetRules = 1;
        f.host.teams.teams = {{1, "Red", 1}};
        f.open();
        f.options->showTab(button == 10319 ? 1 : 3);
        f.clickRow(10502, 0);
        f.click(10146); // cancel, queued first
        f.click(button);
        f.frame();
        EXPECT_FALSE(f.options->isOpen()) << button;
        EXPECT_EQ(f.options->advServDialog, nullptr) << button;
        EXPECT_EQ(f.options->renameDialog, nullptr) << button;
        EXPECT_TRUE(f.options->windows.windows.empty()) << button;
        EXPECT_EQ(f.options->windows.modal, nullptr) << button;
    }
}

} // namespace
} // namespace qorsdl::test
