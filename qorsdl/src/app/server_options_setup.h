#pragma once

// The host's settings window while this program hosts the game in its own
// process: made at start-up, shown only while a local host is there,
// toggled with "ToggleServerMenu", handed the events first while it is
// open, updated every frame and drawn over the game.

#include "qorsdl/src/server_options/server_options.h"

#include "qor/config/config.h"

#include <SDL3/SDL.h>

#include <memory>

namespace qorsdl {

struct LiveGame;
struct Process;
class ServerOptions;

// The window's callbacks: each looks the local host up when called (neutral
// answers without one); the switches and access settings also go to the
// settings files.
ServerOptions::Callbacks serverOptionsCallbacks(LiveGame& game);
// Changed stock settings become the ones in use and qor.cfg is written;
// equal ones change nothing.
void updateGameConfig(Process& process, const qor::config::Config& changed);
// The run's window, made once with the other game windows; its callbacks
// look the host up when called.
std::unique_ptr<ServerOptions> makeServerOptions(LiveGame& game, const gui::Resources& resources);
// The window for the host of now; null while nothing is hosted here.
ServerOptions* serverOptionsFor(LiveGame& game);
// Opens or closes the window; nothing while nothing is hosted here.
void toggleServerOptions(LiveGame& game);
// True when the open window took the event.
bool serverOptionsEvent(LiveGame& game, const SDL_Event& event, int outputWidth, int outputHeight);
// Once a frame: queued work, refreshes, the window state for the host.
void updateServerOptions(LiveGame& game);
void drawServerOptions(LiveGame& game, int outputWidth, int outputHeight);

} // namespace qorsdl
