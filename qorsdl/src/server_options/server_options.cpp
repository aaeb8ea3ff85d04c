#include "qorsdl/src/server_options/server_options.h"
#include "qorsdl/src/server_options/server_page_controls.h"

#include "qorsdl/src/gui/painter.h"
#include "qorsdl/src/gui/window_file.h"

#include "qor/core/files.h"
#include "qor/strings/text_conversion.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace qorsdl {

namespace {

constexpr std::uint32_t kGeneralTab = 10160, kGameName = 10101, kTeamsText = 10110, kMapList = 10114,
                        kTypeButton = 10119, kTypeList = 10120, kChatBox = 10122, kScoreLimit = 10134,
                        kTimeLimit = 10135, kStartButton = 10145, kModeOk = 10149, kAdvancedButton = 10152,
                        kMapSlider = 10182;
constexpr std::size_t kGameNameBytes = 15;
constexpr int kVisibleMapRows = 7;

// The settings window hangs at the top right corner at the HUD's size.
gui::LayoutFit topRightFit(int w, int h) {
    const float s = std::max(1.0f, std::min(static_cast<float>(h) / 600.0f, static_cast<float>(w) / 800.0f));
    return {s, static_cast<float>(w) - gui::kLayoutWidth * s, 0.0f};
}

// A limit entry's number kept within 0 and `most`; none while it is empty.
std::optional<std::int32_t> limitEntry(const gui::Window* entry, long long most) {
    if (!entry || entry->entryText.empty())
        return std::nullopt;
    return static_cast<std::int32_t>(std::clamp(ServerOptions::entryNumber(entry->entryText), 0LL, most));
}

} // namespace

ServerOptions::ServerOptions(gui::Resources resources, std::filesystem::path folder_, Callbacks callbacks_)
    : windows(std::move(resources)), folder(std::move(folder_)), callbacks(std::move(callbacks_)) {
    windows.layout = topRightFit;
}

ServerOptions::~ServerOptions() = default;

void ServerOptions::open() {
    if (!callbacks.hostSettings || mainWindow)
        return;
    modeName = callbacks.specialModeName ? callbacks.specialModeName() : std::nullopt;

    gui::WindowDesc desc = gui::loadWindowFile(qor::resolveIgnoringCase(folder / "servopts.wnd"));
    addBotsPage(desc);
    addServerPages(desc);
    const gui::MessageHandler handler =
        handlerFor([this](gui::Window& control, int message) { return onMessage(control, message); });
    mainWindow = windows.create(desc, handler);
    giveHandler(*mainWindow, handler);
    // Below its tabs the window is opaque: the world and the HUD under it
    // would show through its texts.
    mainWindow->onDraw = [](gui::Window& root, gui::Painter& painter) {
        int sx = 0, sy = 0;
        root.screenPosition(sx, sy);
        painter.fill(sx, sy + 25, root.width, root.height - 25, 0x000000u);
    };

    if (gui::Window* tab = control(kGeneralTab))
        tab->state |= gui::kPressed;
    setupServerPage();
    setupBots();
    if (!callbacks.mapRules)
        if (gui::Window* advanced = control(kAdvancedButton))
            advanced->status &= ~gui::status::kEnabled;
    server_page::useSliderImages(control(kMapSlider));
    if (gui::Window* ok = control(kModeOk))
        ok->show(modeName.has_value());
    if (gui::Window* start = control(kStartButton))
        start->show(!modeName.has_value());

    settings = callbacks.hostSettings();
    chatGame = false;
    flagsAtOpen = settings.modeFlags;
    server_page::setEntryUtf8(control(kGameName), settings.gameName);
    if (gui::Window* teams = control(kTeamsText))
        teams->text = formatText(text("NumTeamsMsg"), {std::to_string(settings.teamCount)});
    if (gui::Window* hidden = control((flagsAtOpen & kChat) ? kChatBox : kTypeButton))
        hidden->show(false);
    refreshTeamOptions();
    mapEntries = callbacks.mapList && !modeName ? callbacks.mapList() : std::vector<MapEntry>{};
    fillMapList();
    loadLimits();
    if (gui::Window* type = control(kTypeButton))
        type->text = gameTypeName(settings.modeFlags);
    fitGameTypeList();
    refreshTexts();
    if (callbacks.windowOpened && !modeName)
        callbacks.windowOpened(windowState());
    lockForMode();
}

