#pragma once

// The game's left mouse button: offered in turn to the spell aim, the
// creature command panel, the open spell book, the inventory and the HUD
// with its spell bars (and their drag and drop); false when none takes it,
// so that the button goes on to the key bindings.

namespace qorsdl {

struct LiveGame;

bool leftMouse(LiveGame& game, bool pressed, float x, float y);
// The inventory's share of a click.
bool inventoryMouse(LiveGame& game, bool pressed, float x, float y);

} // namespace qorsdl
