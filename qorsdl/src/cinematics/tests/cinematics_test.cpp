// The cinematics object: the 30 Hz count of its updates, the stock messages
// it takes (sizes checked), the host's fades through the link, the bars and
// the interface, the questions the link answers, the key filter and the end
// of a game.

#include "qorsdl/src/cinematics/tests/cinematics_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorsdl {
namespace {

using test::CinematicsFixture;

TEST(Cinematics, UpdatesRunAtMostFourTicksAndNoneForAClockGoingBack) {
    CinematicsFixture c;
    EXPECT_EQ(c->tickCount(), 0u); // the first update runs none
    c.ticks(3);
    EXPECT_EQ(c->tickCount(), 3u);
    // Ten seconds late: four ticks.
    c.tickNumber += 300;
    c->update(CinematicsFixture::msOf(c.tickNumber), true, 768, 0);
    EXPECT_EQ(c->tickCount(), 7u);
    // Back in time: none, and the count starts again from there.
    c.tickNumber -= 50;
    c->update(CinematicsFixture::msOf(c.tickNumber), true, 768, 0);
    EXPECT_EQ(c->tickCount(), 7u);
    c.ticks(2);
    EXPECT_EQ(c->tickCount(), 9u);
    // Two updates in one tick run it once.
    c->update(CinematicsFixture::msOf(c.tickNumber) + 5, true, 768, 0);
    EXPECT_EQ(c->tickCount(), 9u);
}

TEST(Cinematics, AnEmptyRecordAndNoResourcesAreEnough) {
    // As the front menus make one for the credits.
    Cinematics c(gui::Resources{}, {}, nullptr, {});
    c.update(1000, true, 600, 1);
    c.link().fadeToBlack(2, false, {});
    c.link().wideScreen(true);
    c.link().endGame(2);
    c.update(1100, false, 600, 1);
    EXPECT_FALSE(c.mapDrawn());
    // The credits are up.
    EXPECT_TRUE(c.briefingActive());
}

TEST(Cinematics, AnOutputHeightOfZeroCountsAs768) {
    CinematicsFixture c;
    c->update(CinematicsFixture::msOf(c.tickNumber), true, 0, 7);
    EXPECT_EQ(c->referenceHeight(), 768);
    c->update(CinematicsFixture::msOf(c.tickNumber), true, 480, 0);
    EXPECT_EQ(c->referenceHeight(), 480);
}

TEST(Cinematics, MessagesAreTakenOnlyAtTheirSizes) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::size_t queued;
    };
    std::vector<std::uint8_t> stats(95, 0), stage(68, 0), stageWhole(69, 0);
    stats[0] = stage[0] = stageWhole[0] = 0xF0;
    stats[1] = 12;
    stage[1] = stageWhole[1] = 13;
    const std::vector<Case> cases = {
        {{}, 0},
        {{0xD6, 1}, 0},
        {{0xD6, 1, 1}, 1},
        {{0xE4, 1}, 0},
        {{0xE4, 1, 0, 9}, 1},
        {{0xF0}, 0},
        {{0xF0, 28}, 0},
        {{0xF0, 28, 1}, 1},
        {std::vector<std::uint8_t>(stats.begin(), stats.begin() + 89), 0},
        {stats, 1},
        {stage, 0},
        {stageWhole, 1},
        {{0xF0, 99, 0, 0, 0}, 0},
        {{0x10, 1, 2}, 0},
    };
    for (const Case& k : cases) {
        CinematicsFixture c;
        c->onMessage(k.bytes.data(), k.bytes.size());
        EXPECT_EQ(c->queuedMessages(), k.queued) << (k.bytes.empty() ? -1 : k.bytes[0]) << " of " << k.bytes.size();
        EXPECT_TRUE(c->mapDrawn());
    }
}