void ServerOptions::close() {
    if (!mainWindow)
        return;
    if (windows.focus && eventWindow)
        SDL_StopTextInput(eventWindow);
    if (serverSubPage == 1)
        commitAccessEntries();
    serverSubPage = -1;
    windows.focus = nullptr;
    closeAdvServ();
    closeRename();
    closeAdvanced();
    closeNotice();
    windows.modal = nullptr;
    windows.close(mainWindow);
    mainWindow = nullptr;
    botsPageShown = false;
    if (callbacks.windowClosed && !modeName)
        callbacks.windowClosed();
}

void ServerOptions::toggle() {
    if (!mainWindow) {
        open();
        return;
    }
    playSound(kSoundClose);
    close();
}

void ServerOptions::update(std::uint64_t now) {
    windows.update(now);
    runDeferred();
    if (!mainWindow)
        return;
    if (botsPageShown && now - botsRefreshTime >= kRefreshMs) {
        botsRefreshTime = now;
        refreshBots();
        if (!mainWindow)
            return;
    }
    const bool names = serverSubPage == 1;
    const bool teams = serverSubPage == 2 && !renameDialog;
    if ((names || teams) && now - serverRefreshTime >= kRefreshMs) {
        serverRefreshTime = now;
        if (names)
            refreshNameLists();
        else
            refreshTeams();
        if (!mainWindow)
            return;
    }
    if (callbacks.windowChanged && !modeName)
        callbacks.windowChanged(windowState());
}

bool ServerOptions::handleEvent(SDL_Window* window, const SDL_Event& event, int outputWidth, int outputHeight) {
    if (!mainWindow)
        return false;
    if (window)
        eventWindow = window;
    const gui::Window* focusBefore = windows.focus;
    const std::uint32_t focusId = focusBefore ? focusBefore->id : 0;

    bool consumed = false;
    const bool keyDown = event.type == SDL_EVENT_KEY_DOWN;
    const SDL_Keycode key = keyDown ? event.key.key : 0;
    if (keyDown && key == SDLK_ESCAPE && !event.key.repeat) {
        if (notice)
            closeNotice();
        else if (renameDialog)
            closeRename();
        else if (!advancedPage && !advServDialog) {
            playSound(kSoundClose);
            close();
        }
        consumed = true;
    } else if (keyDown && windows.focus && (key == SDLK_TAB || key == SDLK_RETURN || key == SDLK_KP_ENTER)) {
        if (renameDialog) {
            if (gui::Window* ok = renameDialog->find(gui::kDialogOkId))
                onRename(*ok, gui::kClick);
        } else {
            windows.focus = nullptr;
            if (advServDialog)
                commitCompensationValue();
            else if (serverSubPage == 1)
                commitAccessEntries();
        }
        consumed = true;
    } else if (keyDown || event.type == SDL_EVENT_TEXT_INPUT) {
        consumed = windows.handleEvent(event, outputWidth, outputHeight) || focusBefore != nullptr;
    } else if (event.type == SDL_EVENT_MOUSE_MOTION) {
        gui::Window* list = control(kTypeList);
        if (list && !list->has(gui::status::kHidden)) {
            const SDL_FPoint at =
                windows.painter(nullptr, outputWidth, outputHeight).toLayout(event.motion.x, event.motion.y);
            int sx = 0, sy = 0;
            list->screenPosition(sx, sy);
            if (at.x < sx || at.y < sy || at.x >= sx + list->width || at.y >= sy + list->height)
                showGameTypeList(false);
        }
        consumed = windows.handleEvent(event, outputWidth, outputHeight);
    } else if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN) {
        consumed = windows.handleEvent(event, outputWidth, outputHeight);
        if (windows.focus && windows.focus != windows.pressed)
            windows.focus = nullptr;
    } else if (event.type == SDL_EVENT_MOUSE_BUTTON_UP || event.type == SDL_EVENT_MOUSE_WHEEL) {
        consumed = windows.handleEvent(event, outputWidth, outputHeight);
    } else {
        return false;
    }

    if (!mainWindow)
        return consumed;
    // Leaving an entry applies what was typed into it.
    if (focusId == kGameName && windows.focus != focusBefore)
        applyGameName();
    else if ((focusId == kScoreLimit || focusId == kTimeLimit) && windows.focus != focusBefore)
        applyLimit(focusId);
    if (advancedPage)
        refreshRulesButtons();
    if (serverSubPage == 1 && !advServDialog) {
        if (focusBefore && !windows.focus)
            commitAccessEntries();
        refreshPlayerButtons();
    }
    if (mainWindow && (focusBefore != nullptr) != (windows.focus != nullptr))
        setTextInput(windows.focus != nullptr);
    return consumed;
}

