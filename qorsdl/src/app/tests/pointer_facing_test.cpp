// The facing the game input sends: toward the pointer's ground point, and,
// with the pointer on a thing's drawn body, toward the thing's own ground row,
// so that holding the button on a creature's head beside the player swings
// at the creature rather than at the empty ground above it.
#include "qorsdl/src/app/game_input.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/tests/live_app_rig.h"

#include <gtest/gtest.h>

#include <optional>

namespace qorsdl {
namespace {

class PointerFacingTest : public test::LiveAppRig {};

TEST_F(PointerFacingTest, APointerOnAThingFacesTheThingsGroundRow) {
    startTapped();
    auto& process = app.process;
    auto& client = app.game.session->client;
    process.screenWidth = 640;
    process.screenHeight = 480;
    process.zoom = 1;
    constexpr std::uint16_t kOgre = 2;
    struct Case {
        const char* what;
        std::int32_t playerY; // the player stands at (2944, playerY), the camera on him
        std::int32_t ogreY;   // the Ogre stands at (2967, ogreY)
        std::optional<std::uint16_t> hovered;
        float pointerDx, pointerDy; // the pointer's world point less the player's
        std::uint8_t facing;
    };
    const Case cases[] = {
        // The case seen in play: the Ogre one cell east, the press on the
        // upper left of its body, 8 right of the player and 26 above.
        {"on the Ogre's head: the Ogre's row, due east", 2944, 2944, kOgre, 8, -26, 0},
        {"the same point with nothing under it: the ground point", 2944, 2944, std::nullopt, 8, -26, 204},
        {"a hovered id the client's world lacks: the ground point", 2944, 2944, std::uint16_t{77}, 8, -26, 204},
        {"the Ogre's row a little south of the player", 2944, 2950, kOgre, 8, -26, 26},
        {"a row above the map's top counts as its top", 20, -30, kOgre, 8, -26, 207},
    };
    for (const Case& c : cases) {
        process.camera = {2944, static_cast<float>(c.playerY)};
        client.localPositionKnown = true;
        client.localX = 2944;
        client.localY = c.playerY;
        client.world.drawables.clear();
        qor::client::Drawable ogre;
        ogre.id = kOgre;
        ogre.x = 2967;
        ogre.y = c.ogreY;
        client.world.drawables[kOgre] = ogre;
        app.game.pointerObject = c.hovered;
        process.testPoint = std::array<float, 2>{320 + c.pointerDx, 240 + c.pointerDy};
        EXPECT_EQ(pointerDirection(app.game), c.facing) << c.what;
    }
    // Without the player's position the screen's middle is the origin and
    // the pointer stays where it is, hovered thing or not.
    client.localPositionKnown = false;
    app.game.pointerObject = kOgre;
    process.testPoint = std::array<float, 2>{328, 214};
    EXPECT_EQ(pointerDirection(app.game), 204);
}

} // namespace
} // namespace qorsdl
