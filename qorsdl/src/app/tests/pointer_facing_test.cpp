// The facing the game input sends: toward the pointer's ground point, and,
// with the pointer on a thing's drawn body, toward the thing itself, so that
// holding the button anywhere on a creature beside the player, or on one a
// crowd has pushed onto him, swings at the creature rather than past it.
#include "qorsdl/src/app/game_input.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/tests/live_app_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

namespace qorsdl {
namespace {

class PointerFacingTest : public test::LiveAppRig {
protected:
    // A game started on a 640 x 480 screen at zoom 1.
    Process& startOnScreen() {
        startTapped();
        app.process.screenWidth = 640;
        app.process.screenHeight = 480;
        app.process.zoom = 1;
        return app.process;
    }
};

TEST_F(PointerFacingTest, APointerOnAThingFacesTheThing) {
    auto& process = startOnScreen();
    auto& client = app.game.session->client;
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
        {"on the Ogre's head: the Ogre, due east", 2944, 2944, kOgre, 8, -26, 0},
        {"the same point with nothing under it: the ground point", 2944, 2944, std::nullopt, 8, -26, 204},
        {"a hovered id the client's world lacks: the ground point", 2944, 2944, std::uint16_t{77}, 8, -26, 204},
        {"the Ogre a little south of the player", 2944, 2950, kOgre, 8, -26, 10},
        // Toward (23, -20): 226.8 steps, the nearest step 227.
        {"a row above the map's top counts as its top", 20, -30, kOgre, 8, -26, 227},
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

// A press anywhere on a creature's drawn body, which spreads about 18 units
// to either side of it and stands 26 above it, turns the player within the
// swing's arc of the creature (60 degrees either side of its centre): a Bear
// pressed against his north side, one a crowd has pushed onto him, and each
// of a crowd standing on and around him. Toward the pointer's column on the
// creature's row, the ones on top of him were missed whenever the press was
// off their middle.
TEST_F(PointerFacingTest, APressAnywhereOnACreatureBesideThePlayerFacesItWithinTheArc) {
    auto& process = startOnScreen();
    auto& client = app.game.session->client;
    process.camera = {2944, 2944};
    client.localPositionKnown = true;
    client.localX = 2944;
    client.localY = 2944;
    struct Case {
        const char* what;
        std::int32_t dx, dy; // the creature's place less the player's
    };
    const Case cases[] = {
        {"a Bear against his north side", 0, -24},
        {"a Bear pushed onto his north side", 0, -8},
        {"one pushed onto him from the north-east", 5, -4},
        {"one on him to the west", -6, 1},
        {"one nearly on his centre", 1, -1},
        {"one against his south side", 2, 22},
        {"one against his east side", 24, 3},
    };
    constexpr std::uint16_t kCreature = 9;
    for (const Case& c : cases) {
        client.world.drawables.clear();
        qor::client::Drawable creature;
        creature.id = kCreature;
        creature.x = 2944 + c.dx;
        creature.y = 2944 + c.dy;
        client.world.drawables[kCreature] = creature;
        app.game.pointerObject = kCreature;
        const double toCreature = std::atan2(static_cast<double>(c.dy), static_cast<double>(c.dx));
        for (float px = -18; px <= 18; px += 6)
            for (float py = -26; py <= 0; py += 13) {
                process.testPoint =
                    std::array<float, 2>{320 + static_cast<float>(c.dx) + px, 240 + static_cast<float>(c.dy) + py};
                const double facing = pointerDirection(app.game) * 2 * std::numbers::pi / 256;
                const double off = std::remainder(facing - toCreature, 2 * std::numbers::pi);
                EXPECT_GT(std::cos(off), 0.5) << c.what << ", the press " << px << ", " << py << " off its place";
            }
    }
}

// A 780 x 560 window letterboxes the game's 1024 x 576 screen to 780 x 439,
// with 60 rows of black above and below, at a zoom of about 0.76: the
// pointer's window position, less the band and scaled back to the world,
// gives the direction from the player as drawn in the middle of the game's
// area, whatever the band and the zoom.
class LetterboxedPointerFacingTest : public test::LiveAppRig {
public:
    LetterboxedPointerFacingTest() : LiveAppRig({}, 780, 560) {}
};

TEST_F(LetterboxedPointerFacingTest, TheDirectionToThePointerTakesTheBandsAndTheZoomIntoAccount) {
    startTapped();
    Process& process = app.process;
    process.logicalWidth = 1024;
    process.logicalHeight = 576;
    process.fitToWindow(true);
    ASSERT_TRUE(process.letterboxed);
    ASSERT_EQ(process.letterbox.y, 60);
    ASSERT_EQ(process.screenHeight, 439);
    ASSERT_NEAR(process.zoom, 0.762f, 1e-3f);
    auto& client = app.game.session->client;
    client.localPositionKnown = true;
    client.localX = 2944;
    client.localY = 2944;
    process.camera = {2944, 2944};
    app.game.pointerObject.reset();
    // The player is drawn in the middle of the game's area: (390, 279.5) of
    // the window.
    struct Case {
        const char* what;
        float dx, dy; // the pointer in window pixels, less the player's drawn place
        std::uint8_t facing;
    };
    const Case cases[] = {
        {"right of his feet: east", 40, 0, 0},
        {"far right of his feet: east", 300, 0, 0},
        // atan2(18, 40) is 24.2 degrees: 17.2 steps of 256 a turn.
        {"40 right and 18 below: a little south of east", 40, 18, 17},
        {"below him: south", 0, 100, 64},
        {"left of him: west", -100, 0, 128},
        {"above him: north", 0, -100, 192},
    };
    for (const Case& c : cases) {
        process.testPoint = std::array<float, 2>{390 + c.dx, 279.5f + c.dy};
        EXPECT_EQ(pointerDirection(app.game), c.facing) << c.what;
    }
}

} // namespace
} // namespace qorsdl
