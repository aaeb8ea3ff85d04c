#include "qorsdl/src/menus/tests/menus_fixture.h"

#include "modes/registry/registry.h"
#include "modes/server/server_mode.h"

#include <filesystem>

namespace qorsdl::test {
namespace {

// A hostable mode with a toggle, in the process's registry once.
void registerListMode() {
    static const bool added = [] {
        qor::modes::ModeEntry e;
        e.id = "listmode";
        e.name = "List mode";
        e.order = 5;
        e.makeServer = [](const qor::modes::ServerContext&) { return std::unique_ptr<qor::modes::ServerMode>(); };
        qor::modes::ModeOption fast;
        fast.key = "fast";
        fast.label = "Fast";
        fast.kind = qor::modes::ModeOption::Toggle;
        e.options = {fast};
        qor::modes::registry().add(std::move(e));
        return true;
    }();
    (void)added;
}

struct ModeListTest : ::testing::Test, MenusFixture {
    ModeListTest() {
        registerListMode();
        menus->openMainMenu(clock);
        settle();
    }
    std::string title() const {
        gui::Window* t = menus->dialogWindow ? menus->dialogWindow->find(4005) : nullptr;
        return t ? t->text : std::string();
    }
    int count(std::uint32_t sound) const { return static_cast<int>(std::count(sounds.begin(), sounds.end(), sound)); }
};

TEST_F(ModeListTest, OpensOverTheMenuWithItsRows) {
    click(131);
    ASSERT_NE(menus->dialogWindow, nullptr);
    EXPECT_EQ(title(), "Game Modes");
    EXPECT_EQ(menus->dialogWindow->x, 20);
    EXPECT_EQ(menus->dialogWindow->y, 54);
    EXPECT_FALSE(logged("game modes not in this build"));
    // List mode, Quest (selected: nothing remembered), Map Editor.
    key(SDLK_UP);
    EXPECT_EQ(count(920), 1);
    key(SDLK_UP); // at the first row: silent
    EXPECT_EQ(count(920), 1);
    key(SDLK_END);
    key(SDLK_DOWN); // at the last row: silent
    EXPECT_EQ(count(920), 2);
    EXPECT_EQ(menus->lastGameModesKey, "@editor");
}

TEST_F(ModeListTest, StartingAModeHandsTheTargetAndItsSettings) {
    menus->openGameList(clock);
    settle();
    menus->lastHostCustomKey = "listmode";
    click(10003);
    ASSERT_NE(menus->dialogWindow, nullptr);
    EXPECT_EQ(title(), "Host Custom");
    // The toggle's right and left halves both switch it.
    menus->mouse = {400, 0};
    click(4301);
    EXPECT_EQ(menus->modeSettings["listmode"]["fast"], "1");
    menus->mouse = {40, 0};
    click(4301);
    EXPECT_EQ(menus->modeSettings["listmode"]["fast"], "0");
    click(4301);
    sounds.clear();
    key(SDLK_RETURN);
    key(SDLK_RETURN); // once only
    EXPECT_EQ(count(921), 1);
    settle();
    EXPECT_EQ(menus->dialogWindow, nullptr);
    EXPECT_EQ(menus->joinAddress, "@hostnetmode:listmode");
    EXPECT_EQ(menus->modeStartOptions, (ModeSettings{{"fast", "1"}}));
}

TEST_F(ModeListTest, DoubleClicksWithin449Ms) {
    click(131);
    sounds.clear();
    menus->now = 5000;
    click(4201); // List mode
    menus->now = 5450;
    click(4201);
    EXPECT_EQ(count(921), 0); // 450 ms apart: only selected
    menus->now = 5899;
    click(4201);
    EXPECT_EQ(count(921), 1); // 449 ms: started
    settle();
    EXPECT_EQ(menus->joinAddress, "@solomode:listmode");
    EXPECT_TRUE(menus->modeStartOptions.empty());
}

TEST_F(ModeListTest, WithoutTheDialogFileTheMenuStays) {
    std::filesystem::remove(folder.path() / "window" / "dlg.wnd");
    click(131);
    EXPECT_EQ(menus->dialogWindow, nullptr);
    EXPECT_TRUE(logged("mode list: "));
}

// Last in this file: it adds 17 modes to the process's registry, 20 rows in all.
TEST_F(ModeListTest, TheVisibleRowsFollowTheSelection) {
    for (int m = 0; m < 17; ++m) {
        qor::modes::ModeEntry e;
        e.id = "extra" + std::to_string(m);
        e.name = e.id;
        e.order = 6 + m;
        e.makeServer = [](const qor::modes::ServerContext&) { return std::unique_ptr<qor::modes::ServerMode>(); };
        qor::modes::registry().add(std::move(e));
    }
    // listmode, extra0 to extra16, Quest, Map Editor: extra14 is row 15.
    menus->lastGameModesKey = "extra14";
    click(131);
    click(4201); // the first row shown: row 7
    EXPECT_EQ(menus->lastGameModesKey, "extra6");
    key(SDLK_PAGEDOWN);
    EXPECT_EQ(menus->lastGameModesKey, "extra15"); // row 16
    key(SDLK_HOME);
    click(4209); // row 8
    EXPECT_EQ(menus->lastGameModesKey, "extra7");
    // A remembered mode that went selects the quest.
    menus->closeDialog();
    menus->lastGameModesKey = "gone";
    click(131);
    key(SDLK_RETURN);
    settle();
    EXPECT_EQ(menus->joinAddress, "@hostquest");
}

} // namespace
} // namespace qorsdl::test
