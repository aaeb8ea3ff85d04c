#include "qorsdl/src/app/editor_frame.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/edit_session.h"
#include "qorsdl/src/app/play_test.h"
#include "qorsdl/src/app/quit_signal_wake.h"
#include "qorsdl/src/app/start_sequence.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/play_view.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

namespace qorsdl {
namespace {

bool returnTimerDue(const Editing& editing) {
    const std::uint64_t delay = editing.process.options.playtestReturnMs;
    return delay > 0 && SDL_GetTicks() - editing.playtestStartTicks >= delay;
}

bool playViewShortcut(Editing& editing, const SDL_Event& event) {
    return editing.mapEditor && editing.mapEditor->playViewKey(event);
}

bool isF2Press(const SDL_Event& e) {
    return e.type == SDL_EVENT_KEY_DOWN && !e.key.repeat && e.key.key == SDLK_F2;
}

// A key or button let go while the game has the whole window may have been
// pressed in the editor (F5 there handed the window over): the editor hears
// of the release too, or it would hold the key down and repeat it into a
// command once the window is back (a click into the script code would then
// throw the window back to the game).
void releaseInEditorToo(MapEditor& e, const SDL_Event& event) {
    if (event.type == SDL_EVENT_KEY_UP || event.type == SDL_EVENT_MOUSE_BUTTON_UP)
        e.handleEvent(event);
}

// Where a press in the play view really is. While the game holds the mouse
// SDL reports the pointer inside the game's rectangle, on its edge when the
// pointer is beyond it: a pointer put down outside at once (a tablet, a
// remote desktop, a program placing it) would have its press on the
// toolbar's Stop taken as the game's. On the edge the system's own pointer
// decides.
std::pair<float, float> pressedAt(SDL_Window* window, const SDL_FRect& r, float x, float y) {
    const bool onEdge = std::fabs(x - r.x) < 1 || std::fabs(y - r.y) < 1 || std::fabs(x - (r.x + r.w - 1)) < 1 ||
                        std::fabs(y - (r.y + r.h - 1)) < 1;
    int wx = 0, wy = 0;
    if (!window || !onEdge || !SDL_GetWindowPosition(window, &wx, &wy))
        return {x, y};
    float gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    return {gx - static_cast<float>(wx), gy - static_cast<float>(wy)};
}

} // namespace

std::optional<SDL_AppResult> editorFrameStart(App& app, bool& editorEnds) {
    editorEnds = false;
    if (!app.editing.mapEditor)
        return std::nullopt;
    if (gameInPanel(app.editing)) {
        fitToPlayView(app.editing);
        app.process.zoom = app.process.viewScale();
        if (app.editing.inputToGame)
            app.applyMouseSettings();
        else
            useEditorPointer(app.process);
        if (returnTimerDue(app.editing)) {
            app.process.options.playtestReturnMs = 0;
            setInputToGame(app.editing, false);
        }
        editorEnds = true;
        return std::nullopt;
    }
    if (gameHoldsWindow(app.editing)) {
        // The game has the window; the editor keeps its own work going.
        app.editing.mapEditor->backgroundStep();
        if (returnTimerDue(app.editing)) {
            app.process.options.playtestReturnMs = 0;
            releaseFullWindow(app.editing);
        } else {
            return std::nullopt;
        }
    }
    // The editor alone, the game under it (if any) still played.
    useEditorPointer(app.process);
    if (app.process.audio)
        app.process.audio->update();
    if (app.game.session)
        placePlayTestPlayer(app.editing);
    return runEditorFrame(app);
}

namespace {

// The editor's side of its close: what becomes of the game under it, and
// the session let go, its view's centre kept for the session's game.
EditorClosed closeEditor(Editing& editing) {
    MapEditor& e = *editing.mapEditor;
    const LiveGame& game = editing.game;
    EditorClosed closed;
    const bool hostedSession = editing.sessionHosted && game.localHost;
    closed.backToSession =
        !hostedSession && game.session && editing.sessionClient && editing.sessionClient->helloReceived();
    if (hostedSession)
        closed.ends = EditorClosed::Ends::hostedSession;
    else if (editing.playTest)
        closed.ends =
            game.session && !closed.backToSession ? EditorClosed::Ends::playTestGame : EditorClosed::Ends::playTest;
    if (e.inSession()) {
        closed.centre = e.viewCentre;
        e.attachSession(nullptr, {});
    }
    return closed;
}

} // namespace

EditorFrameEnd editorFrame(Editing& editing) {
    Process& process = editing.process;
    MapEditor& e = *editing.mapEditor;
    // An idle editor rests, but for a run bounded by frames, measured or shot,
    // and over a game other than its edit session's (a play-test under it).
    e.restWhenIdle = process.frameLimit < 0 && !process.frameStats && process.screenshotPath.empty() &&
                     (!editing.game.session || e.inSession());
    e.frame();
    // The dock lays its panels out in the first frame and the Map panel's
    // picture is drawn at the panel's size in the next: a shot before then
    // would show an empty map however slow the machine. An automated run is
    // shot once its steps are done, before a closing "window-close".
    if (!process.screenshotPath.empty() && !process.movieShotTaken && process.framesRun >= 2 && e.stepsSettled() &&
        static_cast<double>(SDL_GetTicks()) >= 1000.0 * process.shotAfterSeconds) {
        process.movieShotTaken = true;
        // A shot that can't be written ends the program with failure.
        return {process.saveScreenshot() ? SDL_APP_SUCCESS : SDL_APP_FAILURE, std::nullopt};
    }
    if (e.framePainted())
        process.finishFrame();
    else
        SDL_WaitEventTimeout(nullptr, e.restMs());
    if (e.quitConfirmed)
        return {SDL_APP_SUCCESS, std::nullopt};
    if (e.closeRequested)
        return {SDL_APP_CONTINUE, closeEditor(editing)};
    if (std::exchange(e.sessionEndConfirmed, false))
        return {SDL_APP_CONTINUE, std::nullopt, true};
    return {};
}

SDL_AppResult runEditorFrame(App& app) {
    const EditorFrameEnd end = editorFrame(app.editing);
    if (end.result != SDL_APP_CONTINUE)
        return end.result;
    if (end.sessionEnded)
        endSessionKeepingEditor(app);
    if (end.closed) {
        using Ends = EditorClosed::Ends;
        const Ends ends = end.closed->ends;
        const bool toQuit = app.process.options.openEditor || !app.front.menus;
        logLine(fmt::format("map editor: closed{}, to {}",
                            ends == Ends::hostedSession  ? ", our session ended for everyone in it"
                            : ends == Ends::playTestGame ? ", the play-test ended"
                                                         : "",
                            end.closed->backToSession         ? "the session's game"
                            : toQuit                          ? "quit"
                            : app.editing.sessionFromGameList ? "the game list"
                                                              : "the main menu"));
        if (ends == Ends::hostedSession || ends == Ends::playTestGame)
            endOwnSession(app);
        else if (ends == Ends::playTest)
            endLiveGame(app);
        app.editing.mapEditor.reset();
        if (end.closed->backToSession) {
            backToSessionGame(app, end.closed->centre);
        } else {
            if (toQuit)
                return SDL_APP_SUCCESS;
            menusAfterEditor(app);
        }
    }
    ++app.process.framesRun;
    if (app.process.frameLimit >= 0 && app.process.framesRun >= app.process.frameLimit)
        return SDL_APP_SUCCESS;
    return SDL_APP_CONTINUE;
}

bool editorEvent(App& app, SDL_Event& event, SDL_AppResult& result) {
    MapEditor& e = *app.editing.mapEditor;
    result = SDL_APP_CONTINUE;
    if (event.type == SDL_EVENT_QUIT && app.editing.sessionHosted && app.game.localHost && quitSignalled()) {
        // Nobody is there to answer "End the Session?": a quit signal ends
        // our session for everyone in it, as End and Quit does.
        logLine("edit session: a quit signal ends our session for everyone in it");
        e.quitConfirmed = true;
        result = SDL_APP_SUCCESS;
        return true;
    }
    if (event.type == SDL_EVENT_QUIT && quitSignalled()) {
        e.quitOnSignal(); // nobody answers a question: unsaved work is kept as a recovery copy
        result = SDL_APP_SUCCESS;
        return true;
    }
    if (app.editing.sessionPlayFullWindow) {
        // The session's game over the whole window: the editor waits.
        if (event.type == SDL_EVENT_QUIT) {
            if (e.requestQuit())
                result = SDL_APP_SUCCESS;
            else
                editSession(app);
            return true;
        }
        if (isF2Press(event) && app.game.session) {
            editSession(app);
            return true;
        }
        releaseInEditorToo(e, event);
        return false;
    }
    if (app.editing.fullWindowShown) {
        if (event.type == SDL_EVENT_QUIT) {
            result = e.requestQuit() ? SDL_APP_SUCCESS : SDL_APP_CONTINUE;
            return true;
        }
        if (isF2Press(event)) {
            releaseFullWindow(app.editing);
            return true;
        }
        releaseInEditorToo(e, event);
        return playViewShortcut(app.editing, event);
    }
    if (app.game.session && (app.editing.playInPanel || app.editing.sessionPlayInPanel)) {
        if (event.type == SDL_EVENT_QUIT) {
            if (e.requestQuit())
                result = SDL_APP_SUCCESS;
            else
                setInputToGame(app.editing, false);
            return true;
        }
        // F2 in the session's game goes back to editing, wherever the
        // keyboard was.
        if (app.editing.sessionPlayInPanel && isF2Press(event)) {
            editSession(app);
            return true;
        }
        if (!app.editing.inputToGame) {
            e.handleEvent(event);
            return true;
        }
        if (isF2Press(event)) {
            setInputToGame(app.editing, false);
            return true;
        }
        if (playViewShortcut(app.editing, event))
            return true;
        if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN) {
            const SDL_FRect& r = app.process.letterbox;
            const auto [x, y] = pressedAt(app.process.window, r, event.button.x, event.button.y);
            if (x < r.x || y < r.y || x >= r.x + r.w || y >= r.y + r.h) {
                // The press outside the game is the editor's, as if the
                // pointer had just come to it.
                setInputToGame(app.editing, false);
                SDL_Event motion{};
                motion.type = SDL_EVENT_MOUSE_MOTION;
                motion.motion.windowID = event.button.windowID;
                motion.motion.which = event.button.which;
                motion.motion.x = x;
                motion.motion.y = y;
                e.handleEvent(motion);
                SDL_Event press = event;
                press.button.x = x;
                press.button.y = y;
                e.handleEvent(press);
                return true;
            }
        }
        if (event.type == SDL_EVENT_WINDOW_FOCUS_LOST) {
            setInputToGame(app.editing, false);
            e.handleEvent(event);
            return true;
        }
        if (event.type >= SDL_EVENT_WINDOW_FIRST && event.type <= SDL_EVENT_WINDOW_LAST)
            e.handleEvent(event);
        return false;
    }
    if (event.type == SDL_EVENT_QUIT) {
        result = e.requestQuit() ? SDL_APP_SUCCESS : SDL_APP_CONTINUE;
        return true;
    }
    if (isF2Press(event) && e.inSession()) {
        playSession(app.editing, true);
        return true;
    }
    e.handleEvent(event);
    return true;
}

} // namespace qorsdl
