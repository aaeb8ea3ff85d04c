// The main menu's buttons and the background with its eyes.

#include "qorsdl/src/menus/menus.h"

#include "qorsdl/src/gui/painter.h"

namespace qorsdl {

bool Menus::onMainMenu(gui::Window& control) {
    switch (control.id) {
        case 111:
            onSolo();
            return true;
        case 112:
            soloMode = false;
            soloModeName.clear();
            questCharacters = false;
            leaveTo(State::Multiplayer);
            return true;
        case 121:
            if (callbacks.playIntroThen && callbacks.playIntro && callbacks.playIntro())
                leave([this] { callbacks.playIntroThen([this] { openMainMenu(now); }); });
            return true;
        case 122:
            showCredits();
            return true;
        case 131:
            modeList(ModeListFor::GameModes);
            return true;
        default:
            return false;
    }
}

void Menus::showCredits() {
    if (credits)
        return;
    if (callbacks.showCredits)
        credits = callbacks.showCredits();
    if (!credits)
        seamOnce("credits");
    if (screen)
        if (gui::Window* button = screen->find(122))
            button->state &= ~gui::kLit;
}

void Menus::drawBackground(gui::Window& window, gui::Painter& painter) {
    if (window.has(gui::status::kImage)) {
        const bool lit = (window.state & gui::kLit) != 0 && !window.hiliteImage.empty();
        const std::string& name = lit ? window.hiliteImage : window.enabledImage;
        if (!name.empty()) {
            int sx = 0, sy = 0;
            window.screenPosition(sx, sy);
            painter.image(name, sx + window.imageOffsetX, sy + window.imageOffsetY);
        }
    }
    for (const Eye& eye : blinks.eyes)
        if (blinks.shown(eye))
            painter.image(eye.image, eye.x, eye.y);
}

} // namespace qorsdl
