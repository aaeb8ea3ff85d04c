// The overlays' share of a live game: what the tooltip chooses, the hostile
// test of the pointed-at thing, the ring and the frame-rate line.
#include "qorsdl/src/app/game_overlays.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/tests/live_app_rig.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

using GameOverlaysTest = test::LiveAppRig;

TEST_F(GameOverlaysTest, TheInventorysAnswersAsTooltips) {
    startTapped();
    Inventory::Tooltip t;
    t.text = "ready";
    EXPECT_EQ(inventoryTooltip(app.game, t), "ready");
    t = {};
    t.onHudButton = true;
    t.open = true;
    EXPECT_EQ(inventoryTooltip(app.game, t), app.process.text("guiinv.c:CloseInventoryTT").value_or(""));
    t.open = false;
    EXPECT_EQ(inventoryTooltip(app.game, t), app.process.text("guiinv.c:OpenInventoryTT").value_or(""));
    t = {};
    t.weaponArea = true;
    EXPECT_EQ(inventoryTooltip(app.game, t), app.process.text("guimeter.c:ToolTipCurWeapon").value_or(""));
    // A weapon the carried items do not hold is the table's error: no
    // throw, and no quiver's line.
    t.hasWeapon = true;
    t.weaponId = 77;
    t.hasQuiver = true;
    t.quiverId = 78;
    std::string text;
    EXPECT_NO_THROW(text = inventoryTooltip(app.game, t));
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST_F(GameOverlaysTest, NoTooltipWhileDraggingAndNoRingWithTheHudHidden) {
    startTapped();
    auto& world = app.game.session->client.world;
    const std::uint16_t bear = app.process.typeIdByName("Bear");
    ASSERT_NE(bear, 0);
    auto& d = world.placeDrawable(40, bear, 1000, 1000, world.currentFrame);
    (void)d;
    app.game.pointerObject = 40;
    // A monster is hostile until the host makes it a friend.
    EXPECT_TRUE(app.game.pointedIsHostile());
    world.friends.insert(40);
    EXPECT_FALSE(app.game.pointedIsHostile());
    EXPECT_TRUE(pointerRing(app.game).shown);
    app.game.hudShown = false;
    EXPECT_FALSE(pointerRing(app.game).shown);
    app.game.hudShown = true;
    app.game.spellBarState.drag.on = true;
    EXPECT_EQ(liveTooltip(app.game), "");
}

TEST_F(GameOverlaysTest, TheFrameLineWaitsForItsFirstSecond) {
    auto white = [&] {
        SDL_FlushRenderer(app.process.renderer);
        int n = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 800; x < 1024; ++x) {
                const auto* p = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
                n += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
            }
        return n;
    };
    SDL_SetRenderDrawColor(app.process.renderer, 0, 0, 0, 255);
    SDL_RenderClear(app.process.renderer);
    drawFrameStats(app.game);
    EXPECT_EQ(white(), 0); // the first second shows nothing
    app.process.frameCounter.fps = 60;
    app.process.frameCounter.frameMs = 16.7f;
    drawFrameStats(app.game);
    EXPECT_GT(white(), 20); // at the top right
    SDL_RenderClear(app.process.renderer);
    app.process.settings.frameRate = false;
    drawFrameStats(app.game);
    EXPECT_EQ(white(), 0);
}

} // namespace
} // namespace qorsdl
