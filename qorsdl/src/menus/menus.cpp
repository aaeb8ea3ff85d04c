#include "qorsdl/src/menus/menus.h"

#include "qorsdl/src/browser/browser_screen.h"
#include "qorsdl/src/gui/controls.h"
#include "qorsdl/src/gui/painter.h"
#include "qorsdl/src/menus/menu_text.h"

#include "qor/strings/text_conversion.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace qorsdl {

qor::client::PlayerProfile Menus::defaultProfile() {
    qor::client::PlayerProfile p;
    p.name = "QoRPlayer";
    p.viewWidth = 640;
    p.viewHeight = 480;
    return p;
}

Menus::Menus(gui::Resources resources, const std::filesystem::path& folder, BrowserScreen* browserScreen,
             qor::client::PlayerProfile playerProfile, const qor::things::ModifierDb& modifierTable,
             Callbacks programCallbacks)
    : windows(std::move(resources)),
      windowFolder(folder / "window"),
      gameFolder(folder),
      characterFolder(folder / "Save"),
      savesRoot(folder),
      profile(std::move(playerProfile)),
      browser(browserScreen),
      callbacks(std::move(programCallbacks)),
      modifiers(modifierTable) {
    gui::setNewWindowStyle(gui::kFrontEndWindowStyle);
    background = windows.load(windowFolder / "MainBG.wnd", {});
    showBackgroundPanel(false);
    background->onDraw = [this](gui::Window& w, gui::Painter& p) { drawBackground(w, p); };
    optionsBar = windows.load(windowFolder / "OptsBack.wnd", [this](gui::Window&, int message, gui::Window& control) {
        if (message == gui::kMouseOn) {
            sound(920);
        } else if (message == gui::kClick) {
            sound(921);
            onOptsBack(control);
        }
    });
    if (browser)
        browser->onRefresh = [this](std::uint64_t ms) {
            now = ms;
            refreshGameList();
        };
}

Menus::~Menus() = default;

void Menus::sound(std::uint32_t id) const {
    if (windows.resources.playSound)
        windows.resources.playSound(id);
}

void Menus::logLine(const std::string& line) const {
    if (log)
        log(line);
    else
        SDL_Log("%s", line.c_str());
}

void Menus::seamOnce(const char* what) {
    if (std::find(seamsLogged_.begin(), seamsLogged_.end(), what) != seamsLogged_.end())
        return;
    seamsLogged_.emplace_back(what);
    logLine(fmt::format("menus: {} not in this build", what));
}

std::string Menus::text(std::string_view key, std::string_view section) const {
    return windows.resources.text(key, section);
}

gui::Window* Menus::loadScreen(const char* file, gui::MessageHandler handler) {
    screen = windows.load(windowFolder / file, handler);
    // A screen's own root is a frame for its controls: where it has none the
    // pointer reaches what lies below, the options bar among them.
    screen->status |= gui::status::kNoInput;
    return screen;
}

gui::MessageHandler Menus::screenHandler(std::function<bool(gui::Window&)> onClick) {
    return [this, onClick = std::move(onClick)](gui::Window&, int message, gui::Window& control) {
        if (message == gui::kMouseOn) {
            sound(920);
        } else if (message == gui::kClick) {
            sound(921);
            onClick(control);
        }
    };
}

void Menus::slideIn(std::uint32_t id, std::pair<int, int> away, std::pair<int, int> in, std::pair<int, int> out) {
    if (!screen)
        return;
    gui::Window* w = screen->find(id);
    if (!w)
        return;
    screenSlides.push_back(windows.slideIn(w, away.first, away.second, in.first, in.second, out.first, out.second));
}

