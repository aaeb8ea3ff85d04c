#include "qorsdl/src/app/live_join.h"
#include "qorsdl/src/app/mode_screens_setup.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/cinematics_setup.h"
#include "qorsdl/src/app/edit_session.h"
#include "qorsdl/src/app/game_windows.h"
#include "qorsdl/src/app/host_save.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/log_file.h"
#include "qorsdl/src/app/mode_clients.h"

#include "qor/content/packs_in_use.h"
#include "qor/core/files.h"
#include "qor/player/player_file.h"
#include "qor/tables/modifier_db.h"

#include <fmt/format.h>

#include <iterator>
#include <string_view>
#include <utility>

namespace qorsdl {

qor::client::PlayerProfile clientProfile(const LiveGame& game) {
    qor::client::PlayerProfile profile;
    profile.name = game.process.playerSetup.name;
    profile.playerClass = static_cast<std::uint8_t>(game.process.playerSetup.playerClass);
    // The character's look goes with the join: the host shows it to everyone
    // (and back to this player's own doll).
    for (std::size_t i = 0; i < game.process.playerSetup.colours.size(); ++i)
        for (std::size_t j = 0; j < 3; ++j)
            profile.appearance[i * 3 + j] = game.process.playerSetup.colours[i][j];
    profile.account = game.process.playerSetup.account;
    profile.quest = game.process.playerSetup.quest ? 1 : 0;
    profile.password = game.joinPassword;
    profile.viewWidth = static_cast<std::uint32_t>(game.process.screenWidth);
    profile.viewHeight = static_cast<std::uint32_t>(game.process.screenHeight);
    return profile;
}

namespace {

bool makeSession(LiveGame& game, FrontMenus& front, const std::string& address, const JoinFlags& flags) {
    try {
        game.session = std::make_unique<LiveSession>(
            address, clientProfile(game), game.process.things, game.process.gameDir, game.process.mapCacheDir,
            flags.expectExtension, flags.stockHost, flags.hostKey, LiveSession::Clock{}, logLine);
        return true;
    } catch (const std::exception& e) {
        logLine(fmt::format("join {}: {}", address, e.what()));
        if (front.browser)
            front.browser->notice = "Couldn't join " + address + " (see " + logFileShown() + ")";
        game.session.reset();
        return false;
    }
}

// The modifiers a default outfit is dressed in on this side: the host makes
// the new character's street clothes and first weapon with them and tells
// the client only which pieces it dressed, so the doll and the sprites
// would show them in no colour without these numbers.
void tellOutfitModifiers(qor::client::World& world, const qor::things::ModifierDb& modifiers) {
    if (const auto* colour = modifiers.find("UserColor1"))
        world.outfitColourOffset = colour->id;
    const auto idOf = [&](std::string_view name) -> std::uint8_t {
        const auto* m = modifiers.find(name);
        return m ? m->id : std::uint8_t{255};
    };
    world.defaultWeaponColours = {idOf("ArmorQuality1"), idOf("Material1"), idOf("Replenishment1")};
}

} // namespace

JoinFlags joinFlagsFor(const BrowserScreen* browser, const std::string& address) {
    JoinFlags flags;
    if (!browser)
        return flags;
    // The selected record, when it is the game being joined.
    const qor::lobby::FoundGame* row =
        browser->selectedAddress() == address ? &browser->rows[static_cast<std::size_t>(browser->selected)] : nullptr;
    if (row && row->extension) {
        const auto& e = *row->extension;
        flags.expectExtension = (e.hostFeatures & 0x20) || e.minLevel != 0 || e.keyId != 0;
        flags.hostKey = e.keyId;
    }
    flags.stockHost = browser->stockAnswer(address) ? 1 : 0;
    return flags;
}

bool setUpLiveSession(App& app, const std::string& address) {
    // A session client of any earlier set-up is stale from here on.
    ++app.game.liveSetUps;
    if (app.game.localHost && ownHostAddress(app.game.localHost->boundPort()) == address) {
        try {
            app.game.localHost->withGame([&](qor::server::GameHost& hosted) { joinOwnHost(app, address, hosted); });
        } catch (const std::exception& e) {
            logLine(fmt::format("join {}: {}", address, e.what()));
            return false;
        }
    } else if (!makeSession(app.game, app.front, address, joinFlagsFor(app.front.browser.get(), address))) {
        return false;
    }
    app.game.gameAddress = address;
    // The game draws its own pointer when the pointer set has one.
    app.process.ownPointer = app.process.cursors && app.process.cursors->find(0);
    app.game.session->onEvent = [&app](const qor::client::ClientEvent& event) { onClientEvent(app.editing, event); };
    tellOutfitModifiers(app.game.session->client.world, app.process.modifiers);
    app.game.session->client.modifiers = &app.process.modifiers;
    app.game.session->client.onSaveData = [&app](std::span<const std::uint8_t> bytes) {
        keepHostSave(app.game, bytes);
    };
    startGameWindows(app.game);
    startCinematics(app.game);
    startModeClients(app.game);
    makeSessionClient(app.editing);
    bindModeUis(app.game);
    // The menus' sounds stop and their music waits on the stack for the
    // game's end; the level's own music starts when the host names it.
    if (app.process.audio)
        app.process.audio->enterSession();
    logLine(fmt::format("qorsdl {}: joining {} as {}", programVersion, address, app.process.playerSetup.name));
    return true;
}

std::vector<std::uint8_t> characterBytes(const std::filesystem::path& file) {
    if (file.empty())
        return {};
    // Opened without waiting (a FIFO is refused) and no larger than a
    // character file can be.
    try {
        return qor::readFile(file, qor::player::maxPlayerFileBytes);
    } catch (const std::exception& e) {
        logLine(fmt::format("character file not sent: {}", e.what()));
        return {};
    }
}

std::optional<PackRefusal> packRefusal(const LiveGame& game) {
    if (!game.session || !game.session->server)
        return std::nullopt;
    const qor::content::PacksInUse own = qor::content::packsInUse();
    PackRefusal packs;
    packs.hostTypes = game.session->server->packTypes;
    packs.hostPacks = game.session->server->packsText;
    packs.ownTypes = own.digest;
    packs.ownAdd = own.addedTypeCount > 0;
    return packs;
}

bool joinOwnHost(App& app) {
    if (!app.game.localHost)
        return false;
    LocalHost& host = *app.game.localHost;
    if (!makeSession(app.game, app.front, "127.0.0.1:" + std::to_string(host.boundPort()), JoinFlags{}))
        return false;
    LiveSession& session = *app.game.session;
    host.setLocalClient(0x7F000001, session.gamePort(), true);
    session.onHostDatagram = [&host](std::span<const std::uint8_t> d) { host.onClientDatagram(d.data(), d.size()); };
    session.afterReceive = [&host] { host.flushToSync(); };
    session.beforeSend = [&host] { host.refreshView(); };
    return true;
}

} // namespace qorsdl
