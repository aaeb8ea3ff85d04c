#pragma once

// The start modes that start-up enters once the data is loaded.

#include "qorsdl/src/app/launch_options.h"

#include <SDL3/SDL.h>

#include <string>

namespace qorsdl {

class App;
struct LiveGame;

// Everything after the data: hosting, editor, join, one map, or the menus.
SDL_AppResult enterStartMode(App& app, LaunchOptions& options);

// Shows one map in the bare viewer: reads it, builds the view, puts the
// camera on its start unless the command line placed it.
void showOneMap(LiveGame& game, const std::string& name, bool cameraGiven);

} // namespace qorsdl
