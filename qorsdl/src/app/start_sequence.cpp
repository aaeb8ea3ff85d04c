#include "qorsdl/src/app/start_sequence.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/menus_setup.h"
#include "qorsdl/src/app/start_modes.h"

#include <fmt/format.h>

namespace qorsdl {

void startUp(App& app) {
    app.playMovie("TQLogo.vqa", 0, [&app] { rollIntro(app); });
}

void rollIntro(App& app) {
    const bool due = (app.trackData() & 0x80) == 0 && app.moviePlayer && app.moviePlayer->canPlay("Intro.vqa");
    if (!due) {
        rollQorLogo(app);
        return;
    }
    app.moviePlayer->play("Intro.vqa", 1, [&app] {
        rollQorLogo(app);
        app.setTrackData(static_cast<std::uint8_t>(app.trackData() | 0x80));
    });
}

void rollQorLogo(App& app) {
    app.playMovie("QorLogo.vqa", 0, [&app] { showLegal(app); });
}

void showLegal(App& app) {
    if (!app.makeLegalScreen) {
        openMainMenu(app);
        return;
    }
    std::unique_ptr<LegalScreen> screen;
    try {
        screen = app.makeLegalScreen(guiResources(app), app.gameDir / "window", [&app] { openMainMenu(app); });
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
