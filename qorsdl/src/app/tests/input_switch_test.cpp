// The keyboard and mouse going between the game and the editor: a spell
// armed or dragged on the bar, and the book held by the pointer, never
// survive the switch, either way.
#include "qorsdl/src/app/play_test.h"
#include "qorsdl/src/app/tests/live_app_rig.h"
#include "qorsdl/src/spells/spell_book.h"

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
    // An entry held from the book's list, its icon or the book itself is let
    // go when the editor takes the input back: the editor's next release must
    // not drop it on the bar.
    ASSERT_TRUE(app.game.spellBook);
    SpellBook& book = *app.game.spellBook;
    struct Held {
        const char* what;
        bool fromList, fromIcon;
        std::uint32_t entry;
    };
    for (const Held& held : {Held{"the list", true, false, 27}, Held{"the icon", false, true, 0},
                             Held{"a creature", true, false, 0x8001}, Held{"the book", false, false, 0}}) {
        SCOPED_TRACE(held.what);
        setInputToGame(app.editing, true);
        book.pressed = true;
        book.pressFromList = held.fromList;
        book.pressFromIcon = held.fromIcon;
        book.pressEntry = held.entry;
        setInputToGame(app.editing, false);
        EXPECT_FALSE(book.pressed || book.pressFromList || book.pressFromIcon);
        EXPECT_EQ(book.pressEntry, 0u);
    }
    setInputToGame(app.editing, true);
    // No switch, nothing cleared.
    bars.aim.on = true;
    setInputToGame(app.editing, true);
    EXPECT_TRUE(bars.aim.on);
}

} // namespace
} // namespace qorsdl