TEST(Cinematics, UseMapOfOneByteBlacksTheScreenAtOnce) {
    CinematicsFixture c;
    const std::uint8_t useMap[1] = {0x2B};
    c->onMessage(useMap, 1);
    EXPECT_FALSE(c->mapDrawn());
    ASSERT_TRUE(c->findEffect(Cinematics::kBlack));
    c.ticks(1);
    ASSERT_EQ(c->screenEffectList().size(), 1u);
    EXPECT_EQ(c->screenEffectList()[0].kind, Cinematics::kBlack);
    // A fade in from the host ends it and shows the map again.
    const std::uint8_t fadeIn[3] = {0xE4, 1, 1};
    c->onMessage(fadeIn, 3);
    c.ticks(1);
    EXPECT_TRUE(c->mapDrawn());
    EXPECT_FALSE(c->findEffect(Cinematics::kBlack));
    EXPECT_EQ(c->screenEffectList().at(0).value, 255);
    // While a fade in runs, a map change leaves it be.
    c->onMessage(useMap, 1);
    EXPECT_FALSE(c->findEffect(Cinematics::kBlack));
}

TEST(Cinematics, TheHostsFadeInPausesTheGameUntilItEnds) {
    std::vector<std::pair<int, std::uint32_t>> pauses;
    Cinematics::Callbacks cb;
    cb.setPaused = [&](int p, std::uint32_t r) { pauses.emplace_back(p, r); };
    CinematicsFixture c(std::move(cb));
    const std::uint8_t fadeIn[3] = {0xE4, 1, 0};
    c->onMessage(fadeIn, 3);
    c.ticks(1);
    EXPECT_EQ(pauses, (std::vector<std::pair<int, std::uint32_t>>{{1, 6}}));
    EXPECT_EQ(c->worldEffectList().size(), 1u); // not over the interface
    c.ticks(25);
    EXPECT_EQ(pauses, (std::vector<std::pair<int, std::uint32_t>>{{1, 6}, {0, 6}}));
}

TEST(Cinematics, TheHostsFadeOutHidesTheMapAtItsEnd) {
    CinematicsFixture c;
    const std::uint8_t fadeOut[3] = {0xE4, 0, 1};
    c->onMessage(fadeOut, 3);
    c.ticks(25);
    EXPECT_TRUE(c->mapDrawn());
    c.ticks(1);
    EXPECT_FALSE(c->mapDrawn());
    // With the map hidden already, nothing fades.
    c->onMessage(fadeOut, 3);
    c.ticks(1);
    EXPECT_FALSE(c->findEffect(Cinematics::kFadeToBlack));
}

TEST(Cinematics, AChapterEndStartsItsBriefing) {
    CinematicsFixture c;
    const std::uint8_t chapter[3] = {0xD6, 2, 1};
    c->onMessage(chapter, 3);
    c.ticks(1);
    EXPECT_TRUE(c->briefingActive());
    EXPECT_EQ(c->briefing().number, 2);
    EXPECT_TRUE(c->active());
    const std::uint8_t noSkip[3] = {0xF0, 28, 1};
    c->onMessage(noSkip, 3);
    c.ticks(1);
    EXPECT_EQ(c->noSkip(), 1);
}

TEST(Cinematics, TheLinksFadeHandsTheHostsFunctionOverInTheLastTick) {
    std::vector<std::function<void()>> posted;
    Cinematics::Callbacks cb;
    cb.postToHost = [&](std::function<void()> f) { posted.push_back(std::move(f)); };
    CinematicsFixture c(std::move(cb));
    int ran = 0;
    c->link().fadeToBlack(25, true, [&] { ++ran; });
    for (int i = 0; i < 25; ++i) {
        c.ticks(1);
        EXPECT_TRUE(posted.empty()) << i;
    }
    c.ticks(1);
    EXPECT_EQ(c->screenEffectList().at(0).value, 254);
    ASSERT_EQ(posted.size(), 1u);
    // Handed over, not run here.
    EXPECT_EQ(ran, 0);
    posted[0]();
    EXPECT_EQ(ran, 1);

    // With the map hidden nothing is drawn and the function goes at once.
    c->setMapDrawn(false);
    c->link().fadeToBlack(25, false, [&] { ++ran; });
    EXPECT_EQ(posted.size(), 2u);
    EXPECT_FALSE(c->findEffect(Cinematics::kFadeToBlack));
    // An empty function fades and nothing more.
    c->setMapDrawn(true);
    c->link().fadeToBlack(25, false, {});
    c.ticks(30);
    EXPECT_EQ(posted.size(), 2u);
}

