#pragma once

// The in-game screens the application keeps for the run: the quit menu
// (Escape), the host's message of the day and the rank screen. Their
// callbacks look the application's parts up when called; each does nothing,
// or answers false, while the part it needs is absent.

#include "qorsdl/src/screens/quit_menu.h"
#include "qorsdl/src/screens/server_texts.h"

#include <SDL3/SDL.h>

namespace qorsdl {

class App;
struct FrontMenus;
struct LiveGame;

QuitMenu::Callbacks quitMenuCallbacks(App& app);
// The menu may not open now: a solo game whose player's status is 1, 2 or
// 51, a spell-bar drag, the hosted world paused for a play test.
bool quitMenuBlocked(const LiveGame& game);
// The server options may be opened from the menu: this program hosts a
// game that is no quest and runs no special mode.
bool canHostOptions(const LiveGame& game);

// Once a game frame: the pending --quit-menu opening, the message of the
// day's showing, the winner report's opening of the rank screen; then the
// screens' updates and drawing (the rank screen only while the interface
// shows).
void gameScreensFrame(LiveGame& game, FrontMenus& front, int width, int height);
// "ToggleRank": the next view, in a network game only, with the click.
void toggleRank(LiveGame& game, FrontMenus& front);
void drawRankScreen(LiveGame& game, int width, int height);
// The message of the day and the quit menu, each in its place among the game's windows.
void drawMotd(LiveGame& game, int width, int height);
void drawQuitMenu(LiveGame& game, int width, int height);
// The open screen's share of an event: the quit menu first, then the
// message of the day. True when one took it.
bool gameScreensEvent(LiveGame& game, const SDL_Event& event);
// A game is left: the menu hides, the message of the day closes.
void closeGameScreens(LiveGame& game);

// The sources of the host's message texts: the string table, the client's
// players and teams, the thing database's spell, creature and ability names.
ServerTextSources serverTextSources(const LiveGame& game);

} // namespace qorsdl
