// The move cursor, facing, the cursor-kind rule, who may take an item, and
// the pick test and depth of things.
#include "qorsdl/src/ingame/cursors.h"
#include "qorsdl/src/draw/extent_queries.h"
#include "qorsdl/src/ingame/tests/ingame_fixture.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

TEST(MoveCursor, WalksWithinOneHundredPixelsAndRunsBeyond) {
    EXPECT_EQ(moveCursorFrame(false, 400, 300, 800, 600), 0); // the centre: direction 0
    EXPECT_EQ(moveCursorFrame(false, 500, 300, 800, 600), 0);
    EXPECT_EQ(moveCursorFrame(false, 501, 300, 800, 600), 32);
    EXPECT_EQ(moveCursorFrame(true, 450, 300, 800, 600), 32);
    EXPECT_EQ(moveCursorFrame(false, 400, 350, 800, 600), 8);  // down
    EXPECT_EQ(moveCursorFrame(false, 350, 300, 800, 600), 16); // left
    EXPECT_EQ(moveCursorFrame(false, 400, 250, 800, 600), 24); // up
}

TEST(Facing, TurnsFromPlusXTowardsPlusY) {
    EXPECT_EQ(facingDirection(std::nullopt, 0, 0, 10, 0), 0);
    EXPECT_EQ(facingDirection(std::nullopt, 0, 0, 0, 10), 64);
    EXPECT_EQ(facingDirection(std::nullopt, 0, 0, -10, 0), 128);
    EXPECT_EQ(facingDirection(std::nullopt, 0, 0, 0, -10), 192);
    EXPECT_EQ(facingDirection(10, 0, 0, 0, -10), 64); // the override replaces the target's y
}

TEST(CursorRule, Cases) {
    constexpr std::uint32_t monster = 0x2, immobile = 0x400000, pickup = 0x80000000;
    struct Case {
        const char* what;
        CursorTarget target;
        CursorFlags flags;
        int code;
    } cases[] = {
        {"shopkeeper talking", {monster, 0x8, 0x10, 0, 0, 100}, {}, 4},
        {"shopkeeper near", {monster, 0x8, 0, 0, 0, 15624}, {}, 5},
        {"shopkeeper far", {monster, 0x8, 0, 0, 0, 15625}, {}, 0},
        {"shopkeeper, trade open", {monster, 0x8, 0, 0, 0, 100}, {1, 0, 0, 0}, 0},
        {"monster that talks", {monster, 0, 0x10, 0, 0, 100}, {}, 4},
        {"item at 75 pixels", {pickup, 0, 0, 0, 0, 5625}, {0, 0, 1, 0}, 2},
        {"item at 74 pixels, may take", {pickup, 0, 0, 0, 0, 74 * 74}, {0, 0, 1, 0}, 1},
        {"item at 74 pixels, may not", {pickup, 0, 0, 0, 0, 74 * 74}, {}, 3},
        {"item while dragging", {pickup, 0, 0, 0, 0, 100}, {0, 1, 1, 0}, 0},
        {"usable lever", {immobile, 0x80, 0, 1, 0, 100}, {}, 6},
        {"lever out of reach", {immobile, 0x80, 0, 1, 0, 5625}, {}, 0},
        {"lever in use", {immobile, 0x80, 0x4, 1, 0, 100}, {}, 0},
        {"closed mimic", {monster, 0, 0, 1, 1, 100}, {}, 6},
        {"blocked", {pickup, 0, 0, 0, 0, 100}, {0, 0, 1, 1}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cursorRule(c.target, c.flags), c.code) << c.what;
}

TEST(CursorRule, AWarriorMayNotTakeAManaPotionOutsideSoloGames) {
    const std::uint32_t mask = itemClassMask(0x10, 0x20, 0);
    EXPECT_FALSE(canTakeItem(static_cast<std::uint8_t>(mask), 0, false, false, false));
    EXPECT_TRUE(canTakeItem(static_cast<std::uint8_t>(mask), 1, false, false, false));
    EXPECT_TRUE(canTakeItem(static_cast<std::uint8_t>(mask), 0, false, true, false));
    const CursorFlags flags{0, 0, 0, 0};
    EXPECT_EQ(cursorRule({0x80000010, 0x20, 0, 0, 0, 100}, flags), 3); // CursorCaution
    EXPECT_EQ(itemClassMask(0x1000000, 0, 5), 5u);
    EXPECT_EQ(itemClassMask(0x10, 0, 0), 0xFFFFFFFFu);
    EXPECT_TRUE(canTakeItem(0, 1, true, false, false));
    EXPECT_FALSE(canTakeItem(0xFF, 2, true, false, false));
    EXPECT_FALSE(canTakeItem(0xFF, 8, false, false, false));
}

TEST(Picking, CircleAndDepth) {
    TypeArt art;
    art.extentRadius = 10;
    art.zBottom = 0;
    art.zTop = 20;
    EXPECT_TRUE(extentHit(art, 100, 100, 0, 100, 95));  // inside the drawn column
    EXPECT_TRUE(extentHit(art, 100, 100, 0, 105, 104)); // the round bottom
    EXPECT_FALSE(extentHit(art, 100, 100, 0, 111, 100));
    EXPECT_FALSE(extentHit(art, 100, 100, 0, 100, 115));
    EXPECT_FALSE(extentHit(art, 100, 100, 0, 400, 100)); // fails the cell pre-test
    // Depth adds the rounded height to y: a thing lifted draws nearer.
    EXPECT_EQ(extentDepth(art, 100.4f, 0), 100.0f);
    EXPECT_GT(extentDepth(art, 100, 5), extentDepth(art, 100, 0));
}

TEST(Cursors, LabelsComeFromTheTableOrTheWord) {
    test::Game game;
    Cursors plain(game.things, *game.sprites, nullptr, nullptr);
    EXPECT_EQ(plain.label("GRAB"), "GRAB");
    const auto table = test::stringTable({{"guicursor.c:GRAB", u"Greif"}, {"TALK", u"Rede"}});
    Cursors named(game.things, *game.sprites, game.font.get(), &table);
    EXPECT_EQ(named.label("GRAB"), "Greif");
    EXPECT_EQ(named.label("TALK"), "Rede");
    EXPECT_EQ(named.label("USE"), "USE");
    EXPECT_EQ(named.find(17), nullptr);
    EXPECT_EQ(named.find(-1), nullptr);
    // A kind beyond the table draws the select cursor (missing here) and no label.
    named.draw(game.target.renderer, 40, 0, {}, 100, 100, 1);
    EXPECT_EQ(game.target.pixel(90, 95)[3], 0);
}

TEST(Cursors, AMoveFrameBeyondTheAnimationDrawsItsLast) {
    test::Game game;
    Cursors cursors(game.things, *game.sprites, nullptr, nullptr);
    const int move = static_cast<int>(CursorKind::CursorMove);
    // The cursor's point is the image's (64, 64).
    cursors.draw(game.target.renderer, move, 0, {}, 100, 100, 1);
    EXPECT_EQ(game.target.pixel(40, 40), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    game.target.clear();
    cursors.draw(game.target.renderer, move, 63, {}, 100, 100, 1);
    EXPECT_EQ(game.target.pixel(36, 36)[1], 255);
    EXPECT_EQ(game.target.pixel(36, 36)[0], 0);
    EXPECT_EQ(game.target.pixel(50, 50)[3], 0);
}

} // namespace
} // namespace qorsdl
