// The player trade, the conversation, the quantity dialog and the message
// box, and what the screens do without their window files.
#include "qorsdl/src/ingame/tests/trade_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qorsdl {
namespace {

using namespace test;

qor::client::TradeOffer offer(std::uint16_t id, std::uint16_t type, std::uint32_t value) {
    return {id, type, value, 0, 0xFFFFFFFF};
}

TEST(PlayerTrade, FillsCellsInReadingOrderAndWithdraws) {
    TradeRig rig;
    auto& trade = rig.game.world.trade;
    trade.mode = 2;
    trade.partnerName = "Bob";
    trade.goldValues = {10, 0, 30};
    trade.offersA = {offer(1, kSword, 5),     offer(3, kSword, 5),     offer(5, kSword, 5),
                     offer(2, kRedPotion, 1), offer(4, kRedPotion, 2), offer(6, kHelm, 9)};
    rig.game.player(1);
    rig.frame();
    auto& s = *rig.screens;
    ASSERT_TRUE(s.tradeOpen);
    EXPECT_EQ(rig.inventory.mode, 1);
    EXPECT_EQ(s.mySlots[0].ids, std::vector<std::uint16_t>{1});
    EXPECT_EQ(s.mySlots[2].ids, std::vector<std::uint16_t>{3});
    EXPECT_EQ(s.mySlots[1].ids, std::vector<std::uint16_t>{5});
    EXPECT_EQ(s.mySlots[3].ids, (std::vector<std::uint16_t>{2, 4}));
    EXPECT_EQ(s.mySlots[3].number, 3); // the helm finds no cell
    EXPECT_EQ(rig.textOf(s.tradeRoot, 3702), "Ada");
    EXPECT_EQ(rig.textOf(s.tradeRoot, 3703), "Bob");
    EXPECT_EQ(rig.textOf(s.tradeRoot, 3712), "");
    trade.goldValues[1] = 150;
    rig.frame();
    EXPECT_EQ(rig.textOf(s.tradeRoot, 3712), "(150)");

    // The own grid at layout root (838 - 800, 673 - 600) + (20, 40).
    const float gx = 38 + 20, gy = 73 + 40;
    const SDL_FPoint cell0 = TradeRig::out(gx + 25, gy + 25);
    // A short drag inside the grid withdraws nothing.
    EXPECT_TRUE(rig.mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, cell0));
    EXPECT_TRUE(rig.mouse(SDL_EVENT_MOUSE_BUTTON_UP, {cell0.x + 30, cell0.y}));
    EXPECT_TRUE(rig.calls.empty());
    // A slow click withdraws, and so does a quick one.
    EXPECT_TRUE(rig.mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, cell0));
    s.pressTime -= 400;
    EXPECT_TRUE(rig.mouse(SDL_EVENT_MOUSE_BUTTON_UP, cell0));
    EXPECT_EQ(rig.calls, std::vector<std::string>{"withdraw 1"});
    EXPECT_TRUE(rig.mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, cell0));
    EXPECT_TRUE(rig.mouse(SDL_EVENT_MOUSE_BUTTON_UP, {cell0.x + 3, cell0.y}));
    EXPECT_EQ(rig.calls.size(), 2u);
    // A release outside the grid withdraws.
    EXPECT_TRUE(rig.mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, cell0));
    EXPECT_TRUE(rig.mouse(SDL_EVENT_MOUSE_BUTTON_UP, TradeRig::out(gx + 200, gy + 25)));
    EXPECT_EQ(rig.calls.back(), "withdraw 1");

    // An emptied cell is the first free one again.
    trade.offersA.erase(trade.offersA.begin()); // id 1
    trade.offersA.pop_back();                   // the helm, which would take the cell
    rig.frame();
    EXPECT_TRUE(s.mySlots[0].empty());
    trade.offersA.push_back(offer(7, kBow, 1));
    rig.frame();
    EXPECT_EQ(s.mySlots[0].ids, std::vector<std::uint16_t>{7});

    rig.click(3708);
    rig.click(3710);
    rig.frame();
    EXPECT_EQ(rig.calls.back(), "cancelTrade");
    EXPECT_EQ(rig.calls[rig.calls.size() - 2], "accept");
    trade.mode = 0;
    rig.frame();
    EXPECT_FALSE(s.tradeOpen);
    EXPECT_EQ(rig.inventory.mode, 3);
}

