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
#include "qorsdl/src/ingame/hud_space.h"
#include "qorsdl/src/screens/death_hint.h"
#include "qorsdl/src/windows/input_config_window.h"
#include "qorsdl/src/windows/options_window.h"

#include "qor/core/files.h"
#include "qor/strings/text_conversion.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qorsdl {

namespace {

bool windowFile(const Process& process, const char* name) {
    std::error_code error;
    return std::filesystem::exists(qor::resolveIgnoringCase(process.gameDir / "window" / name), error);
}

// The options window; without its two window files it stays absent.
void buildOptionsWindow(LiveGame& game, const gui::Resources& resources) {
    if (!windowFile(game.process, "Options.wnd") || !windowFile(game.process, "advidopt.wnd")) {
        logLine("windows: no window/Options.wnd or window/advidopt.wnd (no options window)");
        return;
    }
    OptionsWindow::Callbacks callbacks;
    // Each change is applied at once; qor.cfg is written when the window
    // closes, qorcore.cfg after every change of the program's own settings.
    callbacks.configChanged = [&game](const qor::config::Config& settings) {
        game.process.applyStockSettings(settings);
    };
    callbacks.configClosed = [&game](const qor::config::Config& settings) {
        game.process.applyStockSettings(settings);
        game.process.saveStockSettings();
    };
    callbacks.openBindings = [&game] {
        if (game.process.inputConfig && game.process.bindings)
            game.process.inputConfig->open(game.process.bindings->config);
    };
    callbacks.extrasChanged = [&game](const OptionsWindow::Extras& extras) {
        const ProgramSettings s = programSettingsOf(extras, currentProgramSettings(game.process));
        applyProgramSettings(game, s);
        game.process.writeProgramSettings(currentProgramSettings(game.process));
    };
    callbacks.soundChanged = [&game](const OptionsWindow::SoundSwitches& sound) {
        if (game.process.audio)
            game.process.audio->applyOptions({sound[0], sound[1], sound[2]});
        // Kept as the options' other settings are, for the next run.
        ProgramSettings& kept = game.process.settings;
        kept.soundEffects = sound[0];
        kept.dialog = sound[1];
        kept.music = sound[2];
        game.process.writeProgramSettings(currentProgramSettings(game.process));
    };
    auto window = std::make_unique<OptionsWindow>(resources, game.process.gameDir / "window", std::move(callbacks));
    window->log = [](const std::string& line) { logLine(line); };
    game.process.optionsWindow = std::move(window);
}

// The key-binding window, given the game folder itself. However it closes,
// the options window it was opened from comes back.
void buildInputConfig(App& app, const gui::Resources& resources) {
    Process& process = app.process;
    if (!windowFile(process, "InputCfg.wnd")) {
        logLine("windows: no window/InputCfg.wnd (no key-binding window)");
        return;
    }
    InputConfigWindow::Callbacks callbacks;
    callbacks.apply = [&process](const qor::config::Config& settings) { installBindings(process, settings); };
    callbacks.closed = [&app] { app.openOptions(); };
    auto window = std::make_unique<InputConfigWindow>(resources, process.gameDir, std::move(callbacks));
    window->log = [](const std::string& line) { logLine(line); };
    process.inputConfig = std::move(window);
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
    build("Options.wnd", [&] { buildOptionsWindow(a.game, resources); });
    build("InputCfg.wnd", [&] { buildInputConfig(a, resources); });
    setUpConsole(a);
    setUpChatEntry(a.editing);
    build("QuitMenu.wnd", [&] {
        auto menu = std::make_unique<QuitMenu>(resources, windows, quitMenuCallbacks(a));
        menu->log = [](const std::string& line) { logLine(line); };
        a.game.quitMenu = std::move(menu);
    });
    // The server options are the run's: their callbacks look the host up
    // when called, and the window shows only while one is there.
    a.game.serverOptions = makeServerOptions(a.game, resources);
    a.game.serverOptionsHost = nullptr;
    build("motd.wnd", [&] {
        std::error_code error;
        if (!std::filesystem::exists(qor::resolveIgnoringCase(windows / "motd.wnd"), error))
            throw std::runtime_error("no such window file");
        a.game.motdWindow = std::make_unique<MotdWindow>(resources, windows);
    });
    build("discon.wnd", [&] { makeDisconWindow(a.game, resources); });
    a.game.rankScreen = std::make_unique<RankScreen>(a.process.font.get(), a.process.strings.get());
    setUpMapVote(a.game);
    makeModeUis(a);
    makeMapDownload(a.game, resources);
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
    e.tips = s.tips;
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
    s.tips = e.tips;
    return s;
}

void App::openOptions() {
    if (!process.optionsWindow || !process.bindings)
        return;
    // Without a sound device the window shows the kept switches: showing
    // them on would write them on again at the next change of any.
    const ProgramSettings& kept = process.settings;
    const Audio::Options sound =
        process.audio ? process.audio->options() : Audio::Options{kept.soundEffects, kept.dialog, kept.music};
    OptionsWindow::Extras extras = extrasOf(currentProgramSettings(process));
    if (process.window)
        SDL_GetWindowSizeInPixels(process.window, &extras.windowWidth, &extras.windowHeight);
    process.optionsWindow->open(process.bindings->config, game.session != nullptr, extras,
                                {sound.soundEffects, sound.dialog, sound.music});
}

void installBindings(Process& process, const qor::config::Config& settings) {
    // Applying the settings empties the held keys and rebuilds the bindings.
    process.applyStockSettings(settings);
    process.saveStockSettings();
}

bool gameWindowsEvent(LiveGame& game, const SDL_Event& event) {
    const auto [w, h] = game.process.renderer ? game.process.outputSize() : std::array<int, 2>{0, 0};
    if (game.process.inputConfig && game.process.inputConfig->isOpen) {
        if (game.process.bindings)
            game.process.bindings->heldKeys.clear();
        game.process.inputConfig->handleEvent(event, w, h);
        return event.type != SDL_EVENT_QUIT;
    }
    if (!game.process.optionsWindow || !game.process.optionsWindow->isOpen || event.type == SDL_EVENT_QUIT)
        return serverOptionsEvent(game, event, w, h);
    // A key or button let go while the window is up is let go in the game too.
    if (game.process.bindings && (event.type == SDL_EVENT_KEY_UP || event.type == SDL_EVENT_MOUSE_BUTTON_UP))
        game.process.bindings->heldKeys.clear();
    return game.process.optionsWindow->handleEvent(event, w, h);
}

void drawOptionsWindow(Process& process, int width, int height) {
    if (!process.optionsWindow || !process.renderer)
        return;
    process.optionsWindow->update(SDL_GetTicks());
    process.optionsWindow->draw(process.renderer, width, height);
}

void drawKeyBindingWindow(Process& process, int width, int height) {
    if (!process.inputConfig || !process.renderer)
        return;
    process.inputConfig->update(SDL_GetTicks());
    process.inputConfig->draw(process.renderer, width, height);
}

void gameWindowsFrame(LiveGame& game) {
    if (!game.process.renderer)
        return;
    int w = 0, h = 0;
    SDL_GetCurrentRenderOutputSize(game.process.renderer, &w, &h);
    // Over the menus: the host's settings window, then the options window
    // and the key-binding window it opens.
    drawServerOptions(game, w, h);
    drawOptionsWindow(game.process, w, h);
    drawKeyBindingWindow(game.process, w, h);
}

namespace {

qor::client::HeadlessClient* liveClient(LiveGame& game) {
    return game.session ? &game.session->client : nullptr;
}

// A sender of the live client; nothing once the game is gone.
template <class F>
auto withClient(LiveGame& game, F f) {
    return [&game, f](auto... args) {
        if (auto* client = liveClient(game))
            f(*client, args...);
    };
}

} // namespace

TradeScreens::Actions tradeActions(LiveGame& game) {
    using C = qor::client::HeadlessClient;
    TradeScreens::Actions a;
    a.exitShop = withClient(game, [](C& c) { c.exitShop(); });
    a.buyItem = withClient(game, [](C& c, std::uint16_t id) { c.buyItem(id); });
    a.buyStack = withClient(game, [](C& c, std::uint16_t id, std::uint8_t n) { c.buyStack(id, n); });
    a.sellItem = withClient(game, [](C& c, std::uint16_t id) { c.sellItem(id); });
    a.sellStack = withClient(game, [](C& c, std::uint16_t id, std::uint8_t n) { c.sellStack(id, n); });
    a.repairItem = withClient(game, [](C& c, std::uint16_t id) { c.repairItem(id); });
    a.askSellPrice = withClient(game, [](C& c, std::uint16_t id) { c.askSellPrice(id); });
    a.askRepairCost = withClient(game, [](C& c, std::uint16_t id) { c.askRepairCost(id); });
    a.acceptTrade = withClient(game, [](C& c) { c.acceptTrade(); });
    a.cancelTrade = withClient(game, [](C& c) { c.cancelTrade(); });
    a.withdrawItem = withClient(game, [](C& c, std::uint16_t id) { c.withdrawTradeItem(id); });
    a.answer = withClient(game, [](C& c, std::uint8_t answer) { c.answerDialog(answer); });
    a.requestBookData = withClient(game, [](C& c, std::uint16_t id, std::uint8_t v) { c.sendInfoBookData(id, v); });
    a.text = [&game](const std::string& key) { return tradeText(game, key); };
    a.replaySpeech = [&game] {
        if (!game.process.audio || !game.process.strings)
            return;
        const std::string& key = game.dialogSpeechKey;
        const std::size_t colon = key.find(':');
        const std::string name = colon == std::string::npos ? key : key.substr(colon + 1);
        const auto* label = game.process.strings->find(name);
        if (label && game.dialogVariant < label->strings.size() && !label->strings[game.dialogVariant].extra.empty())
            game.process.audio->playDialog(label->strings[game.dialogVariant].extra, 100);
    };
    a.hasRoom = [&game](std::uint16_t type, int count) { return inventoryHasRoom(game, type, count); };
    a.systemMessage = [&game](const std::string& text) { game.systemMessage(text); };
    return a;
}

std::string tradeText(const LiveGame& game, const std::string& key) {
    if (!game.process.strings)
        return key;
    if (const auto* label = game.process.strings->find(key); label && !label->strings.empty()) {
        const std::string& speech = game.dialogSpeechKey;
        const bool spoken =
            speech.size() > key.size() && speech.ends_with(key) && speech[speech.size() - key.size() - 1] == ':';
        const std::size_t n = spoken && game.dialogVariant < label->strings.size() ? game.dialogVariant : 0;
        return qor::strings::toUtf8(label->strings[n].text);
    }
    return key;
}

bool inventoryHasRoom(const LiveGame& game, std::uint16_t type, int count) {
    if (!game.inventory || !game.session)
        return false;
    const auto& world = game.session->client.world;
    return game.inventory->roomFor(type, count, world, static_cast<int>(world.gameFlags)) > 0;
}

Inventory::Actions inventoryActions(LiveGame& game) {
    using C = qor::client::HeadlessClient;
    Inventory::Actions a;
    a.use = withClient(game, [](C& c, std::uint16_t id) { c.tryUse(id); });
    a.equip = withClient(game, [](C& c, std::uint16_t id) { c.tryEquip(id); });
    a.dequip = withClient(game, [](C& c, std::uint16_t id) { c.tryDequip(id); });
    a.drop = withClient(game, [](C& c, std::uint16_t id, int x, int y) {
        c.tryDrop(id, static_cast<std::uint16_t>(std::clamp(x, 0, 0xFFFF)),
                  static_cast<std::uint16_t>(std::clamp(y, 0, 0xFFFF)));
    });
    a.setQuickWeapon = withClient(game, [](C& c, std::uint16_t id) { c.setSecondaryWeapon(id); });
    // An equipped weapon dragged to the quick slot trades places with the
    // secondary weapon.
    a.swapWeapon = [&game](std::uint16_t) {
        if (auto* client = liveClient(game); client && client->swapWeapons())
            game.process.playSound(895, 100);
    };
    a.weaponKind = [&game](std::uint16_t type) -> int {
        const auto* client = liveClient(game);
        return client ? static_cast<int>(client->weaponKind(type)) : 0;
    };
    return a;
}

void startTradeScreens(LiveGame& game) {
    if (!game.session || !game.inventory || !game.process.itemNames || !game.process.thingArt) {
        game.tradeScreens.reset();
        return;
    }
    game.tradeScreens =
        std::make_unique<TradeScreens>(guiResources(game.process), game.process.gameDir / "window", *game.inventory,
                                       *game.process.itemNames, *game.process.thingArt, tradeActions(game));
    Inventory& inventory = *game.inventory;
    inventory.gameData = &game.process.gameData;
    inventory.names = game.process.itemNames.get();
    // The fist shows only while no weapon is wielded.
    inventory.hideFist = [&game] {
        const auto* client = liveClient(game);
        return client && (client->world.secondaryWeapon != 0 || client->findEquippedWeapon(false).has_value());
    };
    inventory.askCount = [&game](const std::string& label, std::uint16_t type, const std::uint8_t* modifiers, int max,
                                 SDL_FPoint point, Inventory::CountAction action) {
        if (game.tradeScreens)
            game.tradeScreens->askQuantity(label, type, modifiers, max, game.process.screenWidth, point,
                                           game.process.screenHeight, [action](std::int32_t n) {
                                               if (action)
                                                   action(n);
                                           });
    };
    // An item clicked while the shop buys or repairs asks its price.
    inventory.askPrice = [&game](std::uint16_t id) {
        auto* client = liveClient(game);
        if (!client || !game.inventory)
            return;
        if (game.inventory->shopClick == 1)
            client->askSellPrice(id);
        else
            client->askRepairCost(id);
    };
}

void startGameWindows(LiveGame& game) {
    // The trade screens hold the inventory: they go before it is replaced.
    game.tradeScreens.reset();
    if (game.process.thingArt && !game.process.itemNames)
        game.process.itemNames = std::make_unique<ItemNames>(game.process.things, *game.process.thingArt,
                                                             game.process.modifiers, game.process.strings.get());
    // Item ids start over with the new game: every book may be asked for again.
    if (game.process.itemNames)
        game.process.itemNames->clearRequested();
    if (game.process.sprites && !game.process.cursors)
        game.process.cursors = std::make_unique<Cursors>(game.process.things, *game.process.sprites,
                                                         game.process.font.get(), game.process.strings.get());

    if (game.process.thingArt && game.process.sprites) {
        game.inventory =
            std::make_unique<Inventory>(game.process.things, *game.process.thingArt, game.process.modifiers,
                                        game.process.strings.get(), *game.process.sprites, game.process.font.get());
        game.inventory->playSound = [&game](int sound) {
            game.process.playSound(static_cast<std::uint32_t>(sound), 100);
        };
        game.inventory->clearQuickWeapon = [&game] {
            if (auto* client = liveClient(game))
                client->setSecondaryWeapon(0);
        };
        game.creaturePanel = std::make_unique<CreaturePanel>(game.process.things, game.process.strings.get(),
                                                             *game.process.sprites, game.process.font.get());
        game.creaturePanel->sound = [&game](int sound) {
            game.process.playSound(static_cast<std::uint32_t>(sound), 100);
        };
    } else {
        game.inventory.reset();
        game.creaturePanel.reset();
    }
    // The spell bars are the character's own (else the class's defaults);
    // what the last game left of their transient state goes first.
    // A flight out of the old book lands before the book goes, and the
    // last game's casts and missiles are forgotten.
    finishAwardFlight(game);
    game.spellGestures.reset();
    game.missileTracker.clear();
    game.spellBarState.clearSession();
    loadSpellBars(game);
    startBook(game);
    // The scripted input counts from the new game's first frame.
    game.process.gameTests.clockStart = 0;
    // A line being typed in the last game is not sent in the next.
    if (game.chatEntry && game.chatEntry->typing)
        game.chatEntry->close(game.process.window);
    startTradeScreens(game);
}

BookView hudView(const LiveGame& game) {
    BookView view;
    const SpellBarState& state = game.spellBarState;
    view.spellBar = &game.spellBars;
    view.allSets = state.expanded ? 1 : 0;
    view.lastCastSlot = state.lastInvokedSlot;
    view.lastCastFrame = static_cast<std::int32_t>(state.lastInvokedAt);
    view.trapAvailable = state.trapBarShown ? 1 : 0;
    view.trayOpen = state.trapEditorOpen ? 1 : 0;
    view.trapOffset = static_cast<float>(state.trapBarOffset);
    const std::uint64_t now = SDL_GetTicks();
    view.litButton = state.litButton(now);
    view.trapFlash = state.trapButtonLit(now) ? 1 : 0;
    view.bookOpen = game.spellBook && game.spellBook->isOpen ? 1 : 0;
    view.casterWarrior = game.session && game.session->client.world.castersBarForWarriors ? 1 : 0;
    view.potions = game.inventory ? &game.inventory->potions : nullptr;
    return view;
}

void liveWindowsUpdate(LiveGame& game, int width, int height) {
    if (!game.session)
        return;
    spellBarsFrame(game);
    applyBookOptions(game);
    const auto& world = game.session->client.world;
    const std::uint32_t tick = game.process.gameTicks();
    const auto mouse = game.process.mousePosition();
    modeUisUpdate(game);
    if (game.inventory) {
        // --open-inventory: opened once, when the game plays.
        if (game.process.options.openInventory && game.session->client.state == qor::client::ClientState::InGame) {
            game.process.options.openInventory = false;
            if (game.inventory->mode == 0 || game.inventory->mode == 3)
                game.inventory->toggle();
            logLine("inventory: open");
        }
        game.inventory->gameFlags = static_cast<int>(world.gameFlags);
        game.inventory->allClassMaxima = world.allClassMaxima;
        game.inventory->mapLit = game.minimap && game.minimap->shown;
        game.inventory->update(world, tick);
    }
    if (game.creaturePanel)
        game.creaturePanel->update(world, tick, width, height, mouse[0], mouse[1]);
    if (game.tradeScreens)
        game.tradeScreens->update(world, SDL_GetTicks(), tick, game.process.audio && game.process.audio->speaking(),
                                  width, height);
}

namespace {

// The display names of the keys bound to a control, in binding order.
std::vector<std::string> keysOfControl(LiveGame& game, std::string_view control) {
    std::vector<std::string> names;
    if (!game.process.config)
        return names;
    for (const qor::config::Binding& b : game.process.config->bindings)
        if (b.keys.size() == 1 && std::find(b.controls.begin(), b.controls.end(), control) != b.controls.end())
            if (const auto* row = qor::config::keyByCode(b.keys.front()))
                names.push_back(game.process.randomText(row->label));
    return names;
}

// After a death in a network game, how to come back.
void drawNetworkDeathHint(LiveGame& game, int width, int height) {
    if (!game.process.font)
        return;
    const auto text =
        deathHintText(game.session->client.world, keysOfControl(game, "Jump"), keysOfControl(game, "Action"));
    if (text)
        drawDeathHint(game.process.renderer, *game.process.font, *text, width, game.process.videoSizeRect(),
                      hudScale(width, height));
}

} // namespace

namespace {

// A spell or ability dragged from the book or the bar follows the pointer.
void drawDraggedSpell(LiveGame& game, int width, int height) {
    if (!game.hud || !game.process.sprites)
        return;
    std::uint32_t value = 0;
    if (game.spellBook && game.spellBook->pressEntry != 0 &&
        (game.spellBook->pressFromList || game.spellBook->pressFromIcon))
        value = game.spellBook->pressEntry;
    else if (game.spellBarState.drag.on)
        value = static_cast<std::uint32_t>(game.spellBarState.drag.entry.id);
    if (value == 0)
        return;
    const auto& client = game.session->client;
    const bool warriorBar = hudPlayer(client.world, client.localPlayerId, hudView(game)).warriorBar;
    const auto mouse = game.process.mousePosition();
    game.hud->drawDragIcon(game.process.renderer, *game.process.sprites, value, warriorBar, width, mouse[0], mouse[1],
                           height);
}

} // namespace

void drawLiveWindows(LiveGame& game, int width, int height) {
    if (!game.session || !game.process.renderer)
        return;
    // The chat lines show whether or not the interface does, and so does the
    // way back after a death.
    drawChatLines(game, width, height);
    drawNetworkDeathHint(game, width, height);
    // The mode screens lay out with the HUD, shown or not.
    const bool shown = game.hudShown && game.process.renderGui;
    if (!shown) {
        modeUisDrawHud(game, false);
        modeUisDrawScreen(game, false);
        return;
    }
    const auto& client = game.session->client;
    const auto mouse = game.process.mousePosition();
    const bool trading = game.tradeScreens && (game.tradeScreens->shopOpen || game.tradeScreens->tradeOpen);
    // The incantation's gestures, over the world and under the HUD.
    if (game.hud && game.process.sprites && client.state == qor::client::ClientState::InGame)
        game.spellGestures.draw(game.process.renderer, *game.process.sprites, game.process.zoom, width, height,
                                static_cast<std::uint32_t>(clientGameTime(game)));
    if (game.hud && game.process.sprites && !trading) {
        game.hud->gameFlags = static_cast<std::int32_t>(client.world.gameFlags);
        game.hud->draw(game.process.renderer, game.process.font.get(), *game.process.sprites, client.world,
                       client.localPlayerId, hudView(game), width, height, static_cast<int>(game.process.gameTicks()));
    }
    modeUisDrawHud(game, true);
    modeUisDrawScreen(game, true);
    if (game.inventory)
        game.inventory->draw(game.process.renderer, client.world, client.localPlayerId, mouse[0], mouse[1], width,
                             height);
    if (game.creaturePanel && !trading)
        game.creaturePanel->draw(game.process.renderer, client.world, width, height, mouse[0], mouse[1]);
    if (game.tradeScreens)
        game.tradeScreens->draw(game.process.renderer, client.world, width, height);
    drawBook(game, width, height);
    drawAwardFlight(game, width, height);
    drawDraggedSpell(game, width, height);
}

bool liveWindowsEvent(LiveGame& game, const SDL_Event& e, int width, int height) {
    if (!game.session)
        return false;
    auto& client = game.session->client;
    const auto& world = client.world;
    const bool isMouse = e.type == SDL_EVENT_MOUSE_BUTTON_DOWN || e.type == SDL_EVENT_MOUSE_BUTTON_UP ||
                         e.type == SDL_EVENT_MOUSE_WHEEL || e.type == SDL_EVENT_MOUSE_MOTION;
    if (!isMouse)
        return false;
    if (game.tradeScreens && game.tradeScreens->handleEvent(e, world, width, height))
        return true;
    if ((e.type == SDL_EVENT_MOUSE_BUTTON_DOWN || e.type == SDL_EVENT_MOUSE_BUTTON_UP) &&
        e.button.button == SDL_BUTTON_LEFT)
        return leftMouse(game, e.type == SDL_EVENT_MOUSE_BUTTON_DOWN, e.button.x, e.button.y);
    if (bookMouse(game, e, width, height))
        return true;
    const auto mouse = game.process.mousePosition();
    switch (e.type) {
        case SDL_EVENT_MOUSE_WHEEL:
            return game.inventory && e.wheel.y != 0 &&
                   game.inventory->wheel(width, height, e.wheel.y > 0 ? 1 : -1, mouse[0], mouse[1]);
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            if (e.button.button == SDL_BUTTON_RIGHT && game.inventory) {
                Inventory& inventory = *game.inventory;
                const bool overWindow = inventory.mode != 0 && inventory.hitTest(width, height, e.button.x, e.button.y);
                // Over the window it ends identifying; else, on the quick slot,
                // it takes the quick weapon up.
                if (overWindow && inventory.identifyMode) {
                    inventory.clearIdentify();
                    return true;
                }
                if (inventory.overQuickSlot(width, height, e.button.x, e.button.y)) {
                    if (client.swapWeapons())
                        game.process.playSound(895, 100);
                    return true;
                }
                // The right button on the weapon corner swaps in the secondary weapon.
                if (overWindow)
                    return true;
                if (game.inventory->tooltipAt(width, height, world, e.button.x, e.button.y).weaponArea) {
                    if (world.secondaryWeapon != 0 && client.swapWeapons())
                        game.process.playSound(895, 100);
                    return true;
                }
            }
            return false;
        default:
            return false;
    }
}

} // namespace qorsdl