TEST(Cinematics, WithoutAHostTheFadesFunctionRunsInTheTick) {
    CinematicsFixture c;
    int ran = 0;
    c->link().fadeToBlack(3, false, [&] { ++ran; });
    c.ticks(3);
    EXPECT_EQ(ran, 0);
    c.ticks(1);
    EXPECT_EQ(ran, 1);
}

TEST(Cinematics, WideScreenHidesTheInterfaceOneUpdateLaterAndRetractsEveryBar) {
    std::vector<bool> hidden;
    Cinematics::Callbacks cb;
    cb.hideInterface = [&](bool h) { hidden.push_back(h); };
    CinematicsFixture c(std::move(cb));
    qor::server::HostClient& link = c->link();
    link.wideScreen(true);
    link.wideScreen(true);
    EXPECT_TRUE(c->hudHidden());
    EXPECT_TRUE(hidden.empty());
    EXPECT_TRUE(link.dialogShown());
    EXPECT_EQ(link.wideScreenState(), (std::pair<bool, bool>{true, true}));
    EXPECT_TRUE(link.conversationBusy());
    c.ticks(1);
    EXPECT_EQ(hidden, (std::vector<bool>{true, true}));
    int bars = 0;
    for (const auto& e : c->effects())
        bars += (e.flags & Cinematics::kInUse) && e.kind == Cinematics::kBars;
    EXPECT_EQ(bars, 2);
    link.wideScreen(false);
    EXPECT_FALSE(c->hudHidden());
    c.ticks(1);
    EXPECT_FALSE(c->findEffect(Cinematics::kBars));
    EXPECT_TRUE(c->barsShown()); // still shrinking
    EXPECT_EQ(hidden.back(), false);
    EXPECT_EQ(link.wideScreenState(), (std::pair<bool, bool>{false, false}));
}

TEST(Cinematics, TheDestructorGivesTheInterfaceBackAndDetachesFirst) {
    std::vector<std::string> calls;
    Cinematics::Callbacks cb;
    cb.hideInterface = [&](bool h) { calls.push_back(h ? "hide" : "show"); };
    cb.detachFromHost = [&] { calls.push_back("detach"); };
    CinematicsFixture c(std::move(cb));
    c->link().wideScreen(true);
    c.cinematics.reset();
    EXPECT_EQ(calls, (std::vector<std::string>{"detach", "show"}));
}

TEST(Cinematics, TheLinksQuestionsFallBackWithoutCallbacks) {
    CinematicsFixture c;
    qor::server::HostClient& link = c->link();
    EXPECT_EQ(link.itemAllowance(5, 1), 2147483647);
    EXPECT_EQ(link.playerGui(), qor::server::InventoryLayout{});
    EXPECT_FALSE(link.keepsMapEntry(1, 2));
    EXPECT_FALSE(link.keepsConversation());
    EXPECT_FALSE(link.saveMustWait());
    EXPECT_FALSE(link.holdsPause());
    EXPECT_FALSE(link.playerMustStay());
    // The save's half always answers, here a failure for a missing file.
    const qor::server::ClientSaveResult saved = link.saveFrontEnd("/nonexistent/Player.plr", {});
    EXPECT_TRUE(saved.handled);
    EXPECT_FALSE(saved.success);
    // Without audio the music and voices do nothing.
    link.musicPush();
    link.musicPop();
    link.music(3, 100);
    link.playVoice("", 100);
    link.playVoice("Intro", 100);
    // A fade makes a save wait.
    c->startFadeToBlack(10, false, {});
    EXPECT_TRUE(link.saveMustWait());
}