std::int32_t Menus::enter(State state) {
    stateStack.push_back(state);
    screenSlides.clear();
    leaving = false;
    auto wholeScreen = [this](int awayY) {
        if (screen)
            screenSlides.push_back(windows.slideIn(screen, 0, awayY, 0, 20, 0, -40));
    };
    setBackLabel("OptsBack.wnd:Back");
    switch (state) {
        case State::MainMenu:
            loadScreen("MainMenu.wnd", screenHandler([this](gui::Window& c) { return onMainMenu(c); }));
            slideIn(110, {0, -270}, {0, 20}, {0, -40});
            slideIn(120, {0, 510}, {0, -20}, {0, 40});
            if (gui::Window* modes = screen->find(131))
                modes->text = "Game Modes";
            setBackLabel("OptsBack.wnd:Quit");
            break;
        case State::Multiplayer:
            loadScreen("ArnaMain.wnd", screenHandler([this](gui::Window& c) { return onOnline(c); }));
            slideIn(410, {0, -240}, {0, 20}, {0, -40});
            slideIn(420, {0, 480}, {0, -20}, {0, 40});
            break;
        case State::SelectCharacter: {
            auto handler = screenHandler([this](gui::Window& c) { return onSelChar(c); });
            loadScreen("SelChar.wnd", handler);
            wholeScreen(-440);
            if (gui::Window* first = screen->find(510))
                first->onMessage = handler;
            if (gui::Window* label = screen->find(509))
                label->text = text(soloMode ? "LoadLabel" : "LoadCharLabel", "SelChar.c");
            if (soloMode)
                for (const std::uint32_t id : {504u, 505u})
                    if (gui::Window* w = screen->find(id))
                        w->show(false);
            optionsBar->show(true);
            setEnabled(screen, 501, true);
            if (soloMode) {
                fillSaveList();
            } else {
                reloadCharacters();
                fillCharacterList();
            }
            return 0;
        }
        case State::SelectClass:
            loadScreen("SelClass.wnd", [this](gui::Window&, int message, gui::Window& control) {
                if (message == gui::kMouseOn)
                    sound(920);
                else if (message == gui::kClick)
                    sound(921);
                onSelClass(message, control);
            });
            wholeScreen(-460);
            selectedClass = -1;
            for (const std::uint32_t id : {601u, 602u, 603u})
                if (gui::Window* b = screen->find(id))
                    b->onDraw = [this](gui::Window& w, gui::Painter& p) {
                        gui::drawStandard(windows, w, p);
                        if (static_cast<std::int32_t>(w.id) != selectedClass) {
                            int sx = 0, sy = 0;
                            w.screenPosition(sx, sy);
                            p.fillBlended(sx, sy, w.width, w.height, 0x80000000u);
                        }
                    };
            break;
        case State::SelectColor:
            loadScreen("SelColor.wnd", screenHandler([this](gui::Window& c) { return onSelColor(c); }));
            wholeScreen(-440);
            setupSelColor();
            break;
        case State::Login:
            loadScreen("zubapi.wnd",
                       [this](gui::Window&, int message, gui::Window& control) { onLogin(message, control); });
            wholeScreen(-480);
            optionsBar->show(true);
            setupLogin();
            return 0;
        case State::LobbyChat:
            setupChat();
            return 0;
        case State::GameList: {
            gui::MessageHandler handler = [this](gui::Window&, int message, gui::Window& control) {
                if (message == gui::kSliderMoved && control.id == 10032) {
                    scrollGameInfoFromBar();
                    return;
                }
                if (message != gui::kClick)
                    return;
                const std::uint32_t id = control.id;
                if (id != 10035 && id != 10036 && id != 10043 && id != 10044)
                    sound(766);
                onGameList(control);
            };
            loadScreen("rovudude.wnd", handler);
            // The popup's arrows and bar report to the popup: it answers as the screen does.
            if (gui::Window* popup = screen->find(10033))
                popup->onMessage = handler;
            wholeScreen(-480);
            optionsBar->show(false);
            for (const std::uint32_t id : {10033u, 10037u, 10020u, 10021u, 10047u, 10048u, 10049u, 10050u, 10051u})
                if (gui::Window* w = screen->find(id))
                    w->show(false);
            markWip(screen, 10005);
            markWip(screen, 10007);
            if (gui::Window* w = screen->find(10004))
                w->state |= gui::kPressed;
            if (gui::Window* w = screen->find(10011))
                w->text = text("Rovudude.c:JoinServer");
            if (gui::Window* w = screen->find(10003))
                w->text = "Host Custom";
            screen->onDraw = [this](gui::Window& w, gui::Painter& p) {
                int sx = 0, sy = 0;
                w.screenPosition(sx, sy);
                if (!w.backgroundImage.empty())
                    p.image(w.backgroundImage, sx + w.imageOffsetX, sy + w.imageOffsetY);
                if (browser && p.renderer) {
                    const SDL_FRect r = p.toScreen(sx + 216, sy + 27, 384, 424);
                    browser->drawPanel(p.renderer, p.fontSize(false), r.x, r.y, r.w, r.h);
                }
            };
            refreshGameList();
            return 0;
        }
        default:
            return 0;
    }
    optionsBar->show(true);
    return 0;
}