TEST(Conversation, ScrollsAnswersAndGoesOn) {
    TradeRig rig({{"Dialog.wnd:Next", u"Next"}, {"Dialog.wnd:Done", u"Done"}});
    auto& dialog = rig.game.world.dialog;
    dialog.open = true;
    dialog.textKey = "Some:Key";
    dialog.textB = "Jandor";
    dialog.textC = "JandorPic";
    dialog.kind = 3;
    dialog.openCount = 1;
    rig.frame();
    auto& s = *rig.screens;
    ASSERT_TRUE(s.dialogOpen);
    EXPECT_EQ(s.dialogText, "Some:Key"); // a missing key shows as itself
    EXPECT_EQ(rig.textOf(s.dialogRoot, 3910), "Jandor");
    EXPECT_EQ(rig.textOf(s.dialogRoot, 3906), "Next");
    EXPECT_EQ(s.dialogRoot->find(3905)->backgroundImage, "JandorPic");

    // 25 lines in a list 110 high: 10 shown, the top line 0 to 15.
    auto* list = s.dialogRoot->find(3901);
    list->rows.assign(25, gui::ListRow{"line", 0xFFFFFF, false, 0});
    s.setDialogScroll(0);
    EXPECT_EQ(s.dialogRoot->find(3904)->value, 100);
    s.setDialogScroll(99);
    EXPECT_EQ(list->topRow, 15);
    EXPECT_EQ(s.dialogRoot->find(3904)->value, 0);
    s.setDialogScroll(-4);
    EXPECT_EQ(list->topRow, 0);
    list->height = 20;
    s.setDialogScroll(99);
    EXPECT_EQ(list->topRow, 24); // one visible line
    list->height = 110;

    rig.click(3908);
    rig.click(3909);
    rig.frame();
    EXPECT_EQ(rig.calls, (std::vector<std::string>{"answer 1", "answer 2"}));

    // A new page without answers: both hidden, the go-on button says Done.
    dialog.kind = 0;
    dialog.openCount = 2;
    rig.frame();
    EXPECT_TRUE(s.dialogRoot->find(3908)->has(gui::status::kHidden));
    EXPECT_EQ(rig.textOf(s.dialogRoot, 3906), "Done");
    rig.click(3906);
    rig.frame();
    EXPECT_EQ(rig.calls.back(), "answer 0");
    EXPECT_TRUE(s.cancel()); // the quit key answers 0 too
    EXPECT_EQ(rig.calls.back(), "answer 0");
    dialog.open = false;
    rig.frame();
    EXPECT_FALSE(s.dialogOpen);
}

TEST(Conversation, BreaksTheTextIntoLines) {
    TradeRig rig;
    auto& dialog = rig.game.world.dialog;
    dialog.open = true;
    std::string words;
    for (int i = 0; i < 200; ++i)
        words += "word ";
    dialog.textKey = words;
    dialog.openCount = 1;
    rig.frame();
    auto* list = rig.screens->dialogRoot->find(3901);
    EXPECT_GT(list->rows.size(), 10u);
    const std::size_t lines = list->rows.size();
    rig.screens->setDialogScroll(3);
    rig.screens->update(rig.game.world, 2000, 1, false, 1600, 1200); // the HUD scale becomes 2
    EXPECT_EQ(rig.screens->dialogScale, 2.0f);
    EXPECT_EQ(list->rows.size(), lines); // the same width in layout units
    EXPECT_EQ(list->topRow, 3);
}

TEST(Conversation, GoOnFlashesOnlyWithoutSpeech) {
    TradeRig rig;
    auto& dialog = rig.game.world.dialog;
    dialog.open = true;
    dialog.textKey = "x";
    dialog.openCount = 1;
    rig.frame();
    auto* goOn = rig.screens->dialogRoot->find(3906);
    int x = 0, y = 0;
    goOn->screenPosition(x, y);
    const auto edge = [&](std::uint32_t frame, bool speech) {
        rig.screens->update(rig.game.world, 5000, frame, speech, 800, 600);
        rig.game.target.clear();
        rig.screens->draw(rig.game.target.renderer, rig.game.world, 800, 600);
        return rig.game.target.pixel(160 + x, 120 + y + goOn->height / 2);
    };
    EXPECT_EQ(edge(8, false)[0], 240);
    EXPECT_NE(edge(8, true)[0], 240);
    EXPECT_NE(edge(0, false)[0], 240);
    EXPECT_NE(edge(128 + 40, false)[0], 240);
}