TEST(Cinematics, TheLinksQuestionsPassTheCallbacksOn) {
    Cinematics::Callbacks cb;
    cb.inventoryRoom = [](std::uint16_t type, int count) { return type * 10 + count; };
    cb.mapCellExplored = [](int x, int y) { return x == 3 && y == 4 ? 7 : 0; };
    cb.isDragging = [] { return true; };
    cb.inventoryWeapons = [] { return qor::server::InventoryLayout{{5, 6}, 6, 0}; };
    int finished = 0, cleared = 0;
    cb.finishInventoryAction = [&] { ++finished; };
    cb.clearInventoryWeapons = [&] { ++cleared; };
    CinematicsFixture c(std::move(cb));
    qor::server::HostClient& link = c->link();
    EXPECT_EQ(link.itemAllowance(2, 3), 23);
    EXPECT_TRUE(link.keepsMapEntry(3, 4));
    EXPECT_FALSE(link.keepsMapEntry(4, 3));
    EXPECT_EQ(link.playerGui().secondaryWeapon, 6);
    link.beforeSave();
    link.clearInventoryWeapons();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(cleared, 1);
}

TEST(Cinematics, TheKeyFilterFollowsTheInterfaceAndTheFades) {
    CinematicsFixture c;
    EXPECT_FALSE(c->blocks("InvokeSlot3"));
    EXPECT_FALSE(c->blocks("ToggleQuitMenu"));
    c->startFadeFromBlack(10, false, {});
    EXPECT_TRUE(c->blocks("ToggleQuitMenu"));
    EXPECT_FALSE(c->blocks("InvokeSlot3"));
    c->stopAllFades();
    c->setHud(true);
    for (const char* action : {"InvokeSlot3", "QuickHealth", "ToggleMap", "AutoLoad", "ToggleQuitMenu"})
        EXPECT_TRUE(c->blocks(action)) << action;
    EXPECT_FALSE(c->blocks("ToggleConsole"));
    EXPECT_FALSE(c->blocks("QuickHealthy"));
}

TEST(Cinematics, EndGameBlacksTheScreenClearsThePausesAndFallsToTheCredits) {
    std::vector<std::pair<int, std::uint32_t>> pauses;
    std::uint8_t classes = 0b001;
    std::vector<std::string> movies;
    std::function<void()> movieDone;
    Cinematics::Callbacks cb;
    cb.setPaused = [&](int p, std::uint32_t r) { pauses.emplace_back(p, r); };
    cb.completedClasses = [&] { return classes; };
    cb.setCompletedClasses = [&](int v) { classes = static_cast<std::uint8_t>(v); };
    cb.playMovie = [&](const std::string& name, std::function<void()> then) {
        movies.push_back(name);
        movieDone = std::move(then);
    };
    CinematicsFixture c(std::move(cb));
    int faded = 0;
    c->startFadeToBlack(20, false, [&] { ++faded; });
    c->startBars();
    c->link().endGame(1);
    EXPECT_EQ(classes, 0b011);
    EXPECT_EQ(faded, 1);
    EXPECT_FALSE(c->mapDrawn());
    EXPECT_FALSE(c->barsShown());
    EXPECT_EQ(pauses.front(), (std::pair<int, std::uint32_t>{-1, 0}));
    c.ticks(1);
    EXPECT_EQ(movies, std::vector<std::string>{"Wizard.vqa"});
    ASSERT_TRUE(movieDone);
    movieDone();
    EXPECT_TRUE(c->briefingActive());
    EXPECT_EQ(c->briefing().number, 255);
    // A movie that ends after the cinematics are gone does nothing.
    c->link().endGame(0);
    c.ticks(1);
    c.cinematics.reset();
    movieDone();
}

} // namespace
} // namespace qorsdl
