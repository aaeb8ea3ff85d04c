#include "qorsdl/src/app/start_sequence.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/launch_options.h"
#include "qorsdl/src/app/menus_setup.h"
#include "qorsdl/src/app/start_modes.h"

#include <fmt/format.h>

namespace qorsdl {

void makeMoviePlayer(App& app, const LaunchOptions& o) {
    std::filesystem::path hdDir = o.hdMovieDir;
    if (hdDir.empty()) {
        const char* base = SDL_GetBasePath();
        hdDir = std::filesystem::path(base ? base : "") / "HDVideo";
    }
    app.moviePlayer = std::make_unique<MoviePlayer>(app.renderer, app.audio.get(), app.gameDir, hdDir, logLine);
    app.moviePlayer->noMovies = o.noMovies;
    app.moviePlayer->hdVideo = !o.noHdMovies;
}

void startUp(App& app) {
    app.playMovie("TQLogo.vqa", 0, [&app] { rollIntro(app); });
}

void rollIntro(App& app) {
    const bool due = introPending(app.trackData(), false) && app.moviePlayer && app.moviePlayer->has("Intro.vqa");
    if (!due) {
        rollQorLogo(app);
        return;
    }
    app.moviePlayer->play("Intro.vqa", 1, [&app] {
        rollQorLogo(app);
        app.setTrackData(trackDataByte(withIntroSeen(app.trackData())));
    });
}

void rollQorLogo(App& app) {
    app.playMovie("QorLogo.vqa", 0, [&app] { showLegal(app); });
}

void showLegal(App& app) {
    std::unique_ptr<LegalScreen> screen;
    try {
        screen = std::make_unique<LegalScreen>(
            guiResources(app), app.gameDir / "window", [&app] { openMainMenu(app); }, programVersion);
    } catch (const std::exception& e) {
        logLine(fmt::format("legal.wnd: {}", e.what()));
        openMainMenu(app);
        return;
    }
    app.legalScreen = std::move(screen);
    app.playMusic(14, 100);
}

void openMainMenu(App& app) {
    app.playMusic(25, 100);
    // The effects demonstration plays over the default map in the bare
    // viewer; so does everything when the menus' window files are missing.
    if (app.options.fxDemo) {
        logLine("menus: the effects demonstration shows Estate");
    } else if (showMenus(app)) {
        return;
    } else {
        logLine("menus: no window files; showing Estate");
    }
    showOneMap(app, "Estate", false);
}

} // namespace qorsdl