std::optional<SDL_FRect> ServerOptions::screenRect(int outputWidth, int outputHeight) const {
    if (!mainWindow)
        return std::nullopt;
    const gui::Painter painter = windows.painter(nullptr, outputWidth, outputHeight);
    return painter.toScreen(mainWindow->x, mainWindow->y, mainWindow->width, mainWindow->height);
}

void ServerOptions::draw(SDL_Renderer* renderer, int outputWidth, int outputHeight) {
    if (mainWindow)
        windows.draw(renderer, outputWidth, outputHeight);
}

void ServerOptions::runDeferred() {
    std::vector<std::function<void()>> queued = std::move(deferred);
    deferred.clear();
    for (const auto& action : queued)
        action();
}

bool ServerOptions::onMessage(gui::Window& control_, int message) {
    const std::uint32_t id = control_.id;
    if (message == gui::kSliderMoved) {
        if (id != kMapSlider)
            return onServerMessage(control_, message);
        gui::Window* list = control(kMapList);
        const auto* range = std::get_if<gui::SliderData>(&control_.data);
        if (control_.type == gui::kVertSlider && list && range) {
            const int count = std::max(0, static_cast<int>(list->rows.size()) - kVisibleMapRows);
            list->topRow = static_cast<std::int32_t>(
                server_page::sliderTopRow(control_.value, range->minimum, range->maximum, count));
        }
        return true;
    }
    if (onServerMessage(control_, message))
        return true;
    if (message != gui::kClick)
        return false;
    if (id != kMapList && id != kTypeList && id != 12126)
        playSound(kSoundClick);

    const auto queue = [this](std::function<void()> action) { deferred.push_back(std::move(action)); };
    switch (id) {
        case kMapList:
            mapRowChosen();
            return true;
        case kTypeButton:
            queue([this] { showGameTypeList(true); });
            return true;
        case kTypeList: {
            const int row = control_.selectedRow;
            queue([this, row] { chooseGameType(row, offeredGameTypes()); });
            return true;
        }
        case kChatBox:
            chatBoxClicked(control_);
            return true;
        case 10141:
            restoreDefaults();
            return true;
        case kStartButton:
            if (!modeName)
                queue([this] { go(); });
            return true;
        case 10146:
            queue([this] { close(); });
            return true;
        case kModeOk:
            if (modeName)
                applyGameName();
            queue([this] { close(); });
            return true;
        case kAdvancedButton:
            queue([this] { openAdvanced(); });
            return true;
        case 10159:
            queue([this] { showPage(1); });
            return true;
        case kGeneralTab:
            queue([this] { showPage(0); });
            return true;
        case 10180:
        case 10181:
            if (gui::Window* list = control(kMapList))
                scrollMapList(list->topRow + (id == 10180 ? -1 : 1));
            return true;
        case 12100:
            queue([this] { showPage(2); });
            return true;
        case 12113:
        case 12114:
        case 12115:
            changeBots(static_cast<int>(id - 12113), -1);
            return true;
        case 12119:
        case 12120:
        case 12121:
            changeBots(static_cast<int>(id - 12119), 1);
            return true;
        case 12123:
        case 12129:
            cycleDifficulty(id == 12129);
            return true;
        case 12126:
            return true;
        case 12127:
            allBotsLeave();
            return true;
        default:
            return false;
    }
}

ServerOptions::SettingsWindow ServerOptions::windowState() const {
    SettingsWindow state;
    const RuleSet allowed;
    state.spells = allowed.spells;
    state.weapons = allowed.weapons;
    state.armor = allowed.armor;
    if (!mainWindow) {
        state.modeWord = static_cast<std::uint16_t>(kArena);
        return state;
    }
    if (const gui::Window* name = control(kGameName))
        state.gameName = qor::strings::toUtf8(name->entryText);
    if (const gui::Window* type = control(kTypeButton))
        if (const std::optional<std::uint32_t> flags = gameTypeNamed(type->text))
            state.modeWord = static_cast<std::uint16_t>(*flags);
    state.spells = editedRules.spells;
    state.weapons = editedRules.weapons;
    state.armor = editedRules.armor;
    if (const std::optional<std::int32_t> score = limitEntry(control(kScoreLimit), 0xFFFF))
        state.lessonLimit = static_cast<std::uint16_t>(*score);
    if (const std::optional<std::int32_t> time = limitEntry(control(kTimeLimit), 0xFF))
        state.timeLimit = *time;
    state.flagByte = chatGame ? 1 : 0;
    if (const gui::Window* list = control(kMapList); server_page::hasRow(list))
        state.mapText = list->rows[static_cast<std::size_t>(list->selectedRow)].text;
    return state;
}

