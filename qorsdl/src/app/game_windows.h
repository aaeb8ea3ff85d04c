#pragma once

// The windows of the front end: the key-binding window the application keeps
// for the run (made at start-up from the game folder's window files), and the
// live game's windows that every live session builds anew around its client
// (inventory, creature command panel, trade and shop screens).

#include "qorsdl/src/ingame/inventory.h"
#include "qorsdl/src/ingame/spell_bar.h"
#include "qorsdl/src/ingame/trade_screens.h"

#include <SDL3/SDL.h>

#include "qorsdl/src/app/program_settings.h"
#include "qorsdl/src/windows/options_window.h"

#include "qor/config/config.h"

#include <cstdint>
#include <string>

namespace qorsdl {

class App;
struct LiveGame;
struct Process;

// The windows the application keeps for the run, made once at start-up in
// order: the options and key-binding windows, the console, the chat entry,
// the quit menu, the server options, the message of the day, the
// disconnect window, the rank screen, the map-picture worker with the map
// vote, the mode screens and the map download window. A window whose file
// is missing or malformed is left absent with one log line; the others are
// built.
void makeGameWindows(App* app, const gui::Resources& resources);
// The key-binding window's result: the live bindings take it and qor.cfg
// is written back.
void installBindings(Process& process, const qor::config::Config& settings);
// The options window's view of the program's own settings, and those
// settings with the window's changes (what it cannot change kept).
OptionsWindow::Extras extrasOf(const ProgramSettings& settings);
ProgramSettings programSettingsOf(const OptionsWindow::Extras& extras, ProgramSettings base);
// True when an open window took the event.
bool gameWindowsEvent(LiveGame& game, const SDL_Event& event);
// The windows the menus show over themselves: the server options, then the
// options and key-binding windows.
void gameWindowsFrame(LiveGame& game);
// The options window and the key-binding window, each updated and drawn.
void drawOptionsWindow(Process& process, int width, int height);
void drawKeyBindingWindow(Process& process, int width, int height);

// The live session's windows around the new client: the inventory and the
// creature panel (each needs the art and the sprites), the spell windows and
// the trade screens. A window whose parts are missing is left empty, never
// the previous game's (the trade screens would hold a destroyed inventory).
void startGameWindows(LiveGame& game);
// The trade and shop screens over the inventory, with the inventory's trade
// hooks; empty without a client, an inventory or the item names.
void startTradeScreens(LiveGame& game);
// How the trade screens and the inventory act on the live client.
TradeScreens::Actions tradeActions(LiveGame& game);
Inventory::Actions inventoryActions(LiveGame& game);
// The text a trade screen shows for a string-table key: the variant of the
// speech under way when the key is the one it speaks, else the key's first
// text, else the key itself.
std::string tradeText(const LiveGame& game, const std::string& key);
// Whether the inventory can take `count` more of a type.
bool inventoryHasRoom(const LiveGame& game, std::uint16_t type, int count);

// What the HUD is shown of the spell bars and the potions.
BookView hudView(const LiveGame& game);

// Once a frame with a client: the live windows follow the client's world.
void liveWindowsUpdate(LiveGame& game, int width, int height);
// The live windows over the game's picture, while the GUI is shown.
void drawLiveWindows(LiveGame& game, int width, int height);
// The live windows' share of an event: the trade screens first, then the
// inventory's and the creature panel's mouse. True when one took it.
bool liveWindowsEvent(LiveGame& game, const SDL_Event& event, int width, int height);

} // namespace qorsdl
