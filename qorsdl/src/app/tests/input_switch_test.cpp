// The keyboard and mouse going between the game and the editor: a spell
// armed or dragged on the bar, and the book held by the pointer, never
// survive the switch, either way.
#include "qorsdl/src/app/play_test.h"
#include "qorsdl/src/app/tests/live_app_rig.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

class InputSwitch : public test::LiveAppRig {};

TEST_F(InputSwitch, ASpellArmedOrDraggedOnTheBarNeverSurvivesTheSwitch) {
    startTapped();
    SpellBarState& bars = app.game.spellBarState;
    for (const bool toGame : {true, false, true}) {
        SCOPED_TRACE(toGame ? "to the game" : "to the editor");
        bars.aim.on = true;
        bars.aim.number = 7;
        bars.drag.on = true;
        setInputToGame(app.editing, toGame);
        EXPECT_EQ(app.editing.inputToGame, toGame);
        EXPECT_FALSE(bars.aim.on);
        EXPECT_FALSE(bars.drag.on);
    }
    // No switch, nothing cleared.
    bars.aim.on = true;
    setInputToGame(app.editing, true);
    EXPECT_TRUE(bars.aim.on);
}

} // namespace
} // namespace qorsdl
