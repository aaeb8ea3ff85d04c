#include "qorsdl/src/app/start_sequence.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/launch_options.h"
#include "qorsdl/src/app/live_join.h"
#include "qorsdl/src/app/menus_setup.h"
#include "qorsdl/src/app/start_modes.h"

#include <fmt/format.h>

#include <utility>

namespace qorsdl {

void makeMoviePlayer(Process& process, const LaunchOptions& o) {
    std::filesystem::path hdDir = o.hdMovieDir;
    if (hdDir.empty()) {
        const char* base = SDL_GetBasePath();
        hdDir = std::filesystem::path(base ? base : "") / "HDVideo";
    }
    process.moviePlayer =
        std::make_unique<MoviePlayer>(process.renderer, process.audio.get(), process.gameDir, hdDir, logLine);
    process.moviePlayer->noMovies = o.noMovies;
    process.moviePlayer->hdVideo = !o.noHdMovies;
}

void startUp(App& app) {
    app.process.playMovie("TQLogo.vqa", 0, [&app] { rollIntro(app); });
}

void rollIntro(App& app) {
    const bool due = introPending(app.process.trackData(), false) && app.process.moviePlayer &&
                     app.process.moviePlayer->has("Intro.vqa");
    if (!due) {
        rollQorLogo(app);
        return;
    }
    app.process.moviePlayer->play("Intro.vqa", 1, [&app] {
        rollQorLogo(app);
        app.process.setTrackData(trackDataByte(withIntroSeen(app.process.trackData())));
    });
}

void rollQorLogo(App& app) {
    app.process.playMovie("QorLogo.vqa", 0, [&app] { showLegal(app); });
}

void showLegal(App& app) {
    std::unique_ptr<LegalScreen> screen;
    try {
        screen = std::make_unique<LegalScreen>(
            guiResources(app.process), app.process.gameDir / "window", [&app] { openMainMenu(app); }, programVersion);
    } catch (const std::exception& e) {
        logLine(fmt::format("legal.wnd: {}", e.what()));
        openMainMenu(app);
        return;
    }
    app.front.legalScreen = std::move(screen);
    app.process.playMusic(14, 100);
}

void openGameList(App& app) {
    app.process.playMusic(25, 100);
    if (!showMenus(app, MenusScreen::gameList)) {
        logLine("menus: no window files; showing Estate");
        showOneMap(app.game, "Estate", false);
        return;
    }
    // --ask-password: the list asks for the join password of that game.
    if (const std::optional<std::string>& address = app.process.options.askPassword)
        app.front.menus->askJoinPassword(*address, clientProfile(app.game), false);
}

void menusAfterEditor(App& app) {
    // The menus' pointer and keyboard, as after any game: the editor or the
    // session's game may have left text input stopped and the pointer the
    // game's.
    app.setMouseMode(0);
    if (app.process.window)
        SDL_StartTextInput(app.process.window);
    if (std::exchange(app.editing.sessionFromGameList, false))
        openGameList(app);
    else
        openMainMenu(app);
    app.process.pointerLogRequest = true;
}

void openMainMenu(App& app) {
    app.process.playMusic(25, 100);
    // The effects demonstration plays over the default map in the bare
    // viewer; so does everything when the menus' window files are missing.
    if (app.process.options.fxDemo) {
        logLine("menus: the effects demonstration shows Estate");
    } else if (showMenus(app)) {
        return;
    } else {
        logLine("menus: no window files; showing Estate");
    }
    showOneMap(app.game, "Estate", false);
}

} // namespace qorsdl
