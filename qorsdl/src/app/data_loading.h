#pragma once

// The game's data, loaded into the application once the renderer exists.

#include "qorsdl/src/app/launch_options.h"

namespace qorsdl {

class App;

// Throws for a required piece; optional ones log a line and stay empty.
void loadStartData(App& app, const LaunchOptions& options);

} // namespace qorsdl
