#pragma once

// The map editor over the program's window: opening it from the command
// line, its frame in the main loop and the events it takes.

#include <SDL3/SDL.h>

#include <filesystem>
#include <string>

namespace qorsdl {

class App;
struct LaunchOptions;

// Builds the editor, opens a map named on the command line and queues the
// automation script.
void openEditor(App& app, const LaunchOptions& options);

// One frame of the open editor: its frame, the screenshot, the present, the
// frame count, then a confirmed quit or a close.
SDL_AppResult editorFrame(App& app);

// Hands the event to the open editor; a quit asks it first.
SDL_AppResult editorEvent(App& app, const SDL_Event& event);

// The map a command-line name stands for: a bare name is the maps folder's
// NAME/NAME.map when there is one, else the game folder's; a name with a
// folder or an extension is a path (".map" added without an extension).
std::filesystem::path editorMapPath(const std::filesystem::path& mapsFolder, const std::filesystem::path& gameFolder,
                                    const std::string& name);

} // namespace qorsdl