void Menus::openMainMenu(std::uint64_t nowMs) {
    now = nowMs;
    resetScreens();
    showBackgroundPanel(false);
    stateStack.clear();
    enter(State::MainMenu);
}

void Menus::openGameList(std::uint64_t nowMs) {
    now = nowMs;
    resetScreens();
    stateStack = {State::MainMenu, State::Multiplayer};
    if (viaLobby && savedLogin && !loginSkipped) {
        stateStack.push_back(State::Login);
        stateStack.push_back(State::LobbyChat);
        if (!lobby)
            lobby.emplace(savedLogin->account, savedLogin->scrambledPassword, static_cast<std::uint32_t>(now),
                          lobbySettings);
    }
    enter(State::GameList);
}

gui::Window* Menus::findShown(std::uint32_t id) {
    if (dialogWindow)
        if (gui::Window* w = dialogWindow->find(id))
            return w;
    if (dropDown && !dropDown->has(gui::status::kHidden))
        if (gui::Window* w = dropDown->find(id))
            return w;
    if (screen)
        if (gui::Window* w = screen->find(id))
            return w;
    if (optionsBar && !optionsBar->has(gui::status::kHidden))
        if (gui::Window* w = optionsBar->find(id))
            return w;
    return nullptr;
}

void Menus::handleEvent(const SDL_Event& event, int width, int height, std::uint64_t timeMs) {
    now = timeMs;
    if (credits) {
        credits->handleEvent(event, width, height);
        return;
    }
    const bool mouseEvent = event.type == SDL_EVENT_MOUSE_MOTION || event.type == SDL_EVENT_MOUSE_BUTTON_DOWN ||
                            event.type == SDL_EVENT_MOUSE_BUTTON_UP;
    if (mouseEvent) {
        const float ex = event.type == SDL_EVENT_MOUSE_MOTION ? event.motion.x : event.button.x;
        const float ey = event.type == SDL_EVENT_MOUSE_MOTION ? event.motion.y : event.button.y;
        const gui::Painter painter = windows.painter(nullptr, width, height);
        const SDL_FPoint l = painter.toLayout(ex, ey);
        mouse = {static_cast<int>(std::floor(l.x)), static_cast<int>(std::floor(l.y))};
    }
    if (dropDown && !dropDown->has(gui::status::kHidden) && event.type == SDL_EVENT_MOUSE_BUTTON_DOWN) {
        int left = 0, top = 0;
        dropDown->screenPosition(left, top);
        if (mouse[0] < left || mouse[1] < top || mouse[0] >= left + dropDown->width ||
            mouse[1] >= top + dropDown->height) {
            dropDown->show(false);
            windows.modal = nullptr;
            return;
        }
    }
    if (event.type == SDL_EVENT_KEY_DOWN && event.key.key == SDLK_ESCAPE && !event.key.repeat) {
        if (dropDown && !dropDown->has(gui::status::kHidden)) {
            closeDropDown(57005);
        } else if (!dialogWindow) {
            if (infoAddress)
                closeGameInfo();
            back();
        } else {
            closeDialog();
            // Escape cancels the login as the connecting box's button does.
            if (loginPending)
                cancelLogin();
        }
        return;
    }
    if (event.type == SDL_EVENT_KEY_DOWN && dialogWindow && dialogOwner == dialogWindow && dialogKeyHandler &&
        !windows.sliding() && dialogKeyHandler(event.key))
        return;
    // Return answers an open dialog as its accepting button does, unless its
    // entry field has the keys (the field's own Return answers then).
    if (event.type == SDL_EVENT_KEY_DOWN && !event.key.repeat &&
        (event.key.key == SDLK_RETURN || event.key.key == SDLK_KP_ENTER) && dialogWindow && !windows.sliding() &&
        !dialogEntryHasKeys() && pressDefaultButton())
        return;
    if (!stateStack.empty() && stateStack.back() == State::GameList && !leaving && !dialogWindow && infoAddress) {
        // A press outside the information popup closes it and selects nothing.
        if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN) {
            gui::Window* popup = screen ? screen->find(10033) : nullptr;
            int left = 0, top = 0;
            if (popup)
                popup->screenPosition(left, top);
            if (!popup || mouse[0] < left || mouse[1] < top || mouse[0] >= left + popup->width ||
                mouse[1] >= top + popup->height) {
                closeGameInfo();
                return;
            }
        }
    } else if (!stateStack.empty() && stateStack.back() == State::GameList && !leaving && !dialogWindow && browser) {
        if (const auto address = browser->handleEvent(event, now)) {
            chooseCharacter(*address);
            return;
        }
        if (browser->pendingClick) {
            // A click on a row asks for its details.
            const BrowserScreen::Click click = std::move(*browser->pendingClick);
            browser->pendingClick.reset();
            showGameInfo(GameInfoRow::of(click.row), width, height, click.x, click.y);
            return;
        }
    }
    if (event.type == SDL_EVENT_KEY_DOWN && buttonKey(event.key))
        return;
    if (!windows.sliding())
        windows.handleEvent(event, width, height);
}

