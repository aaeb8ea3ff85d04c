#pragma once

// The game's data, loaded into the application once the renderer exists.

#include "qorsdl/src/app/launch_options.h"

#include "qor/things/thing_db.h"

#include <filesystem>

namespace qorsdl {

class App;
struct Process;

// Throws for a required piece; optional ones log a line and stay empty.
void loadStartData(App& app, const LaunchOptions& options);

// What a host needs without a window: thing.bin, modifier.bin, gamedata.bin
// and qor.csf, and the program's settings file.
void loadHostTables(Process& process);

// The folder's thing.bin; one cut short is refused with the file's name.
qor::things::ThingDb loadGameThings(const std::filesystem::path& gameDir);

} // namespace qorsdl
