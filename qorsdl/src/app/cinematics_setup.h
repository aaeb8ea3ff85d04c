#pragma once

#include "qorsdl/src/cinematics/cinematics.h"

#include <SDL3/SDL.h>

// The cinematics of a game wired to the application: their callbacks over
// the application's parts, the local host's front end and hooks, the
// client's message tap, and their places in the frame.

namespace qorsdl {

struct LiveGame;

// The cinematics' callbacks over the application's parts.
Cinematics::Callbacks cinematicsCallbacks(LiveGame& game);
// Makes the game's cinematics (replacing the last game's), hands their link
// to the local host when there is one and taps the client's messages.
void startCinematics(LiveGame& game);
// The frame's calls: the update before drawing, the world pass after the
// world, the briefing or dialog over the game's windows, and last the
// screen pass (fades) over the whole picture.
void updateCinematics(LiveGame& game);
void drawCinematicsWorld(LiveGame& game);
void drawCinematicsScreen(LiveGame& game);
void drawCinematicsEffects(LiveGame& game);
// The quest windows, among the game's windows.
void drawQuestWindows(LiveGame& game);
// The quest windows' share of an event while one shows.
bool questWindowsEvent(LiveGame& game, const SDL_Event& event);

} // namespace qorsdl