bool Menus::buttonKey(const SDL_KeyboardEvent& key) {
    // Only the screens that are lists of buttons: elsewhere the arrows and
    // Return belong to lists and fields.
    if (stateStack.empty() || (stateStack.back() != State::MainMenu && stateStack.back() != State::Multiplayer))
        return false;
    if (!screen || dialogWindow || leaving || windows.sliding() || windows.focus || windows.modal ||
        (dropDown && !dropDown->has(gui::status::kHidden)))
        return false;
    switch (key.key) {
        case SDLK_UP:
        case SDLK_LEFT:
            return windows.stepHover(*screen, -1);
        case SDLK_DOWN:
        case SDLK_RIGHT:
            return windows.stepHover(*screen, 1);
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE:
            return !key.repeat && windows.clickHover(*screen);
        default:
            return false;
    }
}

void Menus::showBackgroundPanel(bool shown) {
    if (background)
        if (gui::Window* panel = background->find(99))
            panel->show(shown);
}

std::string Menus::formatText(const std::string& key, const std::string* args, std::size_t count) const {
    return fillPlaceholders(text(key), args, count);
}

gui::Window* Menus::setEnabled(gui::Window* root, std::uint32_t id, bool enabled) {
    gui::Window* w = root ? root->find(id) : nullptr;
    if (!w)
        return nullptr;
    if (enabled) {
        w->status |= gui::status::kEnabled;
    } else {
        w->state = 0;
        w->status &= ~gui::status::kEnabled;
    }
    return w;
}

void Menus::markWip(gui::Window* root, std::uint32_t id) {
    if (gui::Window* w = setEnabled(root, id, false))
        w->text += " - WIP";
}

void Menus::reloadCharacters() {
    characters = qor::player::listCharacters(characterFolder, questCharacters, playerKeys);
}

} // namespace qorsdl
