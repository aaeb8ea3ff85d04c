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
    return std::filesystem::exists(qor::resolveIgnoringCase(app.process.gameDir / "window" / name), error);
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
    callbacks.configChanged = [&app](const qor::config::Config& settings) { app.process.applyStockSettings(settings); };
    callbacks.configClosed = [&app](const qor::config::Config& settings) {
        app.process.applyStockSettings(settings);
        app.process.saveStockSettings();
    };
    callbacks.openBindings = [&app] {
        if (app.process.inputConfig && app.process.bindings)
            app.process.inputConfig->open(app.process.bindings->config);
    };
    callbacks.extrasChanged = [&app](const OptionsWindow::Extras& extras) {
        const ProgramSettings s = programSettingsOf(extras, currentProgramSettings(app));
        applyProgramSettings(app, s);
        app.process.writeProgramSettings(currentProgramSettings(app));
    };
    callbacks.soundChanged = [&app](const OptionsWindow::SoundSwitches& sound) {
        if (app.process.audio)
            app.process.audio->applyOptions({sound[0], sound[1], sound[2]});
    };
    auto window = std::make_unique<OptionsWindow>(resources, app.process.gameDir / "window", std::move(callbacks));
    window->log = [](const std::string& line) { logLine(line); };
    app.process.optionsWindow = std::move(window);
}

// The key-binding window, given the game folder itself.
void buildInputConfig(App& app, const gui::Resources& resources) {
    if (!windowFile(app, "InputCfg.wnd")) {
        logLine("windows: no window/InputCfg.wnd (no key-binding window)");
        return;
    }
    InputConfigWindow::Callbacks callbacks;
    callbacks.apply = [&app](const qor::config::Config& settings) { installBindings(app, settings); };
    auto window = std::make_unique<InputConfigWindow>(resources, app.process.gameDir, std::move(callbacks));
    window->log = [](const std::string& line) { logLine(line); };
    app.process.inputConfig = std::move(window);
}

} // namespace

void makeGameWindows(App* app, const gui::Resources& resources) {
    if (!app)
        return;
    App& a = *app;
    const std::filesystem::path windows = a.process.gameDir / "window";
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
        a.game.quitMenu = std::move(menu);
    });
    // The server options are the run's: their callbacks look the host up
    // when called, and the window shows only while one is there.
    a.game.serverOptions = makeServerOptions(a, resources);
    a.game.serverOptionsHost = nullptr;
    build("motd.wnd", [&] {
        std::error_code error;
        if (!std::filesystem::exists(qor::resolveIgnoringCase(windows / "motd.wnd"), error))
            throw std::runtime_error("no such window file");
        a.game.motdWindow = std::make_unique<MotdWindow>(resources, windows);
    });
    build("discon.wnd", [&] { makeDisconWindow(a, resources); });
    a.game.rankScreen = std::make_unique<RankScreen>(a.process.font.get(), a.process.strings.get());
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
    if (!process.optionsWindow || !process.bindings)
        return;
    const Audio::Options sound = process.audio ? process.audio->options() : Audio::Options{};
    process.optionsWindow->open(process.bindings->config, game.session != nullptr,
                                extrasOf(currentProgramSettings(*this)),
                                {sound.soundEffects, sound.dialog, sound.music});
}

void installBindings(App& app, const qor::config::Config& settings) {
    // Applying the settings empties the held keys and rebuilds the bindings.
    app.process.applyStockSettings(settings);
    app.process.saveStockSettings();
}

bool gameWindowsEvent(App& app, const SDL_Event& event) {
    int w = 0, h = 0;
    if (app.process.renderer)
        SDL_GetCurrentRenderOutputSize(app.process.renderer, &w, &h);
    if (app.process.inputConfig && app.process.inputConfig->isOpen) {
        if (app.process.bindings)
            app.process.bindings->heldKeys.clear();
        app.process.inputConfig->handleEvent(event, w, h);
        return event.type != SDL_EVENT_QUIT;
    }
    if (!app.process.optionsWindow || !app.process.optionsWindow->isOpen || event.type == SDL_EVENT_QUIT)
        return serverOptionsEvent(app, event, w, h);
    // A key or button let go while the window is up is let go in the game too.
    if (app.process.bindings && (event.type == SDL_EVENT_KEY_UP || event.type == SDL_EVENT_MOUSE_BUTTON_UP))
        app.process.bindings->heldKeys.clear();
    return app.process.optionsWindow->handleEvent(event, w, h);
}

