// Leaving screens, the deferred actions, one menu frame, going back and the
// buttons every screen shares.

#include "qorsdl/src/menus/menus.h"

#include "qorsdl/src/browser/browser_screen.h"

#include <memory>

namespace qorsdl {

void Menus::leave(std::function<void()> then) {
    if (leaving)
        return;
    if (infoAddress)
        closeGameInfo();
    leaving = true;
    auto finish = [this, then = std::move(then)] {
        if (screen)
            windows.close(screen);
        screen = nullptr;
        if (dropDown)
            windows.close(dropDown);
        dropDown = nullptr;
        screenSlides.clear();
        then();
    };
    if (screenSlides.empty()) {
        deferred.push_back(std::move(finish));
        return;
    }
    auto left = std::make_shared<std::size_t>(screenSlides.size());
    for (gui::Slide* slide : screenSlides)
        windows.slideOut(slide, [this, left, finish] {
            if (--*left == 0)
                deferred.push_back(finish);
        });
}

void Menus::leaveTo(State state) {
    leave([this, state] { enter(state); });
}

void Menus::update(std::uint64_t nowMs) {
    now = nowMs;
    windows.update(nowMs);
    if (eyeClock == 0 || eyeClock > nowMs)
        eyeClock = nowMs;
    // The eyes stand still behind the credits; the clock goes on.
    for (int ticks = 0; nowMs - eyeClock > 32 && ticks < 30; ++ticks) {
        eyeClock += 33;
        if (!credits)
            stepEyes();
    }
    if (credits) {
        credits->update(nowMs);
        if (credits->finished())
            credits.reset();
    }
    std::vector<std::function<void()>> due;
    due.swap(deferred);
    for (auto& action : due)
        action();
    due.clear();
    if (!stateStack.empty() && stateStack.back() == State::GameList && browser)
        browser->update(nowMs);
    pollZub();
    runScript();
}

void Menus::draw(SDL_Renderer* renderer, int width, int height) {
    if (credits)
        credits->draw(renderer, width, height);
    else
        windows.draw(renderer, width, height);
}

void Menus::drawScreenEffects(SDL_Renderer* renderer, int width, int height) {
    if (credits)
        credits->drawScreenEffects(renderer, width, height);
}

void Menus::back() {
    if (stateStack.size() <= 1) {
        sound(921);
        dialog(
            text("GUIQuit.c:ReallyQuitTitle"), text("GUIQuit.c:ReallyQuitMessage"), 24,
            [this] {
                if (callbacks.quit)
                    callbacks.quit();
            },
            {}, "", "");
        return;
    }
    if (stateStack.back() == State::LobbyChat) {
        // Logging off drops the scrambled password: it would log in again.
        logOffLobby();
        forgetLogin();
    }
    leave([this] {
        stateStack.pop_back();
        const State below = stateStack.back();
        stateStack.pop_back();
        enter(below);
    });
}

bool Menus::onOptsBack(gui::Window& control) {
    if (control.id == 152) {
        back();
        return true;
    }
    if (control.id == 151) {
        if (!callbacks.openOptions)
            return false;
        deferred.push_back([this] {
            if (callbacks.openOptions)
                callbacks.openOptions();
        });
        return true;
    }
    return false;
}

void Menus::setBackLabel(const char* key) {
    if (optionsBar)
        if (gui::Window* b = optionsBar->find(152))
            b->text = text(key);
}

bool Menus::uiSound(int message) {
    if (message == gui::kMouseOn)
        sound(920);
    else if (message == gui::kClick)
        sound(921);
    return true;
}

void Menus::resetScreens() {
    closeDialog();
    if (screen)
        windows.close(screen);
    screen = nullptr;
    if (dropDown)
        windows.close(dropDown);
    dropDown = nullptr;
    screenSlides.clear();
    deferred.clear();
    leaving = false;
    credits.reset();
}

} // namespace qorsdl
