// The menus over the fixture window files, as the program runs them: real
// window trees, the frame's update, the scripted commands.

#include "qorsdl/src/menus/tests/menus_fixture.h"

#include "qor/player/save_list.h"
#include "qor/player/working_save.h"
#include "qor/strings/text_conversion.h"
#include "qor/tables/modifier_db.h"
#include "testdata/fixture_game.h"
#include "testdata/gui/menu_windows.h"
#include "testdata/player_file_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qorsdl {
namespace {

namespace fs = std::filesystem;
using State = Menus::State;
using test::MenusFixture;

TEST(Menus, BackAndEscapeReturnToTheScreenBelow) {
    struct Case {
        std::vector<std::uint32_t> clicks; // from the main menu
        bool escape;                       // Escape, else the back button
        std::vector<int> before;
        std::vector<int> after;
    };
    const Case cases[] = {
        {{112}, true, {100, 400}, {100}},
        {{112}, false, {100, 400}, {100}},
        {{112, 421}, true, {100, 400, 10000}, {100, 400}},
        {{112, 421, 10002}, true, {100, 400, 10000, 600}, {100, 400, 10000}},
        {{112, 421, 10002}, false, {100, 400, 10000, 600}, {100, 400, 10000}},
        {{111}, true, {100, 600}, {100}},
    };
    for (const Case& c : cases) {
        MenusFixture f;
        f.menus->openMainMenu(f.clock);
        f.settle();
        for (std::uint32_t id : c.clicks) {
            f.click(id);
            f.settle();
        }
        EXPECT_EQ(f.stack(), c.before);
        if (c.escape) {
            f.key(SDLK_ESCAPE);
        } else {
            f.menus->optionsBar->show(true);
            f.click(152);
        }
        f.settle();
        EXPECT_EQ(f.stack(), c.after);
        EXPECT_EQ(f.menus->dialogWindow, nullptr);
    }
}

TEST(Menus, BackAtTheMainMenuAsksBeforeQuitting) {
    MenusFixture f;
    f.menus->openMainMenu(f.clock);
    f.settle();
    f.sounds.clear();
    f.key(SDLK_ESCAPE);
    ASSERT_NE(f.menus->dialogWindow, nullptr);
    EXPECT_EQ(f.sounds, (std::vector<std::uint32_t>{921}));
    f.click(4006); // no
    f.settle();
    EXPECT_EQ(f.quits, 0);
    EXPECT_EQ(f.menus->dialogWindow, nullptr);
    f.key(SDLK_ESCAPE);
    f.click(4007); // yes
    f.settle();
    EXPECT_EQ(f.quits, 1);
}

TEST(Menus, DialogAnswersRunOnceAndOnlyTheChosenOne) {
    struct Case {
        std::vector<std::uint32_t> clicks;
        int accepts;
        int declines;
    };
    const Case cases[] = {
        {{4001}, 1, 0},       {{4007}, 1, 0},       {{4002}, 0, 1},
        {{4006}, 0, 1},       {{4007, 4007}, 1, 0}, // a double click answers once
        {{4007, 4006}, 1, 0},                       // the first answer holds
        {{4005}, 0, 0},                             // the title is no answer
    };
    for (const Case& c : cases) {
        MenusFixture f;
        int accepts = 0, declines = 0;
        f.menus->dialog(
            "T", "M", 27, [&] { ++accepts; }, [&] { ++declines; }, "", "");
        for (std::uint32_t id : c.clicks)
            f.click(id);
        f.settle();
        EXPECT_EQ(accepts, c.accepts);
        EXPECT_EQ(declines, c.declines);
        EXPECT_EQ(f.menus->dialogWindow != nullptr, c.accepts + c.declines == 0);
    }
}

TEST(Menus, DialogButtonsByMask) {
    struct Case {
        unsigned mask;
        std::vector<std::uint32_t> shown;
    };
    const Case cases[] = {{33, {4001}}, {24, {4007, 4006}}, {0, {}}, {288, {}}, {3, {4001, 4002}}};
    for (const Case& c : cases) {
        MenusFixture f;
        f.menus->dialog("Title", "Message", c.mask, {}, {}, "", "Later");
        std::vector<std::uint32_t> shown;
        for (std::uint32_t id : {4001u, 4002u, 4007u, 4006u})
            if (!f.menus->dialogWindow->find(id)->has(gui::status::kHidden))
                shown.push_back(id);
        EXPECT_EQ(shown, c.shown) << c.mask;
        EXPECT_EQ(f.menus->dialogWindow->find(4005)->text, "Title");
        EXPECT_EQ(f.menus->dialogWindow->find(4006)->text, "Later");
        EXPECT_EQ(f.menus->windows.modal, f.menus->dialogWindow);
        EXPECT_EQ(f.menus->dialogWindow->x, (640 - 300) / 2);
    }
}

TEST(Menus, PasswordReturnTwiceJoinsOnce) {
    MenusFixture f;
    f.menus->askJoinPassword("@host", Menus::defaultProfile(), false);
    EXPECT_EQ(f.menus->dialogWindow, nullptr);
    EXPECT_TRUE(f.menus->joinAddress.empty());
    f.menus->askJoinPassword("10.0.0.1:18590", Menus::defaultProfile(), true);
    gui::Window* entry = f.menus->dialogWindow->find(4003);
    entry->notify(gui::kReturnPressed); // empty: stays open, no sound
    f.settle();
    EXPECT_NE(f.menus->dialogWindow, nullptr);
    EXPECT_TRUE(f.sounds.empty());
    entry->entryText = u"secret";
    entry->notify(gui::kReturnPressed);
    entry->notify(gui::kReturnPressed);
    f.settle();
    ASSERT_EQ(f.joins.size(), 1u);
    EXPECT_EQ(f.joins[0].first, "10.0.0.1:18590");
    EXPECT_EQ(f.joins[0].second.password, "secret");
}

TEST(Menus, ScriptMakesANetworkCharacterAndJoins) {
    MenusFixture f;
    f.menus->openMainMenu(f.clock);
    f.menus->setScript({"112", "421", "10002", "~601", "610", "751=Tester", "799"});
    f.settle(2000);
    EXPECT_TRUE(f.logged("menus: clicking 10002"));
    const fs::path t00 = f.folder / "Save" / "T00.plr";
    EXPECT_TRUE(f.logged("menus: saved " + t00.string())) << (f.logs.empty() ? "" : f.logs.back());
    qor::player::SaveEntry header;
    qor::player::readSaveHeader(header, t00, qor::testdata::testPlayerKeys());
    ASSERT_TRUE(header.valid);
    EXPECT_EQ(header.info.name, u"Tester");
    EXPECT_EQ(header.info.characterClass, 0);
    EXPECT_EQ(qor::player::className(header.info.characterClass), "Warrior");
    ASSERT_EQ(f.joins.size(), 1u);
    EXPECT_EQ(f.joins[0].first, "@host");
    EXPECT_EQ(f.joins[0].second.name, "Tester");
    EXPECT_EQ(f.joins[0].second.quest, 0);
}

TEST(Menus, ScriptSkipsWhatItCannotDo) {
    MenusFixture f;
    f.menus->openMainMenu(f.clock);
    f.menus->setScript({"99", "+12345678901", "12345678901", "", "112"});
    f.settle(2000);
    EXPECT_TRUE(f.logged("menus: no window 99 for \"99\""));
    EXPECT_TRUE(f.logged("menus: bad number in \"+12345678901\""));
    EXPECT_TRUE(f.logged("menus: bad number in \"12345678901\""));
    EXPECT_TRUE(f.logged("menus: no window 0 for \"\""));
    EXPECT_EQ(f.stack(), (std::vector<int>{100, 400}));
}

TEST(Menus, ScriptWaitsBeforeTheNextCommand) {
    MenusFixture f;
    f.menus->openMainMenu(f.clock);
    f.settle();
    f.menus->setScript({"+500", "112"});
    const std::uint64_t start = f.clock;
    while (!f.logged("menus: clicking 112") && f.clock < start + 2000) {
        f.clock += 33;
        f.menus->update(f.clock);
    }
    // The wait begins in the first frame (start + 33) and ends in the first
    // frame at least 500 ms later.
    EXPECT_GE(f.clock, start + 33 + 500);
    EXPECT_LT(f.clock, start + 33 + 500 + 33);
}

// Writes a new network character through the colour screen's accept.
void makeCharacter(MenusFixture& f, const char* name) {
    f.menus->openMainMenu(f.clock);
    f.menus->setScript({"112", "421", "10002"});
    f.settle(2000);
    if (f.stack().back() == 500)
        f.menus->setScript({"501"}); // characters exist: make a new one
    f.settle(2000);
    f.menus->setScript({"~602", "610", std::string("751=") + name, "799"});
    f.settle(2000);
}

TEST(Menus, CharacterFilesNumberedWithTheGapFirst) {
    MenusFixture f;
    const fs::path save = f.folder / "Save";
    makeCharacter(f, "Pat");
    makeCharacter(f, "Pia");
    makeCharacter(f, "Pol");
    EXPECT_TRUE(fs::exists(save / "P00.plr"));
    EXPECT_TRUE(fs::exists(save / "P01.plr"));
    EXPECT_TRUE(fs::exists(save / "P02.plr"));
    fs::remove(save / "P00.plr");
    makeCharacter(f, "Peg");
    qor::player::SaveEntry header;
    qor::player::readSaveHeader(header, save / "P00.plr", qor::testdata::testPlayerKeys());
    ASSERT_TRUE(header.valid);
    EXPECT_EQ(header.info.name, u"Peg");
    // A file of the name, even one that is no character, is never written over.
    fs::remove(save / "P00.plr");
    f.folder.write("Save/P00.plr", std::string_view("not a character"));
    makeCharacter(f, "Pam");
    EXPECT_TRUE(fs::exists(save / "P03.plr"));
    EXPECT_EQ(fs::file_size(save / "P00.plr"), 15u);
}

TEST(Menus, CharacterScreenButtonsFollowTheList) {
    MenusFixture f;
    // An empty folder: nothing selected, play and delete off, new on.
    f.menus->chooseCharacter("@host");
    f.menus->questCharacters = false;
    f.menus->stateStack = {State::MainMenu};
    f.menus->enter(State::SelectCharacter);
    gui::Window* s = f.menus->screen;
    EXPECT_EQ(s->find(512)->selectedRow, -1);
    EXPECT_FALSE(s->find(502)->enabled());
    EXPECT_FALSE(s->find(503)->enabled());
    EXPECT_TRUE(s->find(501)->enabled());
    // Quest characters: 14 files make new one off.
    for (int i = 0; i < 14; ++i)
        qor::testdata::writeCharacter(
            f.folder / "Save" / ("Q" + std::to_string(10 + i) + ".plr"),
            qor::testdata::fullCharacterFile(qor::testdata::sampleFileInfo(u"Quinn", 1, 4, {})));
    f.menus->resetScreens();
    f.menus->questCharacters = true;
    f.menus->enter(State::SelectCharacter);
    s = f.menus->screen;
    EXPECT_EQ(s->find(512)->rows.size(), 14u);
    EXPECT_EQ(s->find(511)->selectedRow, 0);
    // Characters are listed in the game's text colour 14.
    EXPECT_EQ(s->find(512)->rows[0].colour, 0x2ab4f0u);
    EXPECT_EQ(s->find(510)->rows[13].colour, 0x2ab4f0u);
    EXPECT_TRUE(s->find(502)->enabled());
    EXPECT_TRUE(s->find(503)->enabled());
    EXPECT_FALSE(s->find(501)->enabled());
    // A click in one column selects the row in all three.
    s->find(511)->selectedRow = 3;
    s->find(511)->notify(gui::kClick);
    EXPECT_EQ(s->find(510)->selectedRow, 3);
    EXPECT_EQ(s->find(512)->selectedRow, 3);
}

TEST(Menus, SaveRowsAndDeletingASave) {
    MenusFixture f;
    const fs::path root = f.folder.path();
    qor::player::SaveTime older{2020, 1, 1, 1, 1, 1, 1, 0};
    qor::player::SaveTime newer{2021, 1, 1, 1, 1, 1, 1, 0};
    qor::testdata::writeSaveFolder(root, "AUTOSAVE", qor::testdata::sampleFileInfo(u"Ann", 0, 1, older));
    auto named = qor::testdata::sampleFileInfo(u"Bob", 1, 1, newer);
    // The header names another folder: deleting must not follow it.
    named.savePath = "Save\\AUTOSAVE\\Player.plr";
    qor::testdata::writeSaveFolder(root, "SAVE0002", named);
    f.menus->openMainMenu(f.clock);
    f.settle();
    f.click(111);
    f.settle();
    ASSERT_EQ(f.stack(), (std::vector<int>{100, 500}));
    gui::Window* s = f.menus->screen;
    const auto& dates = s->find(511)->rows;
    const auto& texts = s->find(512)->rows;
    ASSERT_EQ(texts.size(), 14u);
    EXPECT_EQ(dates[0].text, qor::player::formatSaveDate(older));
    EXPECT_TRUE(texts[0].text.ends_with(" AutoSaveLabel")) << texts[0].text;
    EXPECT_EQ(texts[1].text, "EmptySlot");
    EXPECT_NE(texts[2].text.find(" - "), std::string::npos);
    EXPECT_EQ(s->find(512)->selectedRow, 2); // the newest
    // Each row in the text colour of its kind: autosave, empty, named.
    EXPECT_EQ(texts[0].colour, 0xffa000u);
    EXPECT_EQ(dates[1].colour, 0xd4d4d4u);
    EXPECT_EQ(texts[2].colour, 0x2ab4f0u);
    EXPECT_TRUE(s->find(504)->has(gui::status::kHidden));
    // The autosave may not go.
    s->find(511)->selectedRow = 0;
    f.click(503);
    f.click(4001);
    f.settle();
    EXPECT_TRUE(fs::exists(root / "Save" / "AUTOSAVE" / "Player.plr"));
    // The named save goes, and only its own folder.
    s->find(511)->selectedRow = 2;
    f.click(503);
    f.click(4007);
    f.settle();
    EXPECT_FALSE(fs::exists(root / "Save" / "SAVE0002"));
    EXPECT_TRUE(fs::exists(root / "Save" / "AUTOSAVE" / "Player.plr"));
    EXPECT_EQ(f.menus->screen->find(512)->rows[2].text, "EmptySlot");
}

TEST(Menus, ContinuingASaveStartsItFromTheWorkingCopy) {
    MenusFixture f;
    const fs::path root = f.folder.path();
    qor::testdata::writeSaveFolder(root, "AUTOSAVE", qor::testdata::sampleFileInfo(u"Ann", 0, 1, {2020, 1, 1, 1}),
                                   {"War02a"});
    f.menus->openMainMenu(f.clock);
    f.settle();
    f.click(111);
    f.settle();
    f.menus->screen->find(511)->selectedRow = 0;
    f.click(502);
    f.settle();
    ASSERT_EQ(f.solos.size(), 1u);
    EXPECT_EQ(f.solos[0].saveName, "AUTOSAVE");
    EXPECT_EQ(f.solos[0].profile.name, "Ann");
    EXPECT_TRUE(fs::exists(root / "Save" / "WORKING" / "Player.plr"));
}

TEST(Menus, AContinueThatFailsKeepsTheWorkingSave) {
    MenusFixture f;
    const fs::path root = f.folder.path();
    qor::testdata::writeSaveFolder(root, "AUTOSAVE", qor::testdata::sampleFileInfo(u"Ann", 0, 1, {2020, 1, 1, 1}));
    qor::testdata::writeSaveFolder(root, "WORKING", qor::testdata::sampleFileInfo(u"Kept", 0, 1, {2019, 1, 1, 1}));
    const auto working = root / "Save" / "WORKING" / "Player.plr";
    const auto before = fs::file_size(working);
    f.menus->openMainMenu(f.clock);
    f.settle();
    f.click(111);
    f.settle();
    // Another program spoils the save after it was listed.
    f.folder.write("Save/AUTOSAVE/Player.plr", std::string_view("spoilt"));
    f.menus->screen->find(511)->selectedRow = 0;
    f.click(502);
    f.settle();
    EXPECT_TRUE(f.solos.empty());
    EXPECT_EQ(fs::file_size(working), before);
    EXPECT_EQ(f.stack(), (std::vector<int>{100, 500}));
}

TEST(Menus, ANewSoloWarriorStartsOnItsFirstMap) {
    MenusFixture f;
    f.menus->openMainMenu(f.clock);
    f.menus->setScript({"111", "~601", "610", "751=Solo", "799"});
    f.settle(2000);
    ASSERT_EQ(f.solos.size(), 1u);
    EXPECT_EQ(f.solos[0].mapPath, f.folder / "maps" / "War01a" / "War01a.map");
    EXPECT_EQ(f.solos[0].fileInfo.name, u"Solo");
    EXPECT_EQ(f.solos[0].characterPath, f.folder / "Save" / "WORKING" / "Player.plr");
}

TEST(Menus, SoloWithoutTheCampaignCautions) {
    MenusFixture f(false);
    f.menus->openMainMenu(f.clock);
    f.settle();
    f.click(111);
    f.settle();
    ASSERT_NE(f.menus->dialogWindow, nullptr);
    EXPECT_TRUE(f.menus->dialogWindow->find(4005)->largeFont);
    EXPECT_EQ(f.stack(), (std::vector<int>{100}));
}

TEST(Menus, ClassChosenByPointing) {
    MenusFixture f;
    f.menus->openMainMenu(f.clock);
    f.menus->setScript({"112", "421", "10002", "610", "~602", "~601", "610"});
    f.settle(2000);
    EXPECT_TRUE(f.logged("menus: 610 is disabled"));
    EXPECT_EQ(f.stack().back(), 700);
    EXPECT_EQ(f.menus->characterClass, 0);
}

// A player logged in to the lobby is offered his login's name for a new
// character; an emptied name falls back to it too; logged out, the table's.
TEST(Menus, NewCharacterTakesTheLoginsName) {
    for (const std::string account : {"Ann", ""}) {
        MenusFixture f;
        f.menus->lobbyAccount = account;
        f.menus->stateStack = {State::MainMenu};
        f.menus->enter(State::SelectColor);
        const std::u16string expected =
            account.empty() ? qor::strings::toUtf16(f.menus->text("DefaultName", "SelColor.c")) : u"Ann";
        EXPECT_EQ(f.menus->screen->find(751)->entryText, expected) << account;
        f.menus->screen->find(751)->entryText = u"   ";
        std::u16string name;
        f.menus->newCharacterInfo(name);
        EXPECT_EQ(name, expected) << account;
    }
}

TEST(Menus, NewCharacterLooks) {
    MenusFixture f;
    f.menus->stateStack = {State::MainMenu};
    f.menus->enter(State::SelectColor);
    gui::Window* s = f.menus->screen;
    s->find(711)->status &= ~gui::status::kEnabled;
    s->find(751)->entryText = u"  /Bob ";
    std::u16string name;
    const qor::player::FileInfo info = f.menus->newCharacterInfo(name);
    EXPECT_EQ(name, u"-Bob");
    EXPECT_EQ(info.colours[0], info.colours[1]); // bald: hair is skin
    EXPECT_EQ(info.clothes[0], 12);
    // The drop-down changes the swatch it was opened for.
    f.menus->openDropDown(721, 300, 100);
    EXPECT_EQ(f.menus->windows.modal, f.menus->dropDown);
    f.menus->closeDropDown(32);
    EXPECT_EQ(s->find(721)->userData, (9u << 16) | 1);
    f.menus->openDropDown(721, 300, 100);
    f.menus->closeDropDown(4);
    EXPECT_EQ(s->find(721)->userData, (4u << 16) | 1);
    s->find(721)->userData = 0x200000;
    EXPECT_EQ(f.menus->swatchColour(721), (std::array<std::uint8_t, 3>{0, 0, 0}));
    // Escape with the drop-down open closes only the drop-down.
    f.menus->openDropDown(725, 300, 100);
    f.key(SDLK_ESCAPE);
    EXPECT_TRUE(f.menus->dropDown->has(gui::status::kHidden));
    EXPECT_EQ(f.stack().back(), 700);
}

// The fixture folder's colour screen, with the folder's own modifier table:
// every swatch shows a colour of its own table (none is left black, which
// the screen's black would hide), each has its name beside it, and a
// clothing swatch changes through its drop-down.
TEST(Menus, TheFixtureFoldersColourScreenNamesAndShowsEverySwatch) {
    MenusFixture f;
    qor::testdata::TempFolder game{"qor-menus-colours"};
    qor::testdata::writeFixtureGame(game.path());
    f.modifiers = qor::things::loadModifierDb(game / "modifier.bin", {}, qor::StockKeys(qor::testdata::testKeyTable()));
    for (int i = 1; i <= 32; ++i)
        ASSERT_NE(f.modifiers.find("UserColor" + std::to_string(i)), nullptr) << i;
    f.menus->stateStack = {State::MainMenu};
    f.menus->enter(State::SelectColor);
    gui::Window* s = f.menus->screen;
    ASSERT_NE(s, nullptr);
    const std::array<std::uint8_t, 3> black{0, 0, 0};
    for (std::uint32_t id = 720; id <= 729; ++id) {
        SCOPED_TRACE(id);
        ASSERT_NE(s->find(id), nullptr);
        EXPECT_NE(f.menus->swatchColour(static_cast<int>(id)), black);
    }
    // A name on the swatch's row, left of it.
    for (std::uint32_t id = 720; id <= 729; ++id) {
        const gui::Window* swatch = s->find(id);
        const bool named = std::any_of(s->children.begin(), s->children.end(), [&](const auto& c) {
            return c->type == gui::kStaticText && !c->text.empty() && c->y <= swatch->y + 4 &&
                   c->y + c->height >= swatch->y + 4 && c->x < swatch->x;
        });
        EXPECT_TRUE(named) << id;
    }
    const auto before = f.menus->swatchColour(725);
    f.menus->openDropDown(725, 300, 100);
    f.menus->closeDropDown(3);
    EXPECT_NE(f.menus->swatchColour(725), before);
}

// The credits come with a later part: the button says so once, keeps the
// screen and its stack, and still sounds.
TEST(Menus, ButtonsOfPartsNotInThisBuildKeepTheScreen) {
    struct Case {
        std::vector<std::uint32_t> to; // clicks from the main menu
        std::uint32_t button;
        const char* logged;
        std::uint32_t sound;
    };
    const Case cases[] = {
        {{}, 122, "menus: credits not in this build", 921},
    };
    for (const Case& c : cases) {
        MenusFixture f;
        f.menus->openMainMenu(f.clock);
        f.settle();
        for (std::uint32_t id : c.to) {
            f.click(id);
            f.settle();
        }
        const std::vector<int> before = f.stack();
        gui::Window* screen = f.menus->screen;
        f.sounds.clear();
        for (int i = 0; i < 2; ++i) {
            f.click(c.button);
            f.settle();
        }
        EXPECT_EQ(f.stack(), before) << c.button;
        EXPECT_EQ(f.menus->screen, screen) << c.button;
        EXPECT_EQ(std::count(f.logs.begin(), f.logs.end(), c.logged), 1) << c.button;
        EXPECT_EQ(f.sounds, (std::vector<std::uint32_t>{c.sound, c.sound})) << c.button;
    }
}

// The credits draw in place of the menus, and their screen effects after
// whatever the frame draws between (the pointer): a fade covers it too.
TEST(Menus, TheCreditsScreenEffectsComeLast) {
    struct Recording final : Menus::Overlay {
        std::vector<std::string>* calls;
        explicit Recording(std::vector<std::string>* c) : calls(c) {}
        void update(std::uint64_t) override {}
        void draw(SDL_Renderer*, int, int) override { calls->push_back("draw"); }
        void drawScreenEffects(SDL_Renderer*, int, int) override { calls->push_back("effects"); }
        void handleEvent(const SDL_Event&, int, int) override {}
        bool finished() const override { return false; }
    };
    std::vector<std::string> calls;
    MenusFixture f;
    f.menus->callbacks.showCredits = [&] { return std::make_unique<Recording>(&calls); };
    f.menus->openMainMenu(f.clock);
    f.settle();
    f.menus->drawScreenEffects(nullptr, 640, 480); // nothing without the credits
    f.click(122);
    f.settle();
    ASSERT_TRUE(f.menus->credits);
    calls.clear();
    f.menus->draw(nullptr, 640, 480);
    calls.push_back("pointer");
    f.menus->drawScreenEffects(nullptr, 640, 480);
    EXPECT_EQ(calls, (std::vector<std::string>{"draw", "pointer", "effects"}));

    // Resetting the screens (the main menu or the game list opened anew)
    // ends the credits: the menus draw again.
    for (const bool gameList : {false, true}) {
        SCOPED_TRACE(gameList ? "game list" : "main menu");
        f.menus->openMainMenu(f.clock);
        f.settle();
        f.click(122);
        f.settle();
        ASSERT_TRUE(f.menus->credits);
        if (gameList)
            f.menus->openGameList(f.clock);
        else
            f.menus->openMainMenu(f.clock);
        EXPECT_FALSE(f.menus->credits);
        calls.clear();
        f.menus->draw(nullptr, 640, 480);
        EXPECT_TRUE(calls.empty());
    }
}

// Behind the credits the eyes stand still, while the rest of the menu frame
// goes on: work queued by a handler still runs, and the eyes take up again
// where they stood once the credits end.
TEST(Menus, TheMenuFrameGoesOnBehindTheCredits) {
    struct Credits final : Menus::Overlay {
        bool* done;
        explicit Credits(bool* d) : done(d) {}
        void update(std::uint64_t) override {}
        void draw(SDL_Renderer*, int, int) override {}
        void drawScreenEffects(SDL_Renderer*, int, int) override {}
        void handleEvent(const SDL_Event&, int, int) override {}
        bool finished() const override { return *done; }
    };
    bool done = false;
    MenusFixture f;
    f.menus->callbacks.showCredits = [&] { return std::make_unique<Credits>(&done); };
    f.menus->openMainMenu(f.clock);
    f.settle();
    f.click(122);
    f.settle(1);
    ASSERT_TRUE(f.menus->credits);
    const std::uint32_t random = f.menus->blinks.random;
    const int countdown = f.menus->blinks.eyes[0].countdown;
    int ran = 0;
    f.menus->deferred.push_back([&] { ++ran; });
    // A scripted click waits for the credits to end.
    f.menus->setScript({"112"});
    f.settle(50);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(f.menus->scriptCommands.size(), 1u);
    EXPECT_EQ(f.menus->blinks.random, random);
    EXPECT_EQ(f.menus->blinks.eyes[0].countdown, countdown);
    done = true;
    f.settle(1);
    EXPECT_FALSE(f.menus->credits);
    f.settle(1);
    EXPECT_NE(f.menus->blinks.eyes[0].countdown, countdown);
    f.settle();
    EXPECT_EQ(f.stack(), (std::vector<int>{100, 400}));
}

// The intro plays only when both its callbacks are set and it starts; the
// main menu comes back after it.
TEST(Menus, IntroButtonNeedsItsCallbacks) {
    struct Case {
        bool hasPlay;
        bool starts;
        bool hasThen;
        bool plays;
    };
    for (const Case& c : {Case{false, true, true, false}, Case{true, false, true, false},
                          Case{true, true, false, false}, Case{true, true, true, true}}) {
        MenusFixture f;
        int played = 0;
        std::function<void()> after;
        if (c.hasPlay)
            f.menus->callbacks.playIntro = [&] { return c.starts; };
        if (c.hasThen)
            f.menus->callbacks.playIntroThen = [&](std::function<void()> then) {
                ++played;
                after = std::move(then);
            };
        f.menus->openMainMenu(f.clock);
        f.settle();
        f.sounds.clear();
        f.click(121);
        f.settle();
        EXPECT_EQ(played, c.plays ? 1 : 0);
        EXPECT_EQ(f.sounds.front(), 921u);
        if (!c.plays) {
            EXPECT_NE(f.menus->screen, nullptr);
            continue;
        }
        EXPECT_EQ(f.menus->screen, nullptr); // the menu slid out for the movie
        ASSERT_TRUE(after);
        after();
        f.settle();
        EXPECT_EQ(f.stack(), (std::vector<int>{100}));
        EXPECT_NE(f.menus->screen, nullptr);
    }
}

TEST(Menus, ArrowKeysLightTheMainMenusButtonsInTurnAndReturnPressesTheLitOne) {
    const auto lit = [](MenusFixture& f) -> std::uint32_t {
        gui::Window* h = f.menus->windows.hover;
        return h && (h->state & gui::kLit) ? h->id : 0;
    };
    struct Case {
        std::vector<SDL_Keycode> keys;
        std::uint32_t disabled; // a button taken out first, or 0
        std::uint32_t lit;
    };
    const Case cases[] = {
        {{SDLK_DOWN}, 0, 111},
        {{SDLK_DOWN, SDLK_DOWN, SDLK_DOWN}, 0, 131},
        {{SDLK_DOWN, SDLK_DOWN, SDLK_UP}, 0, 111},
        {{SDLK_UP}, 0, 122},                // from none, the last
        {{SDLK_UP, SDLK_DOWN}, 0, 111},     // wrapping round
        {{SDLK_RIGHT, SDLK_RIGHT}, 0, 112}, // left and right step too
        {{SDLK_DOWN, SDLK_DOWN}, 112, 131}, // a disabled button is passed over
        {{SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN}, 0, 121},
    };
    for (const Case& c : cases) {
        MenusFixture f;
        f.menus->openMainMenu(f.clock);
        f.settle();
        if (c.disabled)
            Menus::setEnabled(f.menus->screen, c.disabled, false);
        f.sounds.clear();
        for (SDL_Keycode k : c.keys)
            f.key(k);
        EXPECT_EQ(lit(f), c.lit);
        EXPECT_EQ(f.sounds, std::vector<std::uint32_t>(c.keys.size(), 920)) << "each step sounds as the pointer does";
        EXPECT_EQ(f.stack(), (std::vector<int>{100})) << "stepping presses nothing";
    }

    MenusFixture f;
    f.menus->openMainMenu(f.clock);
    f.settle();
    f.key(SDLK_RETURN); // nothing lit: nothing pressed
    f.settle();
    EXPECT_EQ(f.stack(), (std::vector<int>{100}));
    f.key(SDLK_DOWN);
    f.key(SDLK_DOWN);
    f.key(SDLK_RETURN);
    f.settle();
    EXPECT_EQ(f.stack(), (std::vector<int>{100, 400}));
    // Escape goes back as before.
    f.key(SDLK_ESCAPE);
    f.settle();
    EXPECT_EQ(f.stack(), (std::vector<int>{100}));
    // While the Quit? box is open the keys are the box's: the menu's lit
    // button does not move.
    f.key(SDLK_DOWN);
    const std::uint32_t before = lit(f);
    f.key(SDLK_ESCAPE);
    ASSERT_NE(f.menus->dialogWindow, nullptr);
    f.key(SDLK_DOWN);
    EXPECT_EQ(lit(f), before);
    EXPECT_EQ(f.quits, 0);
}

} // namespace
} // namespace qorsdl