void gameWindowsFrame(App& app) {
    if (!app.process.renderer)
        return;
    int w = 0, h = 0;
    SDL_GetCurrentRenderOutputSize(app.process.renderer, &w, &h);
    // The chat entry, then the host's settings window, under the options
    // and key-binding windows.
    if (app.game.session)
        drawChatEntry(app, w, h);
    drawServerOptions(app, w, h);
    if (app.process.inputConfig) {
        app.process.inputConfig->update(SDL_GetTicks());
        app.process.inputConfig->draw(app.process.renderer, w, h);
    }
    if (app.process.optionsWindow) {
        app.process.optionsWindow->update(SDL_GetTicks());
        app.process.optionsWindow->draw(app.process.renderer, w, h);
    }
}

namespace {

qor::client::HeadlessClient* liveClient(App& app) {
    return app.game.session ? &app.game.session->client : nullptr;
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
        if (!app.process.audio || !app.process.strings)
            return;
        const std::string& key = app.game.dialogSpeechKey;
        const std::size_t colon = key.find(':');
        const std::string name = colon == std::string::npos ? key : key.substr(colon + 1);
        const auto* label = app.process.strings->find(name);
        if (label && app.game.dialogVariant < label->strings.size() &&
            !label->strings[app.game.dialogVariant].extra.empty())
            app.process.audio->playDialog(label->strings[app.game.dialogVariant].extra, 100);
    };
    a.hasRoom = [&app](std::uint16_t type, int count) { return inventoryHasRoom(app, type, count); };
    a.systemMessage = [&app](const std::string& text) { app.game.systemMessage(text); };
    return a;
}

std::string tradeText(const App& app, const std::string& key) {
    if (!app.process.strings)
        return key;
    if (const auto* label = app.process.strings->find(key); label && !label->strings.empty()) {
        const std::string& speech = app.game.dialogSpeechKey;
        const bool spoken =
            speech.size() > key.size() && speech.ends_with(key) && speech[speech.size() - key.size() - 1] == ':';
        const std::size_t n = spoken && app.game.dialogVariant < label->strings.size() ? app.game.dialogVariant : 0;
        return qor::strings::toUtf8(label->strings[n].text);
    }
    return key;
}

bool inventoryHasRoom(const App& app, std::uint16_t type, int count) {
    if (!app.game.inventory || !app.game.session)
        return false;
    const auto& world = app.game.session->client.world;
    return app.game.inventory->roomFor(type, count, world, static_cast<int>(world.gameFlags)) > 0;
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
            app.process.playSound(895, 100);
    };
    a.weaponKind = [&app](std::uint16_t type) -> int {
        const auto* client = liveClient(app);
        return client ? static_cast<int>(client->weaponKind(type)) : 0;
    };
    return a;
}

void startTradeScreens(App& app) {
    if (!app.game.session || !app.game.inventory || !app.process.itemNames || !app.process.thingArt) {
        app.game.tradeScreens.reset();
        return;
    }
    app.game.tradeScreens =
        std::make_unique<TradeScreens>(guiResources(app), app.process.gameDir / "window", *app.game.inventory,
                                       *app.process.itemNames, *app.process.thingArt, tradeActions(app));
    Inventory& inventory = *app.game.inventory;
    inventory.gameData = &app.process.gameData;
    inventory.names = app.process.itemNames.get();
    // The fist shows only while no weapon is wielded.
    inventory.hideFist = [&app] {
        const auto* client = liveClient(app);
        return client && (client->world.secondaryWeapon != 0 || client->findEquippedWeapon(false).has_value());
    };
    inventory.askCount = [&app](const std::string& label, std::uint16_t type, const std::uint8_t* modifiers, int max,
                                SDL_FPoint point, Inventory::CountAction action) {
        if (app.game.tradeScreens)
            app.game.tradeScreens->askQuantity(label, type, modifiers, max, app.process.screenWidth, point,
                                               app.process.screenHeight, [action](std::int32_t n) {
                                                   if (action)
                                                       action(n);
                                               });
    };
    // An item clicked while the shop buys or repairs asks its price.
    inventory.askPrice = [&app](std::uint16_t id) {
        auto* client = liveClient(app);
        if (!client || !app.game.inventory)
            return;
        if (app.game.inventory->shopClick == 1)
            client->askSellPrice(id);
        else
            client->askRepairCost(id);
    };
}