void ServerOptions::applyEdit(const SettingsEdit& edit) {
    if (modeName)
        return;
    if (callbacks.windowChanged)
        callbacks.windowChanged(windowState());
    if (callbacks.editSettings)
        callbacks.editSettings(edit);
}

void ServerOptions::go() {
    // A second press queued in the same frame finds the options closed:
    // the game has been started (or left) once already.
    if (!mainWindow)
        return;
    if (callbacks.windowCommitted)
        callbacks.windowCommitted(windowState());
    if (const gui::Window* name = control(kGameName))
        settings.gameName = qor::server::cutUtf8(qor::strings::toUtf8(name->entryText), kGameNameBytes);
    settings.lessonLimit = limitEntry(control(kScoreLimit), 0xFFFF).value_or(settings.lessonLimit);
    settings.timeLimit = limitEntry(control(kTimeLimit), 0xFF).value_or(settings.timeLimit);

    ServerSettings start = settings;
    start.rules = loadedRules;
    start.teamPlay = (settings.modeFlags & (kCtf | kFlagball)) != 0;
    if (chatGame) {
        start.modeFlags = kChat;
        start.mapName = callbacks.chatMapName ? callbacks.chatMapName() : std::string();
    }
    const auto closeAndStart = [this, start] {
        close();
        if (callbacks.startGame && !start.mapName.empty())
            callbacks.startGame(start);
    };
    if ((flagsAtOpen & kChat) && (settings.modeFlags & (kCtf | kFlagball)) && callbacks.hostSettings) {
        const std::int32_t teams = callbacks.hostSettings().teamCount;
        if (teams <= 1) {
            openNotice("", text("NeedTeams"), kNoticeQuestion, [this, closeAndStart] {
                if (mainWindow)
                    closeAndStart();
            });
            return;
        }
        if (teams > 2) {
            openNotice(text("Notice"), text("TooManyTeams"), kNoticePlain, {});
            return;
        }
    }
    closeAndStart();
}

std::string ServerOptions::text(std::string_view key) const {
    const gui::Resources& r = windows.resources;
    if (std::string found = r.lookUp(key); !found.empty())
        return found;
    if (key.find(':') == std::string_view::npos)
        if (std::string found = r.lookUp("guiserv.c:" + std::string(key)); !found.empty())
            return found;
    return std::string(key);
}

std::string ServerOptions::formatText(std::string_view text, const std::vector<std::string>& strings) {
    std::string out;
    std::size_t next = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '%' && at + 1 < text.size() && next < strings.size()) {
            out += strings[next++];
            at += 2;
            continue;
        }
        out += text[at++];
    }
    return out;
}

gui::Window* ServerOptions::control(std::uint32_t id) const {
    return mainWindow ? mainWindow->find(id) : nullptr;
}

long long ServerOptions::entryNumber(std::u16string_view text) {
    // Saturates far beyond every field, so that any clamp afterwards holds.
    constexpr long long kLimit = 1'000'000'000'000LL;
    std::size_t at = 0;
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
        negative = text[at++] == u'-';
    long long n = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
        n = std::min(kLimit, n * 10 + (text[at] - u'0'));
    return negative ? -n : n;
}

gui::MessageHandler ServerOptions::handlerFor(std::function<bool(gui::Window&, int)> handler) {
    return [handler = std::move(handler)](gui::Window&, int message, gui::Window& sender) { handler(sender, message); };
}

void ServerOptions::giveHandler(gui::Window& root, const gui::MessageHandler& handler) {
    if (!root.children.empty())
        root.onMessage = handler;
    for (const auto& child : root.children)
        giveHandler(*child, handler);
}

void ServerOptions::playSound(std::uint32_t id) const {
    if (windows.resources.playSound)
        windows.resources.playSound(id);
}

void ServerOptions::setTextInput(bool on) {
    if (!eventWindow)
        return;
    if (on)
        SDL_StartTextInput(eventWindow);
    else
        SDL_StopTextInput(eventWindow);
}

} // namespace qorsdl
