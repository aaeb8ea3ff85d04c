#pragma once

// The open editor in the main loop: its share of a frame, its own frame, and
// the events it takes before the game. The editor's frame runs over the
// editor alone; what its close asks of the rest of the program (the game
// under it ended, the main menu opened, the program quit) it reports, and
// the frame loop carries that out.

#include <SDL3/SDL.h>

#include <array>
#include <optional>

namespace qorsdl {

class App;
struct Editing;

// What the editor's close leaves to the program: the game under it that
// ends, whether the joined session's game takes the window back, and where
// the editor's view stood in a session (the member is told where he is).
struct EditorClosed {
    enum class Ends {
        nothing,       // no game of the editor's own
        hostedSession, // our own session, for everyone in it
        playTestGame,  // the play test and its game
        playTest,      // a play test whose game has gone
    };
    Ends ends = Ends::nothing;
    bool backToSession = false;
    std::optional<std::array<float, 2>> centre;
};

// The end of one frame of the editor: the frame's result, and the close to
// carry out when the editor was closed in it.
struct EditorFrameEnd {
    SDL_AppResult result = SDL_APP_CONTINUE;
    std::optional<EditorClosed> closed;
    // The host ended his session from its panel: the editor stays.
    bool sessionEnded = false;
};

// The editor's share of a frame, before anything else is drawn: the editor
// alone (the game under it pumped), or nothing when the game is drawn first
// (into the Map panel, or over the whole window). `editorEnds` tells the
// frame to end with runEditorFrame.
std::optional<SDL_AppResult> editorFrameStart(App& app, bool& editorEnds);

// One frame of the open editor: its frame, the screenshot, the present, the
// frame count, then a confirmed quit or a close, which leaves the editor's
// side of it done (the session let go, the editor gone).
EditorFrameEnd editorFrame(Editing& editing);

// The editor's frame and what its close asks of the program: the game
// under it ended, then back to the session's game, the main menu, or the
// end of the program when it was opened from the command line or there are
// no menus.
SDL_AppResult runEditorFrame(App& app);

// The editor's turn at an event: true when it took the event (its result in
// `result`); false lets the game have it.
bool editorEvent(App& app, SDL_Event& event, SDL_AppResult& result);

} // namespace qorsdl