void startGameWindows(App& app) {
    // The trade screens hold the inventory: they go before it is replaced.
    app.game.tradeScreens.reset();
    if (app.process.thingArt && !app.process.itemNames)
        app.process.itemNames = std::make_unique<ItemNames>(app.process.things, *app.process.thingArt,
                                                            app.process.modifiers, app.process.strings.get());
    // Item ids start over with the new game: every book may be asked for again.
    if (app.process.itemNames)
        app.process.itemNames->clearRequested();
    if (app.process.sprites && !app.process.cursors)
        app.process.cursors = std::make_unique<Cursors>(app.process.things, *app.process.sprites,
                                                        app.process.font.get(), app.process.strings.get());

    if (app.process.thingArt && app.process.sprites) {
        app.game.inventory =
            std::make_unique<Inventory>(app.process.things, *app.process.thingArt, app.process.modifiers,
                                        app.process.strings.get(), *app.process.sprites, app.process.font.get());
        app.game.inventory->playSound = [&app](int sound) {
            app.process.playSound(static_cast<std::uint32_t>(sound), 100);
        };
        app.game.inventory->clearQuickWeapon = [&app] {
            if (auto* client = liveClient(app))
                client->setSecondaryWeapon(0);
        };
        app.game.creaturePanel = std::make_unique<CreaturePanel>(app.process.things, app.process.strings.get(),
                                                                 *app.process.sprites, app.process.font.get());
        app.game.creaturePanel->sound = [&app](int sound) {
            app.process.playSound(static_cast<std::uint32_t>(sound), 100);
        };
    } else {
        app.game.inventory.reset();
        app.game.creaturePanel.reset();
    }
    // The spell bars are the character's own (else the class's defaults);
    // what the last game left of their transient state goes first.
    // A flight out of the old book lands before the book goes, and the
    // last game's casts and missiles are forgotten.
    finishAwardFlight(app);
    app.game.spellGestures.reset();
    app.game.missileTracker.clear();
    app.game.spellBarState.clearSession();
    loadSpellBars(app);
    startBook(app);
    // The scripted input counts from the new game's first frame.
    app.process.gameTests.clockStart = 0;
    // A line being typed in the last game is not sent in the next.
    if (app.game.chatEntry && app.game.chatEntry->typing)
        app.game.chatEntry->close(app.process.window);
    startTradeScreens(app);
}

BookView hudView(const App& app) {
    BookView view;
    const SpellBarState& state = app.game.spellBarState;
    view.spellBar = &app.game.spellBars;
    view.allSets = state.expanded ? 1 : 0;
    view.lastCastSlot = state.lastInvokedSlot;
    view.lastCastFrame = static_cast<std::int32_t>(state.lastInvokedAt);
    view.trapAvailable = state.trapBarShown ? 1 : 0;
    view.trayOpen = state.trapEditorOpen ? 1 : 0;
    view.trapOffset = static_cast<float>(state.trapBarOffset);
    view.bookOpen = app.game.spellBook && app.game.spellBook->isOpen ? 1 : 0;
    view.casterWarrior = app.game.session && app.game.session->client.world.castersBarForWarriors ? 1 : 0;
    view.potions = app.game.inventory ? &app.game.inventory->potions : nullptr;
    return view;
}

void liveWindowsUpdate(App& app, int width, int height) {
    if (!app.game.session)
        return;
    spellBarsFrame(app);
    applyBookOptions(app);
    const auto& world = app.game.session->client.world;
    const std::uint32_t tick = app.process.gameTicks();
    const auto mouse = app.process.mousePosition();
    modeUisUpdate(app);
    if (app.game.inventory) {
        app.game.inventory->gameFlags = static_cast<int>(world.gameFlags);
        app.game.inventory->update(world, tick);
    }
    if (app.game.creaturePanel)
        app.game.creaturePanel->update(world, tick, width, height, mouse[0], mouse[1]);
    if (app.game.tradeScreens)
        app.game.tradeScreens->update(world, SDL_GetTicks(), tick, app.process.audio && !app.process.audio->quiet(),
                                      width, height);
}

