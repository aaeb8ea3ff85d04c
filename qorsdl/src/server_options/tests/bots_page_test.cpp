#include "qorsdl/src/server_options/tests/server_options_fixture.h"

#include "qorsdl/src/gui/window_file.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qorsdl::test {
namespace {

using SO = ServerOptions;

std::vector<std::uint32_t> childIds(const gui::WindowDesc& d) {
    std::vector<std::uint32_t> ids;
    for (const gui::WindowDesc& c : d.children)
        ids.push_back(c.id);
    return ids;
}

TEST(BotsPageTest, ThePageIsBuiltFromTheWindowsOwnControls) {
    ServerOptionsFixture f;
    gui::WindowDesc d = qor::testdata::serverOptionsWindow();
    const gui::WindowDesc serverTab = *d.find(10159), button = *d.find(10141), group = *d.find(10183);
    f.make().addBotsPage(d);

    const std::vector<std::uint32_t> top = childIds(d);
    const auto general = std::find(top.begin(), top.end(), 10150u);
    ASSERT_NE(general, top.end());
    EXPECT_EQ(*(general + 1), 12101u);
    EXPECT_EQ(top.back(), 12100u);

    const gui::WindowDesc& tab = *d.find(12100);
    EXPECT_EQ(tab.x, serverTab.x + 60);
    EXPECT_EQ(tab.status, 0x88u);
    EXPECT_TRUE(tab.text.empty());

    const gui::WindowDesc& page = *d.find(12101);
    EXPECT_TRUE(page.status & gui::status::kHidden);
    EXPECT_EQ(childIds(page), (std::vector<std::uint32_t>{12102, 12124, 12127}));
    EXPECT_EQ(childIds(*d.find(12102)),
              (std::vector<std::uint32_t>{12103, 12110, 12113, 12116, 12119, 12111, 12114, 12117, 12120, 12112, 12115,
                                          12118, 12121, 12122, 12123, 12128, 12129}));
    const gui::WindowDesc& counts = *d.find(12102);
    EXPECT_EQ(counts.width, group.width);
    EXPECT_EQ(std::tie(counts.x, counts.y, counts.height), std::make_tuple(10, 20, 118));

    // The row buttons: the defaults button's kind in the bots' colours.
    const gui::WindowDesc& more = *d.find(12120);
    EXPECT_EQ(std::tie(more.x, more.y, more.width, more.height), std::make_tuple(152, 43, 18, 18));
    EXPECT_EQ(more.status, 0x408u);
    EXPECT_EQ(more.style, 0x101u);
    EXPECT_EQ(more.enabledColor, 0x286E96u);
    EXPECT_EQ(more.hiliteColor, 0x2AB4F0u);
    EXPECT_EQ(more.textColor, button.textColor);
    EXPECT_TRUE(more.text.empty());

    const gui::WindowDesc& names = *d.find(12126);
    EXPECT_EQ(names.style & gui::style::kMouseTrack, 0u);
    EXPECT_EQ(std::tie(names.width, names.height), std::make_tuple(180, 148));
    const gui::WindowDesc& leave = *d.find(12127);
    EXPECT_EQ(std::tie(leave.x, leave.y), std::make_tuple(65, 322));
    EXPECT_EQ(leave.type, button.type);
}

TEST(BotsPageTest, AMissingModelLeavesThePageOut) {
    ServerOptionsFixture f;
    for (std::uint32_t missing : {10159u, 10150u, 10183u, 10117u, 10118u, 10114u, 10141u}) {
        gui::WindowDesc d = qor::testdata::serverOptionsWindow();
        std::function<void(gui::WindowDesc&)> drop = [&](gui::WindowDesc& w) {
            std::erase_if(w.children, [&](const gui::WindowDesc& c) { return c.id == missing; });
            for (gui::WindowDesc& c : w.children)
                drop(c);
        };
        drop(d);
        const gui::WindowDesc before = d;
        f.make().addBotsPage(d);
        EXPECT_EQ(d, before) << missing;
    }
}

TEST(BotsPageTest, TheTabShowsThePageAndItsStatus) {
    ServerOptionsFixture f;
    f.host.bots = {{2, 1, 0}, 0, 2, 2, 8, {"Bot A", "Bot B"}};
    f.open();
    EXPECT_EQ(f.at(12100).text, "Bots");
    EXPECT_TRUE(f.at(12100).enabled());
    EXPECT_FALSE(f.shown(12101));
    f.click(12100);
    f.frame();
    EXPECT_TRUE(f.options->botsPageShown);
    EXPECT_TRUE(f.shown(12101));
    EXPECT_FALSE(f.shown(10150));
    EXPECT_EQ(f.at(12116).text, "2");
    EXPECT_EQ(f.at(12117).text, "1");
    EXPECT_EQ(f.at(12118).text, "0");
    EXPECT_EQ(f.at(12123).text, "Easy");
    EXPECT_EQ(f.at(12129).text, "Hard");
    EXPECT_EQ(f.at(12125).text, "In the game: 2 of 3 (8 at most)");
    EXPECT_EQ(f.rows(12126), (std::vector<std::string>{"Bot A", "Bot B"}));

    f.click(10160);
    f.frame();
    EXPECT_FALSE(f.options->botsPageShown);
    EXPECT_TRUE(f.shown(10150));
    EXPECT_FALSE(f.shown(12101));
}

TEST(BotsPageTest, OneMoreStopsAtTheMaximumAndOneFewerAtNone) {
    ServerOptionsFixture f;
    f.host.bots = {{2, 1, 0}, 1, 1, 3, 3, {}};
    f.open();
    f.host.forget();
    for (std::uint32_t more : {12119u, 12120u, 12121u})
        f.click(more);
    EXPECT_EQ(f.host.count("setBots"), 0);
    EXPECT_EQ(f.host.count("botStatus"), 0); // refused silently: no refresh either
    f.click(12115);                          // one fewer conjurer: already none
    EXPECT_EQ(f.host.last("setBots"), "2,1,0 1..1");
    f.click(12113);
    EXPECT_EQ(f.host.last("setBots"), "1,1,0 1..1");
    EXPECT_EQ(f.at(12116).text, "1"); // what the host reports back
    f.click(12121);
    EXPECT_EQ(f.host.last("setBots"), "1,1,1 1..1");
}

TEST(BotsPageTest, DifficultyButtonsCycleTheRange) {
    ServerOptionsFixture f;
    f.open(); // Medium to Medium
    struct Step {
        std::uint32_t button;
        const char* sent;
        const char* easiest;
        const char* hardest;
    };
    for (const Step& s : {Step{12123, "0,0,0 2..2", "Hard", "Hard"}, Step{12123, "0,0,0 0..2", "Easy", "Hard"},
                          Step{12129, "0,0,0 0..0", "Easy", "Easy"}, Step{12129, "0,0,0 0..1", "Easy", "Medium"},
                          Step{12123, "0,0,0 1..1", "Medium", "Medium"}}) {
        f.click(s.button);
        EXPECT_EQ(f.host.last("setBots"), s.sent);
        EXPECT_EQ(f.at(12123).text, s.easiest);
        EXPECT_EQ(f.at(12129).text, s.hardest);
    }
}

TEST(BotsPageTest, AReportedRangeOutsideTheLevelsIsShownAndCycledSafely) {
    ServerOptionsFixture f;
    f.host.echo = false;
    f.host.bots.easiest = 1;
    f.host.bots.hardest = 5;
    f.open();
    EXPECT_EQ(f.at(12129).text, "Hard");
    f.click(12123);
    EXPECT_EQ(f.host.last("setBots"), "0,0,0 2..2");
    f.click(12129);
    EXPECT_EQ(f.host.last("setBots"), "0,0,0 0..0");
    f.host.bots.easiest = -3;
    f.host.bots.hardest = -9;
    f.options->refreshBots();
    EXPECT_EQ(f.at(12123).text, "Easy");
    f.click(12129);
    EXPECT_EQ(f.host.last("setBots"), "0,0,0 0..1");
}

TEST(BotsPageTest, AllLeaveSendsNoBots) {
    ServerOptionsFixture f;
    f.host.bots = {{3, 2, 1}, 0, 2, 6, 8, {}};
    f.open();
    f.click(12127);
    EXPECT_EQ(f.host.last("setBots"), "0,0,0 0..2");
    EXPECT_EQ(f.at(12125).text, "In the game: 6 of 0 (8 at most)");
}

TEST(BotsPageTest, TheShownPageFollowsTheHostEveryHalfSecond) {
    ServerOptionsFixture f;
    f.open();
    f.frame(600);
    const int hidden = f.host.count("botStatus");
    f.frame(600);
    EXPECT_EQ(f.host.count("botStatus"), hidden); // not shown: not polled
    f.click(12100);
    f.frame();
    f.host.bots.inGame = 4;
    f.host.forget();
    for (int i = 0; i < 16; ++i)
        f.frame(100);
    EXPECT_EQ(f.host.count("botStatus"), 3);
    EXPECT_EQ(f.at(12125).text, "In the game: 4 of 0 (8 at most)");
}

TEST(BotsPageTest, WithoutTheHostsBotsTheTabIsOffAndButtonsDoNothing) {
    ServerOptionsFixture f;
    f.make().callbacks.botStatus = nullptr;
    f.options->callbacks.setBots = nullptr;
    f.open();
    EXPECT_FALSE(f.at(12100).enabled());
    for (std::uint32_t id : {12119u, 12113u, 12123u, 12129u, 12127u})
        f.click(id);
    EXPECT_EQ(f.at(12116).text, "");
}

} // namespace
} // namespace qorsdl::test
