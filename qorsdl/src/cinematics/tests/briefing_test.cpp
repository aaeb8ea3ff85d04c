// Briefings, the quest's screens, the credits, the dialog, the load and save
// menu and the key filter, over the fixture's window files.

#include "qorsdl/src/cinematics/tests/cinematics_fixture.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/gui/window.h"

#include "qor/player/working_save.h"
#include "testdata/gui/fixture_windows.h"
#include "testdata/player_file_builder.h"
#include "testdata/string_table_writer.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace qorsdl::test {
namespace {

using Pauses = std::vector<std::pair<int, std::uint32_t>>;

SDL_Event keyPress() {
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.repeat = false;
    return e;
}

// A cinematics object over the fixture's window files, counting its pauses.
struct Screens {
    qor::testdata::TempFolder folder{"qor-cinematics"};
    Pauses pauses;
    std::vector<std::string> events;
    std::unique_ptr<CinematicsFixture> c;

    explicit Screens(Cinematics::Callbacks cb = {}, int playerClass = 0, bool windows = true) {
        if (windows)
            qor::testdata::writeFixtureWindows(folder / "window");
        if (!cb.setPaused)
            cb.setPaused = [this](int p, std::uint32_t r) { pauses.emplace_back(p, r); };
        if (!cb.leaveGame)
            cb.leaveGame = [this] { events.push_back("leave"); };
        c = std::make_unique<CinematicsFixture>();
        c->gameFolder = folder.path();
        c->playerClass = playerClass;
        c->make(std::move(cb));
        (*c)->setSaveFolder(folder.path());
        (*c)->setSaveKeys(qor::testdata::testPlayerKeys());
    }
    Cinematics& operator*() { return **c; }
    Cinematics* operator->() { return c->cinematics.get(); }
    void ticks(int n) { c->ticks(n); }
    void press(std::uint32_t id) {
        gui::Window* w = (*c)->loadMenuWindow() ? (*c)->loadMenuWindow()->find(id) : nullptr;
        if (w == nullptr && (*c)->dialogWindow())
            w = (*c)->dialogWindow()->find(id);
        ASSERT_NE(w, nullptr) << id;
        w->notify(gui::kClick);
        ticks(1);
    }
};

TEST(Briefings, AChapterPicksItsKeyPictureAndMusicByClass) {
    struct Case {
        int number, mode, playerClass;
        std::string key;
        int music;
    };
    const std::vector<Case> cases = {
        {2, 1, 1, "Briefing:WizardChapterBegin3", 5},   {0, 1, 2, "Briefing:ConjurerChapterBegin1", 1},
        {1, 1, 0, "Briefing:WarriorChapterBegin2", 4},  {1, 1, 1, "Briefing:WizardChapterBegin2", 2},
        {1, 1, 2, "Briefing:ConjurerChapterBegin2", 3}, {3, 0, 0, "Briefing:WarriorChapterLoss4", 6},
    };
    for (const Case& k : cases) {
        Screens s({}, k.playerClass);
        s->showBriefing(k.number, k.mode, 0);
        const auto& b = s->briefing();
        EXPECT_EQ(b.text, k.key);
        EXPECT_EQ(b.background, k.key.substr(9));
        EXPECT_EQ(b.musicTrack, k.music) << k.key;
        EXPECT_TRUE(s->briefingActive());
    }
    // Numbers out of range only report themselves.
    std::vector<int> shown;
    Cinematics::Callbacks cb;
    cb.setBriefingShown = [&](std::uint8_t n) {
        shown.push_back(n);
        return 0;
    };
    Screens s(std::move(cb));
    s->showBriefing(11, 1, 0);
    EXPECT_FALSE(s->briefingActive());
    EXPECT_EQ(shown, std::vector<int>{12});
}

TEST(Briefings, ABeginningEndsAfter15SecondsFadesOutAndResumesTheGame) {
    Screens s;
    s->showBriefing(0, 1, 0);
    s->handleEvent(keyPress(), 640, 480); // during the fade-in: nothing
    EXPECT_TRUE(s->briefing().skippable);
    s.ticks(26);
    EXPECT_TRUE(s->briefing().fadedIn);
    s.ticks(30 * 14);
    EXPECT_TRUE(s->briefing().textVisible);
    s.ticks(30 * 1 + 5);
    EXPECT_FALSE(s->briefing().textVisible);
    EXPECT_TRUE(s.pauses.empty());
    s.ticks(26 + 26);
    EXPECT_FALSE(s->briefingActive());
    EXPECT_FALSE(s->inBriefingSequence());
    EXPECT_TRUE(s->mapDrawn());
    EXPECT_EQ(s.pauses, (Pauses{{0, Cinematics::kPauseBriefing}}));
}

TEST(Briefings, AKeyAfterTheFadeInEndsItUnlessSkippingIsOff) {
    for (const bool noSkip : {false, true}) {
        Screens s;
        if (noSkip) {
            const std::uint8_t m[3] = {0xF0, 28, 1};
            s->onMessage(m, 3);
        }
        s->showBriefing(0, 1, 0);
        s.ticks(26);
        s->handleEvent(keyPress(), 640, 480);
        s.ticks(1);
        EXPECT_EQ(s->briefing().textVisible, noSkip);
        EXPECT_EQ(s->briefing().dismissed, !noSkip);
    }
}

TEST(Briefings, ALostChapterPlaysOnceThenOpensTheLoadMenuAtOnce) {
    Screens s;
    s->showBriefing(4, 0, 0);
    EXPECT_TRUE(s->briefing().voicePending);
    EXPECT_FALSE(s->loadMenuOpen());
    s.ticks(26 + 30 * 16);
    EXPECT_TRUE(s->loadMenuOpen());
    EXPECT_TRUE(s->briefingActive()); // no fade-out: the menu decides
    // Quitting from the menu leaves the game.
    s.press(503);
    EXPECT_FALSE(s->loadMenuOpen());
    EXPECT_EQ(s.events, std::vector<std::string>{"leave"});

    s->showBriefing(4, 0, 0);
    EXPECT_FALSE(s->briefing().voicePending);
    EXPECT_TRUE(s->loadMenuOpen());
    EXPECT_FALSE(s->briefing().skippable);
    // In a lost chapter's sequence nothing may be saved, and Save looks it:
    // drawn grey, while Load, the way on, is drawn as a button to press.
    EXPECT_FALSE(s->loadMenuWindow()->find(501)->enabled());
    EXPECT_TRUE(s->loadMenuWindow()->find(501)->isGreyed());
    EXPECT_FALSE(s->loadMenuWindow()->find(503)->isGreyed());
}

TEST(Briefings, ALostChaptersChoiceIsOfferedOnRequestOnlyWhileDue) {
    Screens s;
    // No briefing, or one that is no loss: nothing is due.
    EXPECT_FALSE(s->lossChoiceDue());
    s->showBriefing(4, 1, 0);
    EXPECT_FALSE(s->lossChoiceDue());
    EXPECT_FALSE(s->offerLossChoice());
    EXPECT_FALSE(s->loadMenuOpen());
    // A first loss of its chapter, its voice still to come: offered at once,
    // before the fade-in has ended, and the voice never starts.
    s->showBriefing(5, 0, 0);
    ASSERT_TRUE(s->lossChoiceDue());
    s.ticks(2);
    EXPECT_TRUE(s->offerLossChoice());
    EXPECT_TRUE(s->loadMenuOpen());
    EXPECT_FALSE(s->briefing().voicePending);
    EXPECT_FALSE(s->briefing().skippable);
    EXPECT_FALSE(s->lossChoiceDue());
    EXPECT_FALSE(s->offerLossChoice());
    // Shown again, the loss opens its menu by itself: nothing is due.
    s.press(503);
    s->showBriefing(5, 0, 0);
    EXPECT_TRUE(s->loadMenuOpen());
    EXPECT_FALSE(s->lossChoiceDue());

    // A menu that cannot open: the loss fades back into the game.
    Screens broken({}, 0, false);
    broken->showBriefing(4, 0, 0);
    EXPECT_FALSE(broken->offerLossChoice());
    EXPECT_FALSE(broken->lossChoiceDue());
    broken.ticks(60);
    EXPECT_FALSE(broken->inBriefingSequence());
}

// However the load menu comes over a lost chapter (at the text's end, at a
// key, offered after a death, or at once when the loss is shown again), the
// loss's text goes with it: its lines are not printed over the menu's list.
TEST(Briefings, TheLossTextMakesWayForTheLoadMenu) {
    const struct {
        const char* how;
        std::function<void(Screens&)> open;
    } cases[] = {
        {"at the text's end", [](Screens& s) { s.ticks(26 + 30 * 16); }},
        {"at a key",
         [](Screens& s) {
             s.ticks(26);
             s->handleEvent(keyPress(), 640, 480);
         }},
        {"offered after a death",
         [](Screens& s) {
             s.ticks(2);
             s->offerLossChoice();
         }},
        {"shown again",
         [](Screens& s) {
             s.ticks(26 + 30 * 16);
             s.press(503);
             s->showBriefing(4, 0, 0);
         }},
    };
    for (const auto& c : cases) {
        Screens s;
        s->showBriefing(4, 0, 0);
        EXPECT_TRUE(s->briefing().textVisible) << c.how;
        c.open(s);
        ASSERT_TRUE(s->loadMenuOpen()) << c.how;
        EXPECT_FALSE(s->briefing().textVisible) << c.how;
        EXPECT_TRUE(s->briefingActive()) << c.how << ": the loss's picture stays behind the menu";
    }
}

TEST(Briefings, ALostChapterWhoseMenuCannotOpenFadesBackIntoTheGame) {
    Screens s({}, 0, false);
    s->showBriefing(4, 0, 0);
    s.ticks(26 + 30 * 16);
    EXPECT_FALSE(s->loadMenuOpen());
    s.ticks(60);
    EXPECT_FALSE(s->inBriefingSequence());
    EXPECT_EQ(s.pauses, (Pauses{{0, Cinematics::kPauseBriefing}}));
    // Shown again, it ends the same way.
    s->showBriefing(4, 0, 0);
    EXPECT_FALSE(s->briefing().voicePending);
    s.ticks(26 + 30 * 16 + 60);
    EXPECT_FALSE(s->inBriefingSequence());
    EXPECT_EQ(s.pauses.size(), 2u);
}

TEST(Briefings, TheCreditsScrollOutOfTheTopThenLeaveTheGame) {
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    qor::testdata::TempFolder empty;
    WhiteCanvas canvas(64, 64);
    auto font = Font::load(canvas.renderer, empty.path());
    Screens s;
    s.c->font = font.get();
    Cinematics::Callbacks cb;
    cb.leaveGame = [&] { s.events.push_back("leave"); };
    s.c->make(std::move(cb));
    s->showBriefing(255, 1, 0);
    const auto& b = s->briefing();
    ASSERT_GT(b.textHeight, 0);
    EXPECT_EQ(b.textY, 500.0f);
    EXPECT_EQ(b.textEndY, -b.textHeight - 20);
    const int scroll = 520 + b.textHeight;
    s.ticks(scroll - 1);
    EXPECT_TRUE(b.textVisible);
    s.ticks(1);
    EXPECT_FALSE(b.textVisible);
    EXPECT_EQ(static_cast<int>(b.textY), b.textEndY);
    s.ticks(30);
    EXPECT_EQ(s.events, std::vector<std::string>{"leave"});
    s.c->font = nullptr;
    s.c->cinematics.reset();
    font.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(Briefings, TheCreditsVoiceSuggestsAClassNotYetFinished) {
    struct Case {
        int voiceClass;
        int done; // -1: no callback
        std::string voice;
    };
    const std::vector<Case> cases = {{0, -1, "gmcap14e.wav"},
                                     {0, 0, "gmcap14e.wav"},
                                     {0, 2, "gmcap13e.wav"},
                                     {0, 6, ""},
                                     {1, 1, "gmcap18e.wav"},
                                     {1, 0, "gmcap17e.wav"},
                                     {2, 2, "gmcap15e.wav"},
                                     {2, 3, ""},
                                     {5, 0, ""}};
    for (const Case& k : cases) {
        std::uint8_t done = static_cast<std::uint8_t>(k.done);
        Cinematics::Callbacks cb;
        if (k.done >= 0) {
            cb.completedClasses = [&done] { return done; };
        }
        CinematicsFixture c(std::move(cb));
        // The end of the game records its class: stop the record's change.
        c->link().endGame(k.voiceClass);
        EXPECT_EQ(c->creditsVoice(), k.voice) << k.voiceClass << " " << k.done;
    }
}

TEST(Briefings, StatisticsAreSortedByScoreAndLeadIntoTheStageScreen) {
    std::vector<int> shown;
    Cinematics::Callbacks cb;
    cb.playerName = [](std::uint16_t id) -> std::optional<std::string> { return "P" + std::to_string(id); };
    cb.setBriefingShown = [&](std::uint8_t n) {
        shown.push_back(n);
        return 0;
    };
    Screens s(std::move(cb));
    std::vector<std::uint8_t> m(90, 0);
    m[0] = 0xF0;
    m[1] = 12;
    m[2] = 7;
    m[4] = 3;
    const std::uint32_t scores[3] = {10, 30, 20};
    for (int i = 0; i < 3; ++i) {
        const std::size_t at = 6 + 14 * static_cast<std::size_t>(i);
        m[at] = static_cast<std::uint8_t>(i + 1);
        m[at + 10] = static_cast<std::uint8_t>(scores[i]);
    }
    s->onMessage(m.data(), m.size());
    s.ticks(1);
    const auto& players = s->stage().players;
    EXPECT_EQ(players[0].score, 30u);
    EXPECT_EQ(players[1].score, 20u);
    EXPECT_EQ(players[2].score, 10u);
    EXPECT_EQ(players[0].name, "P2");
    EXPECT_FALSE(players[3].present);
    EXPECT_EQ(s->stage().secretsTotal, 7);
    EXPECT_EQ(s->briefing().screenKind, 1);
    EXPECT_EQ(shown, std::vector<int>{255});
    // The screen waits for a key, then fades into the stage screen.
    s.ticks(30 * 20);
    EXPECT_EQ(s->briefing().screenKind, 1);
    s->handleEvent(keyPress(), 640, 480);
    s.ticks(30);
    EXPECT_EQ(s->briefing().screenKind, 2);
    // Drawing it with no font or pictures is harmless.
    WhiteCanvas canvas(320, 240);
    s->draw(canvas.renderer, 320, 240);
    EXPECT_EQ(canvas.red(5, 5), 0);
}

TEST(Briefings, AStageMessageReadsItsNamesWithinTheirFields) {
    Screens s;
    std::vector<std::uint8_t> m(69, 'x'); // no zero byte anywhere
    m[0] = 0xF0;
    m[1] = 13;
    m[2] = 4;
    m[3] = 0;
    m[4] = 3;
    s->onMessage(m.data(), m.size());
    s.ticks(1);
    EXPECT_EQ(s->stage().number, 4);
    EXPECT_TRUE(s->stage().chime);
    EXPECT_EQ(s->stage().background, "WarriorChapterBegin8"); // no such picture
    EXPECT_EQ(s->stage().text, std::string(32, 'x'));
    EXPECT_EQ(s->briefing().screenKind, 2);
}

TEST(Dialogs, MasksShowTheirButtonsAndAReplacedQuestionAnswersNo) {
    Screens s;
    int noes = 0, yeses = 0;
    s->dialog(
        Cinematics::kDialogOfGame, "T", "M", 56, [&] { ++yeses; }, [&] { ++noes; });
    gui::Window* d = s->dialogWindow();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->find(gui::kDialogTitleId)->text, "T");
    struct Case {
        unsigned mask;
        bool ok, yes, no;
    };
    for (const Case& k : {Case{24, false, true, true}, Case{33, true, false, false}, Case{56, false, true, true}}) {
        s->dialog(Cinematics::kDialogOfGame, "T2", "M2", k.mask, {}, {});
        EXPECT_EQ(s->dialogWindow(), d); // reused
        EXPECT_EQ(!d->find(gui::kDialogOkId)->has(gui::status::kHidden), k.ok) << k.mask;
        EXPECT_EQ(!d->find(gui::kDialogYesId)->has(gui::status::kHidden), k.yes) << k.mask;
        EXPECT_EQ(!d->find(gui::kDialogNoId)->has(gui::status::kHidden), k.no) << k.mask;
    }
    EXPECT_EQ(noes, 1);
    EXPECT_EQ(yeses, 0);
    // A mask-24 answer that opens nothing leaves the dialog up; 56 closes.
    s->dialog(Cinematics::kDialogOfGame, "Q", "Q", 24, [&] { ++yeses; }, {});
    s.press(gui::kDialogYesId);
    EXPECT_EQ(yeses, 1);
    EXPECT_TRUE(s->dialogOpen());
    s->dialog(Cinematics::kDialogOfGame, "Q", "Q", 56, [&] { ++yeses; }, {});
    s.press(gui::kDialogYesId);
    EXPECT_FALSE(s->dialogOpen());
    // An answer that puts up another dialog leaves that one up.
    s->dialog(Cinematics::kDialogOfGame, "Q", "Q", 56,
              [&] { s->dialog(Cinematics::kDialogOfGame, "E", "E", 33, {}, {}); }, {});
    s.press(gui::kDialogYesId);
    EXPECT_TRUE(s->dialogOpen());
}

TEST(KeyFilter, BlocksByHiddenInterfaceAndFades) {
    CinematicsFixture c;
    EXPECT_FALSE(c->blocks("InvokeSlot3"));
    EXPECT_FALSE(c->blocks("ToggleQuitMenu"));
    c->startFadeToBlack(10, false, {});
    EXPECT_TRUE(c->blocks("ToggleQuitMenu"));
    EXPECT_FALSE(c->blocks("InvokeSlot3"));
    c->setHud(true);
    EXPECT_TRUE(c->blocks("InvokeSlot3"));
    EXPECT_TRUE(c->blocks("AutoLoad"));
    EXPECT_FALSE(c->blocks("ToggleConsole"));
    EXPECT_FALSE(c->blocks("InvokeSlo"));
}

TEST(EndGame, ClassesOutsideTheByteRecordNothingAndPlayNoMovie) {
    for (const int cls : {1, 8, 40, -1}) {
        std::uint8_t classes = 0b001;
        std::vector<std::string> movies;
        Cinematics::Callbacks cb;
        cb.completedClasses = [&] { return classes; };
        cb.setCompletedClasses = [&](int v) { classes = static_cast<std::uint8_t>(v); };
        cb.playMovie = [&](const std::string& name, std::function<void()>) { movies.push_back(name); };
        CinematicsFixture c(std::move(cb));
        c->endGame(cls);
        c.ticks(1);
        EXPECT_EQ(classes, cls == 1 ? 0b011 : 0b001) << cls;
        EXPECT_EQ(movies.size(), cls == 1 ? 1u : 0u) << cls;
        EXPECT_EQ(c->briefingActive(), cls != 1) << cls; // straight to the credits
    }
}

TEST(LoadMenu, ListsTheSavesAndAlwaysOffersAWayOut) {
    std::vector<std::string> saved, loaded;
    bool loadWorks = true;
    Cinematics::Callbacks cb;
    cb.saveGame = [&](const std::string& n) { saved.push_back(n); };
    cb.loadGame = [&](const std::string& n) {
        loaded.push_back(n);
        return loadWorks;
    };
    Screens s(std::move(cb));
    s->openLoadMenu();
    ASSERT_TRUE(s->loadMenuOpen());
    EXPECT_EQ(s.pauses, (Pauses{{1, Cinematics::kPauseLoadMenu}}));
    EXPECT_FALSE(s->loadMenuWindow()->find(502)->enabled());
    EXPECT_TRUE(s->loadMenuWindow()->find(503)->enabled());
    gui::Window* places = s->loadMenuWindow()->find(512);
    ASSERT_EQ(places->rows.size(), 14u);
    EXPECT_EQ(places->rows[0].text, " ");
    EXPECT_EQ(places->rows[1].text, "GUISave.c:EmptySlot");
    s.press(503);
    EXPECT_FALSE(s->loadMenuOpen());
    EXPECT_EQ(s.pauses.back(), (std::pair<int, std::uint32_t>{0, Cinematics::kPauseLoadMenu}));

    // Saving into the empty entry 3 asks nothing.
    s->openLoadMenu();
    for (std::uint32_t id : {510u, 511u, 512u})
        s->loadMenuWindow()->find(id)->selectedRow = 3;
    s.press(501);
    EXPECT_EQ(saved, std::vector<std::string>{"SAVE0003"});
    EXPECT_FALSE(s->loadMenuOpen());

    // A used entry asks before it is overwritten, and loads after a question.
    qor::testdata::writeSaveFolder(s.folder.path(), "SAVE0003",
                                   qor::testdata::sampleFileInfo(u"Hero", 0, 1, {2024, 5, 1, 3, 10, 0, 0, 0}));
    s->openLoadMenu();
    EXPECT_TRUE(s->loadMenuWindow()->find(502)->enabled());
    EXPECT_EQ(s->selectedSave(), 3);
    // Without a string table the description is its keys.
    EXPECT_EQ(s->loadMenuWindow()->find(512)->rows[3].text.rfind("GUISave.c:the - ", 0), 0u);
    EXPECT_FALSE(s->loadMenuWindow()->find(511)->rows[3].text.empty());
    s.press(501);
    EXPECT_TRUE(s->dialogOpen());
    EXPECT_EQ(saved.size(), 1u);
    s.press(gui::kDialogYesId);
    EXPECT_EQ(saved.back(), "SAVE0003");
    EXPECT_FALSE(s->loadMenuOpen());

    // A failed load shows the error, which waits to be confirmed.
    loadWorks = false;
    s->openLoadMenu();
    s.press(502);
    EXPECT_EQ(loaded, std::vector<std::string>{"SAVE0003"});
    EXPECT_TRUE(s->dialogOpen());
    EXPECT_FALSE(s->dialogWindow()->find(gui::kDialogOkId)->has(gui::status::kHidden));
    s.press(gui::kDialogOkId);
    EXPECT_FALSE(s->dialogOpen());
    loadWorks = true;
    s.press(502);
    EXPECT_EQ(loaded.size(), 2u);
    EXPECT_FALSE(s->loadMenuOpen());
}

TEST(LoadMenu, DescriptionsFillTwoPlaceholdersAndKeepTheRest) {
    struct Case {
        std::u16string pattern;
        std::string want;
    };
    for (const Case& k : std::vector<Case>{{u"%s the %S of %s", "Hero the Warrior of %s"}, {u"A save", "A save"}}) {
        qor::testdata::CsfWriter csf(3, 3, 3);
        csf.label("GUISave.c:the", 1).text(k.pattern);
        csf.label("qor.str:Warrior", 1).text(u"Warrior");
        csf.label("GUISave.c:EmptySlot", 1).text(u"Empty");
        const qor::strings::StringTable table(csf.out.b.data(), csf.out.b.size());
        Screens s;
        s.c->strings = &table;
        s.c->make({});
        s->setSaveFolder(s.folder.path());
        s->setSaveKeys(qor::testdata::testPlayerKeys());
        qor::testdata::writeSaveFolder(s.folder.path(), "SAVE0001",
                                       qor::testdata::sampleFileInfo(u"Hero", 0, 1, {2024, 5, 1, 3, 10, 0, 0, 0}));
        s->openLoadMenu();
        const auto& rows = s->loadMenuWindow()->find(512)->rows;
        EXPECT_EQ(rows[1].text.substr(0, k.want.size() + 3), k.want + " - ");
        EXPECT_EQ(rows[2].text, "Empty");
        s.c->cinematics.reset();
    }
}

TEST(LoadMenu, AFailedAutomaticLoadByKeySaysSo) {
    Cinematics::Callbacks cb;
    cb.loadGame = [](const std::string&) { return false; };
    Screens s(std::move(cb));
    s->autoLoadKey();
    ASSERT_TRUE(s->dialogOpen());
    s.press(gui::kDialogYesId);
    ASSERT_TRUE(s->dialogOpen());
    EXPECT_FALSE(s->dialogWindow()->find(gui::kDialogOkId)->has(gui::status::kHidden));
    EXPECT_EQ(s.pauses.back(), (std::pair<int, std::uint32_t>{0, Cinematics::kPauseLoadMenu}));
}

// Return answers the quick load's question with Yes, as the other questions
// take it; a held key's repeats answer nothing more.
TEST(LoadMenu, ReturnAnswersTheQuickLoadsQuestionWithYes) {
    for (const SDL_Keycode key : {SDLK_RETURN, SDLK_KP_ENTER}) {
        std::vector<std::string> loads;
        Cinematics::Callbacks cb;
        cb.loadGame = [&loads](const std::string& name) {
            loads.push_back(name);
            return true;
        };
        Screens s(std::move(cb));
        s->autoLoadKey();
        ASSERT_TRUE(s->dialogOpen());
        SDL_Event e{};
        e.type = SDL_EVENT_KEY_DOWN;
        e.key.key = key;
        e.key.repeat = true;
        EXPECT_TRUE(s->handleEvent(e, 640, 480));
        s.ticks(1);
        EXPECT_TRUE(loads.empty());
        e.key.repeat = false;
        EXPECT_TRUE(s->handleEvent(e, 640, 480));
        s.ticks(1);
        EXPECT_EQ(loads, std::vector<std::string>{"AUTOSAVE"});
        EXPECT_FALSE(s->dialogOpen());
        EXPECT_EQ(s.pauses.back(), (std::pair<int, std::uint32_t>{0, Cinematics::kPauseLoadMenu}));
    }
}

TEST(LoadMenu, AMissingWindowFileLeavesNothingOpenNorPaused) {
    Screens s({}, 0, false);
    EXPECT_THROW(s->openLoadMenu(), std::exception);
    EXPECT_TRUE(s.pauses.empty());
    s->autoLoadKey();
    EXPECT_FALSE(s->dialogOpen());
    EXPECT_EQ(s.pauses, (Pauses{{1, Cinematics::kPauseLoadMenu}, {0, Cinematics::kPauseLoadMenu}}));
}

} // namespace
} // namespace qorsdl::test