void drawLiveWindows(App& app, int width, int height) {
    if (!app.game.session || !app.process.renderer)
        return;
    // The chat lines show whether or not the interface does.
    drawChatLines(app, width, height);
    // The mode screens lay out with the HUD, shown or not.
    const bool shown = app.game.hudShown && app.process.renderGui;
    if (!shown) {
        modeUisDrawHud(app, false);
        modeUisDrawScreen(app, false);
        return;
    }
    const auto& client = app.game.session->client;
    const auto mouse = app.process.mousePosition();
    const bool trading = app.game.tradeScreens && (app.game.tradeScreens->shopOpen || app.game.tradeScreens->tradeOpen);
    // The incantation's gestures, over the world and under the HUD.
    if (app.game.hud && app.process.sprites && client.state == qor::client::ClientState::InGame)
        app.game.spellGestures.draw(app.process.renderer, *app.process.sprites, app.process.zoom, width, height,
                                    static_cast<std::uint32_t>(clientGameTime(app)));
    if (app.game.hud && app.process.sprites && !trading) {
        app.game.hud->gameFlags = static_cast<std::int32_t>(client.world.gameFlags);
        app.game.hud->draw(app.process.renderer, app.process.font.get(), *app.process.sprites, client.world,
                           client.localPlayerId, hudView(app), width, height,
                           static_cast<int>(app.process.gameTicks()));
    }
    modeUisDrawHud(app, true);
    modeUisDrawScreen(app, true);
    if (app.game.inventory)
        app.game.inventory->draw(app.process.renderer, client.world, client.localPlayerId, mouse[0], mouse[1], width,
                                 height);
    if (app.game.creaturePanel && !trading)
        app.game.creaturePanel->draw(app.process.renderer, client.world, width, height, mouse[0], mouse[1]);
    if (app.game.tradeScreens)
        app.game.tradeScreens->draw(app.process.renderer, client.world, width, height);
    drawBook(app, width, height);
    drawAwardFlight(app, width, height);
}

bool liveWindowsEvent(App& app, const SDL_Event& e, int width, int height) {
    if (!app.game.session)
        return false;
    auto& client = app.game.session->client;
    const auto& world = client.world;
    const bool isMouse = e.type == SDL_EVENT_MOUSE_BUTTON_DOWN || e.type == SDL_EVENT_MOUSE_BUTTON_UP ||
                         e.type == SDL_EVENT_MOUSE_WHEEL || e.type == SDL_EVENT_MOUSE_MOTION;
    if (!isMouse)
        return false;
    if (app.game.tradeScreens && app.game.tradeScreens->handleEvent(e, world, width, height))
        return true;
    if ((e.type == SDL_EVENT_MOUSE_BUTTON_DOWN || e.type == SDL_EVENT_MOUSE_BUTTON_UP) &&
        e.button.button == SDL_BUTTON_LEFT)
        return leftMouse(app, e.type == SDL_EVENT_MOUSE_BUTTON_DOWN, e.button.x, e.button.y);
    if (bookMouse(app, e, width, height))
        return true;
    const auto mouse = app.process.mousePosition();
    switch (e.type) {
        case SDL_EVENT_MOUSE_WHEEL:
            return app.game.inventory && e.wheel.y != 0 &&
                   app.game.inventory->wheel(width, height, e.wheel.y > 0 ? 1 : -1, mouse[0], mouse[1]);
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            if (e.button.button == SDL_BUTTON_RIGHT && app.game.inventory) {
                // The right button on the weapon corner swaps in the secondary weapon.
                if (app.game.inventory->mode != 0 && app.game.inventory->hitTest(width, height, e.button.x, e.button.y))
                    return true;
                if (app.game.inventory->tooltipAt(width, height, world, e.button.x, e.button.y).weaponArea) {
                    if (world.secondaryWeapon != 0 && client.swapWeapons())
                        app.process.playSound(895, 100);
                    return true;
                }
            }
            return false;
        default:
            return false;
    }
}

} // namespace qorsdl
