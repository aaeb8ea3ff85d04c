#pragma once

// Play tests of the editor's map on a loopback host of their own, in the
// editor's Map panel or over the whole window: starting one, the keyboard
// and mouse between game and editor, the game fitted into the panel, the
// player put where the editor asked, and the end that puts everything back.
// Main thread only.

#include "mapedit/base/play_test_request.h"
#include "qorsdl/src/editor/core/editor_context.h"
#include "qorsdl/src/host/host_settings.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace qorsdl {

class App;
struct Editing;
struct Process;

// The loopback host a request plays on, before any mod or solo character:
// the written map on a free port of 127.0.0.1, no message of the day, map
// cycle or vote, the request's mode bits and immortality, the test's folder
// as the maps folder. A quest (kind 2) starts on the game's So_Druid with the
// tested map as the quest's only map; a solo or quest test saves under the
// test's "save_root".
HostSettings playTestHostSettings(const qor::mapedit::PlayTestRequest& request, int updateRate,
                                  const std::filesystem::path& gameFolder);

// Starts the test; empty when it started, else the reason it did not (the
// state then is as before but for a reload of the mods).
std::string launchPlayTest(App& app, const qor::mapedit::PlayTestRequest& request);
// Puts back what the test set aside; the caller clears the snapshot's flag.
void restorePlaytestReturn(Editing& editing);
// Ends the game under the editor: the client, the host and the game's
// windows go, what the test set aside comes back, the editor stays.
void endLiveGame(App& app);

// The keyboard and mouse to the game in the Map panel (true) or back to
// the editor; nothing when they are there already.
void setInputToGame(Editing& editing, bool toGame);
// A full-window test's game gives the window back to the editor.
void releaseFullWindow(Editing& editing);
// The window's mouse mode and whether the system pointer shows.
struct PointerState {
    bool relative = false;
    bool shown = true;
};
PointerState pointerState(const Process& process);
// The window out of the game's captured-mouse mode, the system pointer
// shown; logged against `before` (else the state as it is) when that changes
// anything.
void useEditorPointer(Process& process, std::optional<PointerState> before = std::nullopt);
// Makes a placement of startAt when one is set and steps a pending one on
// the host once the client is in the game.
void placePlayTestPlayer(Editing& editing);
// The game's screen fitted into the editor's Map panel, and the mouse kept
// to it while the game has the input.
void fitToPlayView(Editing& editing);

// What the editor's play view is told of the running test, or of the
// session's game played in the Map panel.
editor::PlayTestStatus playTestStatus(const Editing& editing);
// The world point under a window position inside the Map panel's game.
std::optional<std::array<float, 2>> playViewToWorld(const Editing& editing, float x, float y);
void setPlayTestPaused(Editing& editing, bool paused);
// The game shown in the Map panel (a play test's, or the session's): the
// frame draws it, then the editor.
bool gameInPanel(const Editing& editing);
// A full-window test whose game holds the window: the game's frame alone.
bool gameHoldsWindow(const Editing& editing);

} // namespace qorsdl
