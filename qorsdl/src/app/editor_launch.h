#pragma once

// The map editor over the program's window: opening it from the command
// line or the menus, and where its play tests write their maps.

#include <filesystem>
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

// The map a command-line name stands for: a bare name is the maps folder's
// NAME/NAME.map when there is one, else the game folder's; a name with a
// folder or an extension is a path (".map" added without an extension).
std::filesystem::path editorMapPath(const std::filesystem::path& mapsFolder, const std::filesystem::path& gameFolder,
                                    const std::string& name);

} // namespace qorsdl
