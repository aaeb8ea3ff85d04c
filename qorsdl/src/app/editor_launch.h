#pragma once

// The map editor over the program's window: opening it from the command
// line, its frame in the main loop and the events it takes.

#include <SDL3/SDL.h>

#include <filesystem>
#include <optional>
#include <string>

namespace qorsdl {

class App;
struct LaunchOptions;

// Builds the editor with the operations it drives a play test through,
// replaces the open one, opens a named map (none: the start screen, but for
// a screenshot run) and queues the command line's steps the first time.
void openEditor(App& app, const std::string& mapName);

// Where play tests write their map: the editor maps folder's "_playtest"
// when one was given, else the per-user folder's "playtest".
std::filesystem::path playTestFolderOf(const std::filesystem::path& editorMapsDir,
                                       const std::filesystem::path& defaultUserDir);

// The editor's share of a frame, before anything else is drawn: the editor
// alone (the game under it pumped), or nothing when the game is drawn first
// (into the Map panel, or over the whole window). `editorEnds` tells the
// frame to end with editorFrame.
std::optional<SDL_AppResult> editorFrameStart(App& app, bool& editorEnds);

// One frame of the open editor: its frame, the screenshot, the present, the
// frame count, then a confirmed quit or a close.
SDL_AppResult editorFrame(App& app);

// The editor's turn at an event: true when it took the event (its result in
// `result`); false lets the game have it.
bool editorEvent(App& app, SDL_Event& event, SDL_AppResult& result);

// The map a command-line name stands for: a bare name is the maps folder's
// NAME/NAME.map when there is one, else the game folder's; a name with a
// folder or an extension is a path (".map" added without an extension).
std::filesystem::path editorMapPath(const std::filesystem::path& mapsFolder, const std::filesystem::path& gameFolder,
                                    const std::string& name);

} // namespace qorsdl
