// The quit menu: its solo and network layouts, the mode's server button,
// the refused quick save, the question and Escape, the pauses, the queued
// actions and a missing dialog file.
#include "qorsdl/src/screens/quit_menu.h"

#include "testdata/gui/game_windows.h"
#include "testdata/gui/menu_windows.h"
#include "testdata/gui/window_file_writer.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qorsdl {
namespace {

struct Fixture {
    qor::testdata::TempFolder folder{"qor-quit-menu"};
    std::vector<std::string> ran;
    std::vector<int> pauses;
    std::vector<std::uint32_t> sounds;
    std::vector<std::string> log;
    bool solo = true, blocked = false, saveBlocked = false, serverAllowed = false, modeOptions = false,
         voteAllowed = false;
    std::unique_ptr<QuitMenu> menu;

    explicit Fixture(bool withDialog = true) {
        qor::testdata::writeWindowFileTo(folder.path(), "QuitMenu.wnd", qor::testdata::quitMenuWindow());
        if (withDialog)
            qor::testdata::writeWindowFileTo(folder.path(), "dlg.wnd", qor::testdata::messageBoxWindow());
        auto action = [this](const char* name) { return [this, name] { ran.push_back(name); }; };
        QuitMenu::Callbacks cb;
        cb.observe = action("observe");
        cb.quit = action("quit");
        cb.options = action("options");
        cb.isSolo = [this] { return solo; };
        cb.blocked = [this] { return blocked; };
        cb.pause = [this](int p) { pauses.push_back(p); };
        cb.saveBlocked = [this] { return saveBlocked; };
        cb.loadAutoSave = action("loadAutoSave");
        cb.quickSave = action("quickSave");
        cb.saveMenu = action("saveMenu");
        cb.serverMenuAllowed = [this] { return serverAllowed; };
        cb.serverMenu = action("serverMenu");
        cb.modeOptions = [this] { return modeOptions; };
        cb.mapVoteAllowed = [this] { return voteAllowed; };
        cb.callMapVote = action("callMapVote");
        gui::Resources resources;
        resources.playSound = [this](std::uint32_t s) { sounds.push_back(s); };
        menu = std::make_unique<QuitMenu>(resources, folder.path(), std::move(cb));
        menu->log = [this](const std::string& line) { log.push_back(line); };
    }
    gui::Window& at(std::uint32_t id) { return *menu->menu()->find(id); }
    bool shown(std::uint32_t id) { return !at(id).has(gui::status::kHidden); }
    bool enabled(std::uint32_t id) { return at(id).enabled(); }
    void click(std::uint32_t id) { at(id).notify(gui::kClick); }
};

SDL_Event escape(bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.key = SDLK_ESCAPE;
    e.key.down = true;
    e.key.repeat = repeat;
    return e;
}

TEST(QuitMenu, SoloAndNetworkLayouts) {
    struct Case {
        bool solo, modeOptions;
        std::vector<std::uint32_t> shown, hidden;
        int quitY, height, serverY;
    };
    // The fixture's vote button sits at y 220, the server button at 60.
    const Case cases[] = {
        {true, false, {9001, 9002, 9003, 9004, 9005, 9006}, {9007, 9008, 9009}, 220, 285, 60},
        {false, false, {9003, 9004, 9005, 9006, 9007, 9008, 9009}, {9001, 9002}, 265, 330, 60},
        {true, true, {9001, 9002, 9008}, {9007, 9009}, 265, 330, 220},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.solo = c.solo;
        f.modeOptions = c.modeOptions;
        f.menu->toggle();
        ASSERT_TRUE(f.menu->showing());
        for (std::uint32_t id : c.shown)
            EXPECT_TRUE(f.shown(id)) << id << " solo " << c.solo;
        for (std::uint32_t id : c.hidden)
            EXPECT_FALSE(f.shown(id)) << id << " solo " << c.solo;
        EXPECT_EQ(f.at(9004).x, f.at(9009).x);
        EXPECT_EQ(f.at(9004).y, c.quitY);
        EXPECT_EQ(f.at(9008).y, c.serverY);
        EXPECT_EQ(f.menu->menu()->height, c.height);
        EXPECT_EQ(f.menu->menu()->width, 220);
        EXPECT_EQ(f.menu->menu()->x, (640 - 220) / 2);
        // The server button: enabled by the mode's offer or by the host's leave.
        EXPECT_EQ(f.enabled(9008), c.modeOptions);
        // The save menu: a solo game's; the network label marked unfinished.
        EXPECT_EQ(f.enabled(9003), c.solo);
        EXPECT_EQ(f.at(9003).text, c.solo ? "SoloSaveLabel" : "MultiplayerSaveLabel - WIP");
        EXPECT_FALSE(f.enabled(9009));
        EXPECT_EQ(f.at(9009).text, "Vote - WIP");
        EXPECT_EQ(f.sounds, std::vector<std::uint32_t>{921});
    }
    Fixture f;
    f.solo = false;
    f.serverAllowed = f.voteAllowed = true;
    f.menu->toggle();
    EXPECT_TRUE(f.enabled(9008));
    EXPECT_TRUE(f.enabled(9009));
    EXPECT_EQ(f.at(9009).text, "Vote Map");
}

TEST(QuitMenu, PausesASoloGameAndResumesOnEveryHide) {
    Fixture solo;
    solo.menu->toggle();
    solo.menu->toggle();
    EXPECT_EQ(solo.pauses, (std::vector<int>{1, 0}));
    Fixture net;
    net.solo = false;
    net.menu->toggle();
    net.menu->hide();
    net.menu->hide(); // already hidden: nothing more
    EXPECT_EQ(net.pauses, std::vector<int>{0});
    Fixture blocked;
    blocked.blocked = true;
    blocked.menu->toggle();
    EXPECT_FALSE(blocked.menu->showing());
    EXPECT_TRUE(blocked.sounds.empty());
    EXPECT_TRUE(blocked.pauses.empty());
}

TEST(QuitMenu, ButtonsActAtTheNextUpdateAfterHiding) {
    struct Case {
        std::uint32_t id;
        bool solo;
        std::vector<std::string> ran;
    };
    const Case cases[] = {
        {9001, true, {"loadAutoSave"}},
        {9002, true, {"quickSave"}},
        {9003, true, {"saveMenu"}},
        {9005, true, {"options"}},
        {9006, true, {}},
        {9007, false, {"observe"}},
        {9008, false, {"serverMenu"}},
        {9009, false, {"callMapVote"}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.solo = c.solo;
        f.menu->toggle();
        f.click(c.id);
        EXPECT_TRUE(f.menu->showing()) << c.id; // nothing inside the click
        EXPECT_TRUE(f.ran.empty()) << c.id;
        f.menu->update(0);
        EXPECT_FALSE(f.menu->showing()) << c.id;
        EXPECT_EQ(f.ran, c.ran) << c.id;
        EXPECT_EQ(f.sounds.back(), 766u) << c.id;
    }
    // Opened solo, the save menu opens even if the game stopped being solo.
    Fixture f;
    f.menu->toggle();
    f.solo = false;
    f.click(9003);
    f.menu->update(0);
    EXPECT_EQ(f.ran, std::vector<std::string>{"saveMenu"});
    EXPECT_FALSE(f.menu->onButton(f.at(9000)));
}

TEST(QuitMenu, ARefusedQuickSaveDisablesItsButtonUntilReset) {
    Fixture f;
    f.saveBlocked = true;
    f.menu->toggle();
    f.click(9002);
    EXPECT_FALSE(f.enabled(9002));
    f.menu->update(0);
    EXPECT_TRUE(f.menu->showing());
    EXPECT_TRUE(f.ran.empty());
    f.menu->hide();
    f.menu->toggle();
    EXPECT_FALSE(f.enabled(9002));
    f.menu->reset();
    EXPECT_FALSE(f.menu->showing());
    EXPECT_TRUE(f.enabled(9002));
}

TEST(QuitMenu, TheQuitQuestionAndEscape) {
    Fixture f;
    f.menu->toggle();
    f.click(9004);
    EXPECT_EQ(f.menu->dialog(), nullptr); // queued like every other action
    f.menu->update(0);
    gui::Window* d = f.menu->dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->has(gui::status::kAbove));
    EXPECT_EQ(d->x, (640 - 300) / 2);
    EXPECT_EQ(d->y, (480 - 160) / 2);
    EXPECT_EQ(d->find(4005)->text, "GUIQuit.c:ReallyQuitTitle");
    EXPECT_TRUE(d->find(4001)->has(gui::status::kHidden));
    EXPECT_FALSE(d->find(4007)->has(gui::status::kHidden));
    // Escape closes the question only; a second one hides the menu.
    EXPECT_TRUE(f.menu->handleEvent(escape(), 640, 480));
    EXPECT_EQ(f.menu->dialog(), nullptr);
    EXPECT_TRUE(f.menu->showing());
    EXPECT_TRUE(f.menu->handleEvent(escape(true), 640, 480)); // a repeat is taken, and does nothing
    EXPECT_TRUE(f.menu->showing());
    EXPECT_TRUE(f.menu->handleEvent(escape(), 640, 480));
    EXPECT_FALSE(f.menu->showing());
    EXPECT_EQ(f.pauses, (std::vector<int>{1, 0}));
    EXPECT_FALSE(f.menu->handleEvent(escape(), 640, 480)); // hidden: nothing taken

    // No closes the question and keeps the menu; yes hides it and quits.
    f.menu->toggle();
    f.click(9004);
    f.menu->update(0);
    f.menu->dialog()->find(4006)->notify(gui::kClick);
    f.menu->update(0);
    EXPECT_EQ(f.menu->dialog(), nullptr);
    EXPECT_TRUE(f.menu->showing());
    EXPECT_TRUE(f.ran.empty());
    f.click(9004);
    f.menu->update(0);
    f.menu->dialog()->find(4007)->notify(gui::kClick);
    f.menu->update(0);
    EXPECT_FALSE(f.menu->showing());
    EXPECT_EQ(f.ran, std::vector<std::string>{"quit"});
}

// Return answers the question yes (the keypad's Enter too); with no question
// open it does nothing but stay with the open menu, and a held key's repeat
// answers nothing.
TEST(QuitMenu, ReturnAnswersTheQuestionYes) {
    for (const SDL_Keycode key : {SDLK_RETURN, SDLK_KP_ENTER}) {
        Fixture f;
        SDL_Event e = escape();
        e.key.key = key;
        f.menu->toggle();
        EXPECT_TRUE(f.menu->handleEvent(e, 640, 480));
        f.menu->update(0);
        EXPECT_TRUE(f.menu->showing());
        EXPECT_TRUE(f.ran.empty());
        f.click(9004);
        f.menu->update(0);
        ASSERT_NE(f.menu->dialog(), nullptr);
        e.key.repeat = true;
        f.menu->handleEvent(e, 640, 480);
        f.menu->update(0);
        EXPECT_NE(f.menu->dialog(), nullptr);
        e.key.repeat = false;
        EXPECT_TRUE(f.menu->handleEvent(e, 640, 480));
        f.menu->update(0);
        EXPECT_EQ(f.menu->dialog(), nullptr);
        EXPECT_FALSE(f.menu->showing());
        EXPECT_EQ(f.ran, std::vector<std::string>{"quit"}) << key;
    }
}

TEST(QuitMenu, WithoutTheDialogFileTheMenuStaysOpen) {
    Fixture f(false);
    f.menu->toggle();
    f.click(9004);
    f.menu->update(0);
    EXPECT_EQ(f.menu->dialog(), nullptr);
    EXPECT_TRUE(f.menu->showing());
    ASSERT_EQ(f.log.size(), 1u);
    EXPECT_TRUE(f.log[0].starts_with("quit menu: ")) << f.log[0];
}

TEST(QuitMenu, AMissingMenuFileThrows) {
    qor::testdata::TempFolder folder("qor-quit-menu");
    EXPECT_ANY_THROW(QuitMenu(gui::Resources{}, folder.path(), {}));
}

TEST(QuitMenu, EmptyCallbacksAreFalseOrNothing) {
    qor::testdata::TempFolder folder("qor-quit-menu");
    qor::testdata::writeWindowFileTo(folder.path(), "QuitMenu.wnd", qor::testdata::quitMenuWindow());
    QuitMenu menu(gui::Resources{}, folder.path(), {});
    menu.toggle();
    ASSERT_TRUE(menu.showing());
    EXPECT_FALSE(menu.menu()->find(9007)->has(gui::status::kHidden)); // not solo
    for (std::uint32_t id = 9001; id <= 9009; ++id)
        menu.onButton(*menu.menu()->find(id));
    menu.update(0);
    EXPECT_FALSE(menu.showing());
}

} // namespace
} // namespace qorsdl