TEST(QuantityDialog, CountsAndPlaces) {
    TradeRig rig;
    auto& s = *rig.screens;
    std::vector<int> accepted;
    TradeScreens::QuantityRequest request;
    request.maxCount = 1;
    request.onAccept = [&](int n) { accepted.push_back(n); };
    s.openQuantity("one", std::move(request), {630, 470});
    EXPECT_EQ(s.quantityRoot->x, 640 - s.quantityRoot->width);
    EXPECT_EQ(s.quantityRoot->y, 480 - s.quantityRoot->height);
    EXPECT_EQ(s.modal, s.quantityRoot);
    rig.click(3602);
    EXPECT_EQ(s.quantity->count, 1);
    rig.frame();
    EXPECT_EQ(rig.textOf(s.quantityRoot, 3607), "");
    rig.click(3604);
    rig.frame();
    EXPECT_EQ(accepted, std::vector<int>{1});
    EXPECT_EQ(s.modal, nullptr);

    TradeScreens::QuantityRequest priced;
    priced.maxCount = 5;
    priced.unitPrice = 40;
    priced.priceKnown = true;
    bool cancelled = false;
    priced.onCancel = [&] { cancelled = true; };
    s.openQuantity("priced", std::move(priced), {300, 200});
    rig.click(3602);
    rig.click(3602);
    rig.frame();
    EXPECT_EQ(rig.textOf(s.quantityRoot, 3601), "3");
    EXPECT_EQ(rig.textOf(s.quantityRoot, 3607), "120");
    // The button's cancel runs at the next update, the quit key's at once.
    rig.click(3605);
    EXPECT_FALSE(cancelled);
    rig.frame();
    EXPECT_TRUE(cancelled);

    // askQuantity raises a largest count below 1.
    s.askQuantity("ask", kRedPotion, nullptr, -3, 800, {400, 300}, 600, [](int) {});
    EXPECT_EQ(s.quantity->maxCount, 1);
    EXPECT_TRUE(s.hitTest(800, 600, 0, 0));
    EXPECT_EQ(s.tooltip(400, 300, 800, 600, rig.game.world), "");
}

TEST(QuantityDialog, MessageBoxTakesAndGivesBackTheModalRole) {
    TradeRig rig;
    auto& s = *rig.screens;
    s.openQuantity("q", {}, {300, 200});
    s.message("Title", "Body");
    ASSERT_NE(s.messageRoot, nullptr);
    EXPECT_EQ(s.modal, s.messageRoot);
    EXPECT_EQ(rig.textOf(s.messageRoot, 4005), "Title");
    rig.click(4001);
    rig.frame();
    EXPECT_EQ(s.messageRoot, nullptr);
    EXPECT_EQ(s.modal, s.quantityRoot);

    // The other way round: closing the dialog leaves the box modal.
    s.message("Title", "Body");
    EXPECT_TRUE(s.cancel()); // the dialog first
    EXPECT_FALSE(s.quantity);
    EXPECT_EQ(s.modal, s.messageRoot);
    EXPECT_TRUE(s.cancel());
    EXPECT_EQ(s.modal, nullptr);
    EXPECT_FALSE(s.cancel());
}

TEST(TradeScreensWithoutFiles, StayOutOfTheWayAndSayWhy) {
    LogCapture log;
    TradeRig rig({}, false);
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const std::string& l) { return l.find("MultMove.wnd") != std::string::npos; }),
              1);
    auto& s = *rig.screens;
    bool cancelled = false;
    TradeScreens::QuantityRequest request;
    request.onCancel = [&] { cancelled = true; };
    s.openQuantity("q", std::move(request), {0, 0});
    EXPECT_FALSE(s.quantity); // not opened, so no click is swallowed
    rig.frame();
    EXPECT_TRUE(cancelled);
    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    motion.button.button = SDL_BUTTON_LEFT;
    EXPECT_FALSE(s.handleEvent(motion, rig.game.world, 800, 600));
    rig.game.world.trade.mode = 1;
    rig.game.world.dialog.open = true;
    rig.frame();
    EXPECT_TRUE(s.shopOpen);
    EXPECT_FALSE(s.hitTest(800, 600, 400, 300));
    rig.game.target.clear();
    s.draw(rig.game.target.renderer, rig.game.world, 800, 600);
}

TEST(TradeScreensLayout, LargeOutputKeepsTheBottomRightCorner) {
    TradeRig rig;
    rig.screens->update(rig.game.world, 1, 1, false, 1280, 960);
    const SDL_Rect area = rig.screens->visibleArea();
    EXPECT_EQ(area.x, -160);
    EXPECT_EQ(area.y, -120);
    EXPECT_EQ(area.w, 800);
    EXPECT_EQ(area.h, 600);
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    e.button.button = SDL_BUTTON_LEFT;
    EXPECT_FALSE(rig.screens->handleEvent(e, rig.game.world, 1280, 960));
    EXPECT_FALSE(rig.screens->cursorKind());
}

} // namespace
} // namespace qorsdl
