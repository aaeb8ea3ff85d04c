#include "qorsdl/src/app/cinematics_setup.h"
#include "qorsdl/src/app/mode_screens_setup.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/award_flight.h"
#include "qorsdl/src/app/game_input.h"
#include "qorsdl/src/app/host_save.h"
#include "qorsdl/src/app/live_join.h"
#include "qorsdl/src/app/solo_death.h"
#include "qorsdl/src/cinematics/cinematics.h"
#include "qorsdl/src/spells/spell_book.h"

#include "qor/player/spell_sets.h"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <utility>

namespace qorsdl {

// Every member looks its part of the application up when it is called, so
// that a part gone by then makes it do nothing.
Cinematics::Callbacks cinematicsCallbacks(App& app) {
    Cinematics::Callbacks cb;
    // The interface as the player had it before a cinematic took it away.
    auto shownBefore = std::make_shared<std::optional<bool>>();
    cb.hideInterface = [&app, shownBefore](bool hidden) {
        if (hidden) {
            if (!*shownBefore)
                *shownBefore = app.game.hudShown;
            app.game.hudShown = false;
        } else if (*shownBefore) {
            app.game.hudShown = **shownBefore;
            shownBefore->reset();
        }
    };
    cb.leaveGame = [&app] {
        soloDeathChoice(app, "quits");
        if (app.game.session)
            app.game.session->beginLeave();
    };
    cb.completedClasses = [&app] { return app.process.trackData(); };
    cb.setCompletedClasses = [&app](int bits) { app.process.setTrackData(static_cast<std::uint8_t>(bits)); };
    cb.playMovie = [&app](const std::string& name, std::function<void()> then) {
        app.process.playMovie(name, 0, std::move(then));
    };
    cb.localPlayerStatus = [&app] { return app.game.localPlayerStatus(); };
    cb.makeGui = [&app] {
        const std::uint8_t characterClass = app.game.characterInfo ? app.game.characterInfo->characterClass : 0;
        return qor::player::makeGui(app.game.spellBars, characterClass);
    };
    cb.resetGui = [&app] {
        finishAwardFlight(app);
        app.game.spellBars = {};
    };
    cb.applyGui = [&app](const qor::player::Gui& gui) { app.game.spellBars = qor::player::spellSetsFromGui(gui); };
    cb.fileInfo = [&app] { return app.game.characterInfo.value_or(qor::player::FileInfo{}); };
    cb.applyFileInfo = [&app](const qor::player::FileInfo& info) { app.game.characterInfo = info; };
    cb.closeSpellBook = [&app] {
        if (app.game.spellBook && app.game.spellBook->isOpen)
            app.game.spellBook->close(false);
    };
    // A spell or an item held by the pointer (the same test the tooltip makes).
    cb.isDragging = [&app] {
        return app.game.spellBarState.drag.on || (app.game.inventory && app.game.inventory->dragging);
    };
    cb.localPlayerId = [&app]() -> std::uint16_t {
        return app.game.session ? app.game.session->client.localPlayerId : 0;
    };
    // The load menu refuses a save while the client's state word says so.
    cb.savingRefused = [&app] { return app.game.session && app.game.localPlayerFlag(); };
    // Before the game is saved: what the pointer drags goes back, the spell
    // sets fold away, and a spell flying to the bar lands.
    cb.dropDragged = [&app] {
        if (app.game.inventory && app.game.inventory->dragging)
            app.game.inventory->cancelDrag();
        app.game.spellBarState.drag = {};
        app.game.spellBarState.expanded = false;
    };
    cb.finishInventoryAction = [&app] { finishAwardFlight(app); };
    // A loaded game starts with none of the last one's texts.
    cb.gameLoaded = [&app] {
        if (app.process.console)
            app.process.console->lines.clear();
        app.game.chatLines.clear();
    };
    cb.playerName = [&app](std::uint16_t id) -> std::optional<std::string> {
        if (!app.game.session)
            return std::nullopt;
        const auto& names = app.game.session->client.playerNames;
        const auto it = names.find(id);
        return it != names.end() ? std::optional<std::string>(it->second) : std::nullopt;
    };
    if (!app.game.localHost)
        return cb;
    cb.setPaused = [&app](int pause, std::uint32_t reason) {
        if (app.game.localHost)
            app.game.localHost->setPaused(pause, reason);
    };
    cb.postToHost = [&app](std::function<void()> work) {
        if (app.game.localHost)
            app.game.localHost->runOnHost(std::move(work));
    };
    cb.loadGame = [&app](const std::string& name) {
        soloDeathChoice(app, "loads " + name);
        return app.game.localHost && app.game.localHost->loadGame(name);
    };
    cb.detachFromHost = [&app] {
        if (app.game.localHost)
            app.game.localHost->setFrontEnd(nullptr);
    };
    cb.inventoryRoom = [&app](std::uint16_t type, int count) {
        if (!app.game.inventory || !app.game.session)
            return qor::server::HostClient::kNoItemLimit;
        const auto& world = app.game.session->client.world;
        return app.game.inventory->roomFor(type, count, world, static_cast<int>(world.gameFlags));
    };
    cb.inventoryWeapons = [&app] {
        qor::server::InventoryLayout layout;
        if (!app.game.inventory || !app.game.session)
            return layout;
        const auto& world = app.game.session->client.world;
        layout.order = app.game.inventory->grid.orderedIds();
        layout.secondaryWeapon = world.secondaryWeapon;
        layout.lastQuiver = world.lastQuiver;
        return layout;
    };
    cb.clearInventoryWeapons = [&app] {
        if (!app.game.session)
            return;
        auto& world = app.game.session->client.world;
        world.secondaryWeapon = 0;
        world.lastQuiver = 0;
    };
    cb.mapCellExplored = [&app](int x, int y) { return mapRemembersWall(app, x, y) ? 1 : 0; };
    cb.objectKnown = [&app](std::uint16_t id) { return mapRemembersObject(app, id) ? 1 : 0; };
    cb.saveGame = [&app](const std::string& name) {
        if (app.game.localHost)
            app.game.localHost->saveGame(name);
    };
    cb.setBriefingShown = [&app](std::uint8_t shown) {
        if (app.game.localHost)
            app.game.localHost->setKeptByte(shown);
        return 0;
    };
    return cb;
}

namespace {

// What the host thread knows of the screen between two meetings.
ClientView cinematicsView(const Cinematics& c) {
    ClientView view;
    view.mapDrawn = c.mapDrawn();
    view.wideScreenOn = c.hudHidden();
    view.barsShown = c.barsShown();
    view.briefingShown = c.inBriefingSequence();
    return view;
}

// The inventory's cells and the client's two weapon fields, for the host's
// questions between two meetings; unknown without an inventory.
void addInventoryView(const App& app, ClientView& view) {
    if (!app.game.inventory || !app.game.session)
        return;
    const auto& world = app.game.session->client.world;
    const auto cells = app.game.inventory->snapshot(static_cast<int>(world.gameFlags));
    for (std::size_t i = 0; i < view.cells.size() && i < cells.size(); ++i) {
        InventoryCell& cell = view.cells[i];
        cell.type = cells[i].type;
        cell.count = cells[i].count;
        cell.capacity = cells[i].limit;
        cell.flag = static_cast<std::uint8_t>(cells[i].stackable != 0);
    }
    view.inventoryKnown = true;
    view.secondaryWeapon = world.secondaryWeapon;
    view.lastQuiver = world.lastQuiver;
}

} // namespace

void LiveGame::quitGame() {
    if (!session)
        return;
    auto& client = session->client;
    if ((client.world.gameFlags & 0x1000u) != 0 && !localHost) {
        if (!quitSaveAsked) {
            quitSaveAsked = true;
            const std::uint16_t id = client.localPlayerId;
            client.sendReliable({0xC1, static_cast<std::uint8_t>(id & 0xFF), static_cast<std::uint8_t>(id >> 8)});
            SDL_Log("quit: our save asked for first");
            return;
        }
        SDL_Log("quit: at once");
    }
    session->beginLeave();
}

void startCinematics(App& app) {
    if (!app.game.session)
        return;
    app.game.quitSaveAsked = false;
    QuestWindows::Hooks hooks;
    hooks.continueGame = [&app] {
        if (app.game.session)
            app.game.session->client.sendReliable({0xF0, 3});
    };
    hooks.quit = [&app] { app.game.quitGame(); };
    app.game.questWindows =
        std::make_unique<QuestWindows>(guiResources(app), app.process.gameDir / "window", std::move(hooks));
    app.game.cinematics.reset();
    app.game.cinematics = std::make_unique<Cinematics>(guiResources(app), app.process.gameDir, app.process.audio.get(),
                                                       cinematicsCallbacks(app));
    app.game.cinematics->setSaveFolder(app.process.saveRoot);
    if (app.game.localHost) {
        app.game.localHost->setFrontEnd(&app.game.cinematics->link());
        // The messages the client has read go before the host's calls that
        // came after them.
        app.game.localHost->setClientHooks(
            [&app] {
                ClientView view = app.game.cinematics ? cinematicsView(*app.game.cinematics) : ClientView{};
                view.awardFlightOn = app.game.awardFlight.on;
                addInventoryView(app, view);
                return view;
            },
            [&app] {
                if (app.game.cinematics)
                    app.game.cinematics->handleMessages();
            });
    }
    app.game.session->client.messageTap = [&app](bool outgoing, std::span<const std::uint8_t> message) {
        if (outgoing || message.empty())
            return;
        if (app.game.cinematics)
            app.game.cinematics->onMessage(message.data(), message.size());
        serverMessageText(app, message);
    };
    app.game.session->client.characterFile = characterBytes(app.game.characterFile);
    if (app.game.quitMenu)
        app.game.quitMenu->reset();
}

void updateCinematics(App& app) {
    if (app.game.questWindows && app.game.session) {
        const auto& world = app.game.session->client.world;
        QuestWindows::Record record;
        record.noticeOn = world.warpGuiShown;
        record.noticeCount = static_cast<int>(world.warpGuiCount);
        record.generators = world.questOver[0];
        record.secrets = world.questOver[1];
        record.kills = world.questOver[2];
        record.overFrame = static_cast<int>(world.questOverFrame);
        record.overCount = static_cast<int>(world.questOverCount);
        // A mode screen's words replace the game-over screen's while it gives them.
        app.game.questWindows->titleOverride = {};
        if (const auto words = modeUisGameOverText(app))
            app.game.questWindows->titleOverride = {true, words->title, words->text, words->keepDetail, words->hidden};
        app.game.questWindows->update(record, static_cast<int>(world.currentFrame), app.game.localHost != nullptr,
                                      SDL_GetTicks());
    }
    if (!app.game.cinematics)
        return;
    const bool worldVisible = app.process.mapView != nullptr && !app.game.holdingWorld;
    app.game.cinematics->update(SDL_GetTicks(), worldVisible, app.process.screenHeight, playerClass(app));
}

void drawCinematicsWorld(App& app) {
    if (app.game.cinematics)
        app.game.cinematics->drawWorldEffects(app.process.renderer, app.process.screenWidth, app.process.screenHeight);
}

void drawCinematicsScreen(App& app) {
    if (app.game.questWindows)
        app.game.questWindows->draw(app.process.renderer, app.process.screenWidth, app.process.screenHeight);
    if (!app.game.cinematics)
        return;
    if (app.game.cinematics->active())
        app.game.cinematics->draw(app.process.renderer, app.process.screenWidth, app.process.screenHeight);
    app.game.cinematics->drawScreenEffects(app.process.renderer, app.process.screenWidth, app.process.screenHeight);
}

bool questWindowsEvent(App& app, const SDL_Event& event) {
    return app.game.session && app.game.questWindows &&
           app.game.questWindows->handleEvent(event, app.process.screenWidth, app.process.screenHeight);
}

} // namespace qorsdl
