#include "qorsdl/src/server_options/tests/server_options_fixture.h"

#include <gtest/gtest.h>

namespace qorsdl::test {
namespace {

// The dialog opened from the switches of an online game.
struct AdvServ : ServerOptionsFixture {
    AdvServ() {
        host.switches.internetRules = 1;
        host.switches.lagCompensation = 1;
        host.switches.lagValue = 120;
        host.switches.lastingSpellSwitch = 1;
    }
    void show() {
        open();
        options->showTab(1);
        click(10319);
        frame();
    }
};

TEST(AdvServDialogTest, OpensModalOverTheWindowWithTheHostsSwitches) {
    AdvServ f;
    f.show();
    gui::Window* dialog = f.options->advServDialog;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(f.options->windows.modal, dialog);
    EXPECT_TRUE(dialog->has(gui::status::kAbove));
    EXPECT_EQ(dialog->x, f.options->mainWindow->x + 15);
    EXPECT_EQ(dialog->y, f.options->mainWindow->y + 80);
    EXPECT_FALSE(f.checked(2102));
    EXPECT_TRUE(f.checked(2103));
    for (std::uint32_t id = 2106; id <= 2109; ++id)
        EXPECT_EQ(f.checked(id), id == 2107) << id;
    EXPECT_EQ(f.at(2110).entryText, u"120");
    EXPECT_FALSE(f.at(2110).enabled());
}

TEST(AdvServDialogTest, WithoutHostSwitchesItDoesNotOpen) {
    AdvServ f;
    f.make();
    f.open();
    f.options->callbacks.hostSwitches = nullptr;
    f.options->openAdvServ();
    EXPECT_EQ(f.options->advServDialog, nullptr);
    EXPECT_EQ(f.options->windows.modal, nullptr);
}

TEST(AdvServDialogTest, LevelsSetTheEntryAndAlwaysAskForTheAnnouncement) {
    AdvServ f;
    f.show();
    f.at(2110).entryText = u"77";
    struct Step {
        std::uint32_t id;
        int level;
        bool entryEnabled;
    };
    for (const Step& s : {Step{2109, 3, true}, Step{2108, 2, false}, Step{2108, 2, false}, Step{2106, 0, false}}) {
        f.click(s.id);
        ASSERT_FALSE(f.host.switchesSet.empty());
        EXPECT_EQ(f.host.switchesSet.back().lagCompensation, s.level) << s.id;
        EXPECT_EQ(f.host.switchesSet.back().resendLag, 1) << s.id;
        EXPECT_EQ(f.at(2110).enabled(), s.entryEnabled) << s.id;
        EXPECT_EQ(f.at(2110).entryText, u"77");
    }
}

TEST(AdvServDialogTest, SwitchBoxesSendTheirCheckedBit) {
    AdvServ f;
    f.show();
    f.click(2102);
    EXPECT_EQ(f.host.switchesSet.back().respawnSwitch, 1);
    f.click(2103);
    EXPECT_EQ(f.host.switchesSet.back().lastingSpellSwitch, 0);
    EXPECT_EQ(f.host.switchesSet.back().respawnSwitch, 1);
}

TEST(AdvServDialogTest, TheCloseButtonSendsTheTypedValue) {
    struct Case {
        std::u16string typed;
        std::optional<int> sent;
    };
    for (const Case& c : {Case{u"25abc", 25}, Case{u"-40", 0}, Case{u"", std::nullopt}}) {
        AdvServ f;
        f.show();
        f.at(2110).entryText = c.typed;
        f.host.forget();
        f.click(2130);
        EXPECT_TRUE(f.host.switchesSet.empty()); // not before the next frame
        f.frame();
        EXPECT_EQ(f.options->advServDialog, nullptr);
        EXPECT_EQ(f.options->windows.modal, nullptr);
        if (c.sent) {
            ASSERT_EQ(f.host.switchesSet.size(), 1u);
            EXPECT_EQ(f.host.switchesSet[0].lagValue, *c.sent);
        } else {
            EXPECT_TRUE(f.host.switchesSet.empty());
        }
    }
}

TEST(AdvServDialogTest, ReturnInTheEntrySendsTheValueAndEscapeLeavesTheDialogOpen) {
    AdvServ f;
    f.show();
    f.type(2110, u"300");
    ASSERT_FALSE(f.host.switchesSet.empty());
    EXPECT_EQ(f.host.switchesSet.back().lagValue, 300);
    EXPECT_TRUE(f.key(SDLK_ESCAPE));
    EXPECT_NE(f.options->advServDialog, nullptr);
    EXPECT_TRUE(f.options->isOpen());
}

TEST(AdvServDialogTest, TheCloseButtonWorksWithoutSetHostSwitches) {
    AdvServ f;
    f.make();
    f.options->callbacks.setHostSwitches = nullptr;
    f.show();
    ASSERT_NE(f.options->advServDialog, nullptr);
    f.click(2130);
    f.frame();
    EXPECT_EQ(f.options->advServDialog, nullptr);
}

TEST(AdvServDialogTest, ChoosingAnotherSubPageClosesIt) {
    AdvServ f;
    f.show();
    ASSERT_NE(f.options->advServDialog, nullptr);
    f.options->selectServerSubPage(2);
    EXPECT_EQ(f.options->advServDialog, nullptr);
    f.options->selectServerSubPage(0);
    f.click(10319);
    f.frame();
    f.options->close();
    EXPECT_EQ(f.options->advServDialog, nullptr);
}

} // namespace
} // namespace qorsdl::test
