#include "qorsdl/src/app/cinematics_setup.h"
#include "qorsdl/src/app/mode_screens_setup.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/award_flight.h"
#include "qorsdl/src/app/host_save.h"
#include "qorsdl/src/app/live_join.h"
#include "qorsdl/src/app/log_file.h"
#include "qorsdl/src/app/solo_death.h"
#include "qorsdl/src/app/spell_bars.h"
#include "qorsdl/src/app/spell_book.h"
#include "qorsdl/src/cinematics/cinematics.h"
#include "qorsdl/src/ingame/inventory.h"
#include "qorsdl/src/movie/movie_player.h"
#include "qorsdl/src/screens/quit_menu.h"
#include "qorsdl/src/server_options/server_options.h"
#include "qorsdl/src/spells/spell_book.h"
#include "qorsdl/src/windows/options_window.h"

#include "qor/player/spell_sets.h"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <utility>

namespace qorsdl {

// Every member looks its part of the application up when it is called, so
// that a part gone by then makes it do nothing.
Cinematics::Callbacks cinematicsCallbacks(LiveGame& game) {
    Cinematics::Callbacks cb;
    // The interface as the player had it before a cinematic took it away:
    // whether it was drawn and which of the game's windows were open. A
    // window left open would keep taking clicks while nothing of it shows.
    struct Before {
        bool shown = true, book = false, inventory = false, quitMenu = false, serverOptions = false;
    };
    auto before = std::make_shared<std::optional<Before>>();
    cb.hideInterface = [&game, before](bool hidden) {
        if (hidden) {
            if (*before)
                return;
            Before b;
            b.shown = game.hudShown;
            b.book = game.spellBook && game.spellBook->isOpen;
            b.inventory = game.inventory && (game.inventory->mode == 1 || game.inventory->mode == 2);
            b.quitMenu = game.quitMenu && game.quitMenu->showing();
            b.serverOptions = game.serverOptions && game.serverOptions->isOpen();
            *before = b;
            if (b.book)
                game.spellBook->close(false);
            if (b.inventory)
                game.inventory->toggle();
            if (b.quitMenu)
                game.quitMenu->hide();
            if (b.serverOptions)
                game.serverOptions->close();
            // The options window is the player's, not the game's: it is
            // closed and not brought back.
            if (game.process.optionsWindow && game.process.optionsWindow->isOpen)
                game.process.optionsWindow->close();
            game.hudShown = false;
            return;
        }
        if (!*before)
            return;
        const Before b = **before;
        before->reset();
        game.hudShown = b.shown;
        if (b.book && game.spellBook && !game.spellBook->isOpen)
            game.spellBook->open(playerView(game));
        if (b.inventory && game.inventory && game.inventory->mode != 1 && game.inventory->mode != 2)
            game.inventory->toggle();
        if (b.quitMenu && game.quitMenu && !game.quitMenu->showing())
            game.quitMenu->toggle();
        if (b.serverOptions && game.serverOptions && !game.serverOptions->isOpen())
            game.serverOptions->open();
    };
    cb.leaveGame = [&game] {
        soloDeathChoice(game, "quits");
        if (game.session)
            game.session->beginLeave();
    };
    cb.completedClasses = [&game] { return game.process.trackData(); };
    cb.setCompletedClasses = [&game](int bits) { game.process.setTrackData(static_cast<std::uint8_t>(bits)); };
    cb.playMovie = [&game](const std::string& name, std::function<void()> then) {
        // A movie of a running game is skipped by Escape only: a click meant
        // for the game does not cut the ending short.
        game.process.playMovie(name, MoviePlayer::EscapeOnly, std::move(then));
    };
    cb.localPlayerStatus = [&game] { return game.localPlayerStatus(); };
    cb.makeGui = [&game] {
        const std::uint8_t characterClass = game.characterInfo ? game.characterInfo->characterClass : 0;
        return qor::player::makeGui(game.spellBars, characterClass);
    };
    // A loaded save without bars of its own: the bar folds away first, so
    // the set shown is the one chosen before it opened; then every slot and
    // trap entry is emptied, and the chosen set, trap and spare byte stay.
    cb.resetGui = [&game] {
        finishAwardFlight(game);
        setSpellBarExpanded(game, false);
        for (auto& set : game.spellBars.sets)
            set.fill({});
        for (auto& trap : game.spellBars.trapSets)
            trap.fill({});
    };
    cb.applyGui = [&game](const qor::player::Gui& gui) { game.spellBars = qor::player::spellSetsFromGui(gui); };
    cb.fileInfo = [&game] { return game.characterInfo.value_or(qor::player::FileInfo{}); };
    cb.applyFileInfo = [&game](const qor::player::FileInfo& info) { game.characterInfo = info; };
    cb.closeSpellBook = [&game] {
        if (game.spellBook && game.spellBook->isOpen)
            game.spellBook->close(false);
    };
    // A spell or an item held by the pointer (the same test the tooltip makes).
    cb.isDragging = [&game] { return game.spellBarState.drag.on || (game.inventory && game.inventory->dragging); };
    cb.localPlayerId = [&game]() -> std::uint16_t { return game.session ? game.session->client.localPlayerId : 0; };
    // The load menu refuses a save while the client's state word says so.
    cb.savingRefused = [&game] { return game.session && game.localPlayerFlag(); };
    // Before the game is saved: what the pointer drags goes back, the spell
    // sets fold away, and a spell flying to the bar lands.
    cb.dropDragged = [&game] {
        if (game.inventory && game.inventory->dragging)
            game.inventory->cancelDrag();
        game.spellBarState.drag = {};
        game.spellBarState.expanded = false;
    };
    cb.finishInventoryAction = [&game] { finishAwardFlight(game); };
    // A loaded game starts with none of the last one's texts.
    cb.gameLoaded = [&game] {
        if (game.process.console)
            game.process.console->lines.clear();
        game.chatLines.clear();
    };
    cb.playerName = [&game](std::uint16_t id) -> std::optional<std::string> {
        if (!game.session)
            return std::nullopt;
        const auto& names = game.session->client.playerNames;
        const auto it = names.find(id);
        return it != names.end() ? std::optional<std::string>(it->second) : std::nullopt;
    };
    if (!game.localHost)
        return cb;
    cb.setPaused = [&game](int pause, std::uint32_t reason) {
        if (game.localHost)
            game.localHost->setPaused(pause, reason);
    };
    cb.postToHost = [&game](std::function<void()> work) {
        if (game.localHost)
            game.localHost->runOnHost(std::move(work));
    };
    cb.loadGame = [&game](const std::string& name) {
        soloDeathChoice(game, "loads " + name);
        return game.localHost && game.localHost->loadGame(name);
    };
    cb.detachFromHost = [&game] {
        if (game.localHost)
            game.localHost->setFrontEnd(nullptr);
    };
    cb.inventoryRoom = [&game](std::uint16_t type, int count) {
        if (!game.inventory || !game.session)
            return qor::server::HostClient::kNoItemLimit;
        const auto& world = game.session->client.world;
        return game.inventory->roomFor(type, count, world, static_cast<int>(world.gameFlags));
    };
    cb.inventoryWeapons = [&game] {
        qor::server::InventoryLayout layout;
        if (!game.inventory || !game.session)
            return layout;
        const auto& world = game.session->client.world;
        layout.order = game.inventory->grid.orderedIds();
        layout.secondaryWeapon = world.secondaryWeapon;
        layout.lastQuiver = world.lastQuiver;
        return layout;
    };
    cb.clearInventoryWeapons = [&game] {
        if (!game.session)
            return;
        auto& world = game.session->client.world;
        world.secondaryWeapon = 0;
        world.lastQuiver = 0;
    };
    cb.mapCellExplored = [&game](int x, int y) { return mapRemembersWall(game, x, y) ? 1 : 0; };
    cb.objectKnown = [&game](std::uint16_t id) { return mapRemembersObject(game, id) ? 1 : 0; };
    cb.saveGame = [&game](const std::string& name) {
        if (game.localHost)
            game.localHost->saveGame(name);
    };
    cb.setBriefingShown = [&game](std::uint8_t shown) {
        if (game.localHost)
            game.localHost->setKeptByte(shown);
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
void addInventoryView(const LiveGame& game, ClientView& view) {
    if (!game.inventory || !game.session)
        return;
    const auto& world = game.session->client.world;
    const auto cells = game.inventory->snapshot(static_cast<int>(world.gameFlags));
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
    // A guest of a quest leaves with his character: the host is asked for
    // its save first, and the client leaves once the save is in. A second
    // quit before then leaves at once.
    // The player who hosts ends his game with his leave.
    if ((client.world.gameFlags & 0x1000u) == 0 || localHost) {
        session->beginLeave(localHost != nullptr);
        return;
    }
    if (client.saveRequested) {
        logLine("quit: at once");
        session->beginLeave();
        return;
    }
    logLine("quit: our save asked for first");
    client.saveAndLeave();
}

void startCinematics(LiveGame& game) {
    if (!game.session)
        return;
    QuestWindows::Hooks hooks;
    hooks.continueGame = [&game] {
        if (game.session)
            game.session->client.requestRespawn();
    };
    hooks.quit = [&game] { game.quitGame(); };
    game.questWindows =
        std::make_unique<QuestWindows>(guiResources(game.process), game.process.gameDir / "window", std::move(hooks));
    game.cinematics.reset();
    game.cinematics = std::make_unique<Cinematics>(guiResources(game.process), game.process.gameDir,
                                                   game.process.audio.get(), cinematicsCallbacks(game));
    game.cinematics->setSaveFolder(game.process.saveRoot);
    if (game.localHost) {
        game.localHost->setFrontEnd(&game.cinematics->link());
        // The messages the client has read go before the host's calls that
        // came after them.
        game.localHost->setClientHooks(
            [&game] {
                ClientView view = game.cinematics ? cinematicsView(*game.cinematics) : ClientView{};
                view.awardFlightOn = game.awardFlight.on;
                addInventoryView(game, view);
                return view;
            },
            [&game] {
                if (game.cinematics)
                    game.cinematics->handleMessages();
            });
    }
    game.session->client.messageTap = [&game](bool outgoing, std::span<const std::uint8_t> message) {
        if (outgoing || message.empty())
            return;
        if (game.cinematics)
            game.cinematics->onMessage(message.data(), message.size());
        serverMessageText(game, message);
    };
    game.session->client.characterFile = characterBytes(game.characterFile);
    if (game.quitMenu)
        game.quitMenu->reset();
}

void updateCinematics(LiveGame& game) {
    if (game.questWindows && game.session) {
        const auto& world = game.session->client.world;
        QuestWindows::Record record;
        record.noticeOn = world.warpGuiShown;
        record.noticeCount = static_cast<int>(world.warpGuiCount);
        record.generators = world.questOver[0];
        record.secrets = world.questOver[1];
        record.kills = world.questOver[2];
        record.overFrame = static_cast<int>(world.questOverFrame);
        record.overCount = static_cast<int>(world.questOverCount);
        // A mode screen's words replace the game-over screen's while it gives them.
        game.questWindows->titleOverride = {};
        if (const auto words = modeUisGameOverText(game))
            game.questWindows->titleOverride = {true, words->title, words->text, words->keepDetail, words->hidden};
        game.questWindows->update(record, static_cast<int>(world.currentFrame), game.localHost != nullptr,
                                  SDL_GetTicks());
    }
    if (!game.cinematics)
        return;
    const bool worldVisible = game.process.mapView != nullptr && !game.holdingWorld;
    game.cinematics->update(SDL_GetTicks(), worldVisible, game.process.screenHeight, game.playerClass());
}

void drawCinematicsWorld(LiveGame& game) {
    if (game.cinematics)
        game.cinematics->drawWorldEffects(game.process.renderer, game.process.screenWidth, game.process.screenHeight);
}

void drawQuestWindows(LiveGame& game) {
    if (game.questWindows)
        game.questWindows->draw(game.process.renderer, game.process.screenWidth, game.process.screenHeight);
}

void drawCinematicsScreen(LiveGame& game) {
    if (game.cinematics && game.cinematics->active())
        game.cinematics->draw(game.process.renderer, game.process.screenWidth, game.process.screenHeight);
}

void drawCinematicsEffects(LiveGame& game) {
    if (!game.cinematics)
        return;
    // The black a map's intro starts with would hide the download window,
    // the one thing on screen before the map is there.
    if (game.session && game.session->client.state == qor::client::ClientState::Downloading)
        return;
    game.cinematics->drawScreenEffects(game.process.renderer, game.process.screenWidth, game.process.screenHeight);
}

bool questWindowsEvent(LiveGame& game, const SDL_Event& event) {
    return game.session && game.questWindows &&
           game.questWindows->handleEvent(event, game.process.screenWidth, game.process.screenHeight);
}

} // namespace qorsdl
