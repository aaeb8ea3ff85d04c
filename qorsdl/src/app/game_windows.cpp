#include "qorsdl/src/app/game_windows.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/award_flight.h"
#include "qorsdl/src/app/console_wiring.h"
#include "qorsdl/src/app/game_chat.h"
#include "qorsdl/src/app/game_frame.h"
#include "qorsdl/src/app/game_input.h"
#include "qorsdl/src/app/game_mouse.h"
#include "qorsdl/src/app/game_screens.h"
#include "qorsdl/src/app/map_vote_setup.h"
#include "qorsdl/src/app/mode_screens_setup.h"
#include "qorsdl/src/app/server_options_setup.h"
#include "qorsdl/src/app/small_screens.h"
#include "qorsdl/src/app/spell_book.h"
#include "qorsdl/src/windows/input_config_window.h"
#include "qorsdl/src/windows/options_window.h"

#include "qor/core/files.h"
#include "qor/strings/text_conversion.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

namespace qorsdl {

namespace {

bool windowFile(const App& app, const char* name) {
    std::error_code error;
    return std::filesystem::exists(qor::resolveIgnoringCase(app.gameDir / "window" / name), error);
}

// The options window; without its two window files it stays absent.
void buildOptionsWindow(App& app, const gui::Resources& resources) {
    if (!windowFile(app, "Options.wnd") || !windowFile(app, "advidopt.wnd")) {
        logLine("windows: no window/Options.wnd or window/advidopt.wnd (no options window)");
        return;
    }
    OptionsWindow::Callbacks callbacks;
    // Each change is applied at once; qor.cfg is written when the window
    // closes, qorcore.cfg after every change of the program's own settings.
    callbacks.configChanged = [&app](const qor::config::Config& settings) { app.applyStockSettings(settings); };
    callbacks.configClosed = [&app](const qor::config::Config& settings) {
        app.applyStockSettings(settings);
        app.saveStockSettings();
    };
    callbacks.openBindings = [&app] {
        if (app.inputConfig && app.bindings)
            app.inputConfig->open(app.bindings->config);
    };
    callbacks.extrasChanged = [&app](const OptionsWindow::Extras& extras) {
        const ProgramSettings s = programSettingsOf(extras, currentProgramSettings(app));
        applyProgramSettings(app, s);
        app.writeProgramSettings(currentProgramSettings(app));
    };
    callbacks.soundChanged = [&app](const OptionsWindow::SoundSwitches& sound) {
        if (app.audio)
            app.audio->applyOptions({sound[0], sound[1], sound[2]});
    };
    auto window = std::make_unique<OptionsWindow>(resources, app.gameDir / "window", std::move(callbacks));
    window->log = [](const std::string& line) { logLine(line); };
    app.optionsWindow = std::move(window);
}

// The key-binding window, given the game folder itself.
void buildInputConfig(App& app, const gui::Resources& resources) {
    if (!windowFile(app, "InputCfg.wnd")) {
        logLine("windows: no window/InputCfg.wnd (no key-binding window)");
        return;
    }
    InputConfigWindow::Callbacks callbacks;
    callbacks.apply = [&app](const qor::config::Config& settings) { installBindings(app, settings); };
    auto window = std::make_unique<InputConfigWindow>(resources, app.gameDir, std::move(callbacks));
    window->log = [](const std::string& line) { logLine(line); };
    app.inputConfig = std::move(window);
}

} // namespace

void makeGameWindows(App* app, const gui::Resources& resources) {
    if (!app)
        return;
    App& a = *app;
    const std::filesystem::path windows = a.gameDir / "window";
    // A window whose file is missing or malformed is left absent with one
    // line; the others are built all the same.
    auto build = [](const char* file, auto&& make) {
        try {
            make();
        } catch (const std::exception& e) {
            logLine(fmt::format("{}: {}", file, e.what()));
        }
    };
    build("Options.wnd", [&] { buildOptionsWindow(a, resources); });
    build("InputCfg.wnd", [&] { buildInputConfig(a, resources); });
    setUpConsole(a);
    setUpChatEntry(a);
    build("QuitMenu.wnd", [&] {
        auto menu = std::make_unique<QuitMenu>(resources, windows, quitMenuCallbacks(a));
        menu->log = [](const std::string& line) { logLine(line); };
        a.quitMenu = std::move(menu);
    });
    // The server options are the run's: their callbacks look the host up
    // when called, and the window shows only while one is there.
    a.serverOptions = makeServerOptions(a, resources);
    a.serverOptionsHost = nullptr;
    build("motd.wnd", [&] {
        std::error_code error;
        if (!std::filesystem::exists(qor::resolveIgnoringCase(windows / "motd.wnd"), error))
            throw std::runtime_error("no such window file");
        a.motdWindow = std::make_unique<MotdWindow>(resources, windows);
    });
    build("discon.wnd", [&] { makeDisconWindow(a, resources); });
    a.rankScreen = std::make_unique<RankScreen>(a.font.get(), a.strings.get());
    setUpMapVote(a);
    makeModeUis(a);
    makeMapDownload(a, resources);
}

OptionsWindow::Extras extrasOf(const ProgramSettings& s) {
    OptionsWindow::Extras e;
    e.frameRate = s.frameRate;
    e.bloom = s.bloom;
    e.perPixelLight = s.perPixelLight;
    e.smoothEffects = s.smoothEffects;
    e.hdSpellFx = s.hdSpellFx;
    e.smoothing = s.smoothing;
    e.hdImages = s.hdImages;
    e.hdPackAvailable = s.hdPackAvailable;
    e.gamma = s.gamma;
    e.gpuRenderer = s.effectsAvailable;
    e.mouseAccel = s.mouseAccel;
    e.mouseSpeed = s.mouseSpeed;
    e.mouseSpeed3D = s.mouseSpeed3D;
    e.view3dActive = s.view3dOn;
    e.killFeed = s.killFeed;
    e.display = s.display;
    e.vsync = s.vsync;
    e.serverUpdateRate = s.serverUpdateRate;
    e.serverMapVote = s.serverMapVote;
    e.exactMaths = s.exactMaths;
    e.pendingChanges = s.pendingChanges;
    e.weatherEffects = s.weatherEffects;
    return e;
}

ProgramSettings programSettingsOf(const OptionsWindow::Extras& e, ProgramSettings s) {
    s.frameRate = e.frameRate;
    s.bloom = e.bloom;
    s.perPixelLight = e.perPixelLight;
    s.smoothEffects = e.smoothEffects;
    s.hdSpellFx = e.hdSpellFx;
    s.smoothing = e.smoothing;
    s.hdImages = e.hdImages;
    s.gamma = e.gamma;
    s.mouseAccel = e.mouseAccel;
    s.mouseSpeed = e.mouseSpeed;
    s.mouseSpeed3D = e.mouseSpeed3D;
    s.killFeed = e.killFeed;
    s.display = e.display;
    s.vsync = e.vsync;
    s.serverUpdateRate = e.serverUpdateRate;
    s.serverMapVote = e.serverMapVote;
    s.exactMaths = e.exactMaths;
    s.pendingChanges = e.pendingChanges;
    s.weatherEffects = e.weatherEffects;
    return s;
}

void App::openOptions() {
    if (!optionsWindow || !bindings)
        return;
    const Audio::Options sound = audio ? audio->options() : Audio::Options{};
    optionsWindow->open(bindings->config, session != nullptr, extrasOf(currentProgramSettings(*this)),
                        {sound.soundEffects, sound.dialog, sound.music});
}

void installBindings(App& app, const qor::config::Config& settings) {
    // Applying the settings empties the held keys and rebuilds the bindings.
    app.applyStockSettings(settings);
    app.saveStockSettings();
}

bool gameWindowsEvent(App& app, const SDL_Event& event) {
    int w = 0, h = 0;
    if (app.renderer)
        SDL_GetCurrentRenderOutputSize(app.renderer, &w, &h);
    if (app.inputConfig && app.inputConfig->isOpen) {
        if (app.bindings)
            app.bindings->heldKeys.clear();
        app.inputConfig->handleEvent(event, w, h);
        return event.type != SDL_EVENT_QUIT;
    }
    if (!app.optionsWindow || !app.optionsWindow->isOpen || event.type == SDL_EVENT_QUIT)
        return serverOptionsEvent(app, event, w, h);
    // A key or button let go while the window is up is let go in the game too.
    if (app.bindings && (event.type == SDL_EVENT_KEY_UP || event.type == SDL_EVENT_MOUSE_BUTTON_UP))
        app.bindings->heldKeys.clear();
    return app.optionsWindow->handleEvent(event, w, h);
}

void gameWindowsFrame(App& app) {
    if (!app.renderer)
        return;
    int w = 0, h = 0;
    SDL_GetCurrentRenderOutputSize(app.renderer, &w, &h);
    // The chat entry, then the host's settings window, under the options
    // and key-binding windows.
    if (app.session)
        drawChatEntry(app, w, h);
    drawServerOptions(app, w, h);
    if (app.inputConfig) {
        app.inputConfig->update(SDL_GetTicks());
        app.inputConfig->draw(app.renderer, w, h);
    }
    if (app.optionsWindow) {
        app.optionsWindow->update(SDL_GetTicks());
        app.optionsWindow->draw(app.renderer, w, h);
    }
}

namespace {

qor::client::HeadlessClient* liveClient(App& app) {
    return app.session ? &app.session->client : nullptr;
}

// A sender of the live client; nothing once the game is gone.
template <class F>
auto withClient(App& app, F f) {
    return [&app, f](auto... args) {
        if (auto* client = liveClient(app))
            f(*client, args...);
    };
}

} // namespace

TradeScreens::Actions tradeActions(App& app) {
    using C = qor::client::HeadlessClient;
    TradeScreens::Actions a;
    a.exitShop = withClient(app, [](C& c) { c.exitShop(); });
    a.buyItem = withClient(app, [](C& c, std::uint16_t id) { c.buyItem(id); });
    a.buyStack = withClient(app, [](C& c, std::uint16_t id, std::uint8_t n) { c.buyStack(id, n); });
    a.sellItem = withClient(app, [](C& c, std::uint16_t id) { c.sellItem(id); });
    a.sellStack = withClient(app, [](C& c, std::uint16_t id, std::uint8_t n) { c.sellStack(id, n); });
    a.repairItem = withClient(app, [](C& c, std::uint16_t id) { c.repairItem(id); });
    a.askSellPrice = withClient(app, [](C& c, std::uint16_t id) { c.askSellPrice(id); });
    a.askRepairCost = withClient(app, [](C& c, std::uint16_t id) { c.askRepairCost(id); });
    a.acceptTrade = withClient(app, [](C& c) { c.acceptTrade(); });
    a.cancelTrade = withClient(app, [](C& c) { c.cancelTrade(); });
    a.withdrawItem = withClient(app, [](C& c, std::uint16_t id) { c.withdrawTradeItem(id); });
    a.answer = withClient(app, [](C& c, std::uint8_t answer) { c.answerDialog(answer); });
    a.requestBookData = withClient(app, [](C& c, std::uint16_t id, std::uint8_t v) { c.sendInfoBookData(id, v); });
    a.text = [&app](const std::string& key) { return tradeText(app, key); };
    a.replaySpeech = [&app] {
        if (!app.audio || !app.strings)
            return;
        const std::string& key = app.dialogSpeechKey;
        const std::size_t colon = key.find(':');
        const std::string name = colon == std::string::npos ? key : key.substr(colon + 1);
        const auto* label = app.strings->find(name);
        if (label && app.dialogVariant < label->strings.size() && !label->strings[app.dialogVariant].extra.empty())
            app.audio->playDialog(label->strings[app.dialogVariant].extra, 100);
    };
    a.hasRoom = [&app](std::uint16_t type, int count) { return inventoryHasRoom(app, type, count); };
    a.systemMessage = [&app](const std::string& text) { app.systemMessage(text); };
    return a;
}

std::string tradeText(const App& app, const std::string& key) {
    if (!app.strings)
        return key;
    if (const auto* label = app.strings->find(key); label && !label->strings.empty()) {
        const std::string& speech = app.dialogSpeechKey;
        const bool spoken =
            speech.size() > key.size() && speech.ends_with(key) && speech[speech.size() - key.size() - 1] == ':';
        const std::size_t n = spoken && app.dialogVariant < label->strings.size() ? app.dialogVariant : 0;
        return qor::strings::toUtf8(label->strings[n].text);
    }
    return key;
}

bool inventoryHasRoom(const App& app, std::uint16_t type, int count) {
    if (!app.inventory || !app.session)
        return false;
    const auto& world = app.session->client.world;
    return app.inventory->roomFor(type, count, world, static_cast<int>(world.gameFlags)) > 0;
}

Inventory::Actions inventoryActions(App& app) {
    using C = qor::client::HeadlessClient;
    Inventory::Actions a;
    a.use = withClient(app, [](C& c, std::uint16_t id) { c.tryUse(id); });
    a.equip = withClient(app, [](C& c, std::uint16_t id) { c.tryEquip(id); });
    a.dequip = withClient(app, [](C& c, std::uint16_t id) { c.tryDequip(id); });
    a.drop = withClient(app, [](C& c, std::uint16_t id, int x, int y) {
        c.tryDrop(id, static_cast<std::uint16_t>(std::clamp(x, 0, 0xFFFF)),
                  static_cast<std::uint16_t>(std::clamp(y, 0, 0xFFFF)));
    });
    a.setQuickWeapon = withClient(app, [](C& c, std::uint16_t id) { c.setSecondaryWeapon(id); });
    // An equipped weapon dragged to the quick slot trades places with the
    // secondary weapon.
    a.swapWeapon = [&app](std::uint16_t) {
        if (auto* client = liveClient(app); client && client->swapWeapons())
            app.playSound(895, 100);
    };
    a.weaponKind = [&app](std::uint16_t type) -> int {
        const auto* client = liveClient(app);
        return client ? static_cast<int>(client->weaponKind(type)) : 0;
    };
    return a;
}

void startTradeScreens(App& app) {
    if (!app.session || !app.inventory || !app.itemNames || !app.thingArt) {
        app.tradeScreens.reset();
        return;
    }
    app.tradeScreens = std::make_unique<TradeScreens>(guiResources(app), app.gameDir / "window", *app.inventory,
                                                      *app.itemNames, *app.thingArt, tradeActions(app));
    Inventory& inventory = *app.inventory;
    inventory.gameData = &app.gameData;
    inventory.names = app.itemNames.get();
    // The fist shows only while no weapon is wielded.
    inventory.hideFist = [&app] {
        const auto* client = liveClient(app);
        return client && (client->world.secondaryWeapon != 0 || client->findEquippedWeapon(false).has_value());
    };
    inventory.askCount = [&app](const std::string& label, std::uint16_t type, const std::uint8_t* modifiers, int max,
                                SDL_FPoint point, Inventory::CountAction action) {
        if (app.tradeScreens)
            app.tradeScreens->askQuantity(label, type, modifiers, max, app.screenWidth, point, app.screenHeight,
                                          [action](std::int32_t n) {
                                              if (action)
                                                  action(n);
                                          });
    };
    // An item clicked while the shop buys or repairs asks its price.
    inventory.askPrice = [&app](std::uint16_t id) {
        auto* client = liveClient(app);
        if (!client || !app.inventory)
            return;
        if (app.inventory->shopClick == 1)
            client->askSellPrice(id);
        else
            client->askRepairCost(id);
    };
}

void startGameWindows(App& app) {
    // The trade screens hold the inventory: they go before it is replaced.
    app.tradeScreens.reset();
    if (app.thingArt && !app.itemNames)
        app.itemNames = std::make_unique<ItemNames>(app.things, *app.thingArt, app.modifiers, app.strings.get());
    // Item ids start over with the new game: every book may be asked for again.
    if (app.itemNames)
        app.itemNames->clearRequested();
    if (app.sprites && !app.cursors)
        app.cursors = std::make_unique<Cursors>(app.things, *app.sprites, app.font.get(), app.strings.get());

    if (app.thingArt && app.sprites) {
        app.inventory = std::make_unique<Inventory>(app.things, *app.thingArt, app.modifiers, app.strings.get(),
                                                    *app.sprites, app.font.get());
        app.inventory->playSound = [&app](int sound) { app.playSound(static_cast<std::uint32_t>(sound), 100); };
        app.inventory->clearQuickWeapon = [&app] {
            if (auto* client = liveClient(app))
                client->setSecondaryWeapon(0);
        };
        app.creaturePanel =
            std::make_unique<CreaturePanel>(app.things, app.strings.get(), *app.sprites, app.font.get());
        app.creaturePanel->sound = [&app](int sound) { app.playSound(static_cast<std::uint32_t>(sound), 100); };
    } else {
        app.inventory.reset();
        app.creaturePanel.reset();
    }
    // The spell bars are the character's own (else the class's defaults);
    // what the last game left of their transient state goes first.
    // A flight out of the old book lands before the book goes, and the
    // last game's casts and missiles are forgotten.
    finishAwardFlight(app);
    app.spellGestures.reset();
    app.missileTracker.clear();
    app.spellBarState.clearSession();
    loadSpellBars(app);
    startBook(app);
    // The scripted input counts from the new game's first frame.
    app.gameTests.clockStart = 0;
    // A line being typed in the last game is not sent in the next.
    if (app.chatEntry && app.chatEntry->typing)
        app.chatEntry->close(app.window);
    startTradeScreens(app);
}

BookView hudView(const App& app) {
    BookView view;
    const SpellBarState& state = app.spellBarState;
    view.spellBar = &app.spellBars;
    view.allSets = state.expanded ? 1 : 0;
    view.lastCastSlot = state.lastInvokedSlot;
    view.lastCastFrame = static_cast<std::int32_t>(state.lastInvokedAt);
    view.trapAvailable = state.trapBarShown ? 1 : 0;
    view.trayOpen = state.trapEditorOpen ? 1 : 0;
    view.trapOffset = static_cast<float>(state.trapBarOffset);
    view.bookOpen = app.spellBook && app.spellBook->isOpen ? 1 : 0;
    view.casterWarrior = app.session && app.session->client.world.castersBarForWarriors ? 1 : 0;
    view.potions = app.inventory ? &app.inventory->potions : nullptr;
    return view;
}

void liveWindowsUpdate(App& app, int width, int height) {
    if (!app.session)
        return;
    spellBarsFrame(app);
    applyBookOptions(app);
    const auto& world = app.session->client.world;
    const std::uint32_t tick = app.gameTicks();
    const auto mouse = app.mousePosition();
    modeUisUpdate(app);
    if (app.inventory) {
        app.inventory->gameFlags = static_cast<int>(world.gameFlags);
        app.inventory->update(world, tick);
    }
    if (app.creaturePanel)
        app.creaturePanel->update(world, tick, width, height, mouse[0], mouse[1]);
    if (app.tradeScreens)
        app.tradeScreens->update(world, SDL_GetTicks(), tick, app.audio && !app.audio->quiet(), width, height);
}

void drawLiveWindows(App& app, int width, int height) {
    if (!app.session || !app.renderer)
        return;
    // The chat lines show whether or not the interface does.
    drawChatLines(app, width, height);
    // The mode screens lay out with the HUD, shown or not.
    const bool shown = app.hudShown && app.renderGui;
    if (!shown) {
        modeUisDrawHud(app, false);
        modeUisDrawScreen(app, false);
        return;
    }
    const auto& client = app.session->client;
    const auto mouse = app.mousePosition();
    const bool trading = app.tradeScreens && (app.tradeScreens->shopOpen || app.tradeScreens->tradeOpen);
    // The incantation's gestures, over the world and under the HUD.
    if (app.hud && app.sprites && client.state == qor::client::ClientState::InGame)
        app.spellGestures.draw(app.renderer, *app.sprites, app.zoom, width, height,
                               static_cast<std::uint32_t>(clientGameTime(app)));
    if (app.hud && app.sprites && !trading) {
        app.hud->gameFlags = static_cast<std::int32_t>(client.world.gameFlags);
        app.hud->draw(app.renderer, app.font.get(), *app.sprites, client.world, client.localPlayerId, hudView(app),
                      width, height, static_cast<int>(app.gameTicks()));
    }
    modeUisDrawHud(app, true);
    modeUisDrawScreen(app, true);
    if (app.inventory)
        app.inventory->draw(app.renderer, client.world, client.localPlayerId, mouse[0], mouse[1], width, height);
    if (app.creaturePanel && !trading)
        app.creaturePanel->draw(app.renderer, client.world, width, height, mouse[0], mouse[1]);
    if (app.tradeScreens)
        app.tradeScreens->draw(app.renderer, client.world, width, height);
    drawBook(app, width, height);
    drawAwardFlight(app, width, height);
}

bool liveWindowsEvent(App& app, const SDL_Event& e, int width, int height) {
    if (!app.session)
        return false;
    auto& client = app.session->client;
    const auto& world = client.world;
    const bool isMouse = e.type == SDL_EVENT_MOUSE_BUTTON_DOWN || e.type == SDL_EVENT_MOUSE_BUTTON_UP ||
                         e.type == SDL_EVENT_MOUSE_WHEEL || e.type == SDL_EVENT_MOUSE_MOTION;
    if (!isMouse)
        return false;
    if (app.tradeScreens && app.tradeScreens->handleEvent(e, world, width, height))
        return true;
    if ((e.type == SDL_EVENT_MOUSE_BUTTON_DOWN || e.type == SDL_EVENT_MOUSE_BUTTON_UP) &&
        e.button.button == SDL_BUTTON_LEFT)
        return leftMouse(app, e.type == SDL_EVENT_MOUSE_BUTTON_DOWN, e.button.x, e.button.y);
    if (bookMouse(app, e, width, height))
        return true;
    const auto mouse = app.mousePosition();
    switch (e.type) {
        case SDL_EVENT_MOUSE_WHEEL:
            return app.inventory && e.wheel.y != 0 &&
                   app.inventory->wheel(width, height, e.wheel.y > 0 ? 1 : -1, mouse[0], mouse[1]);
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            if (e.button.button == SDL_BUTTON_RIGHT && app.inventory) {
                // The right button on the weapon corner swaps in the secondary weapon.
                if (app.inventory->mode != 0 && app.inventory->hitTest(width, height, e.button.x, e.button.y))
                    return true;
                if (app.inventory->tooltipAt(width, height, world, e.button.x, e.button.y).weaponArea) {
                    if (world.secondaryWeapon != 0 && client.swapWeapons())
                        app.playSound(895, 100);
                    return true;
                }
            }
            return false;
        default:
            return false;
    }
}

} // namespace qorsdl
