// The host as a whole: what it is built from, the fixed-step clock that
// drives the world, the hooks through which the world calls back, and what
// one step and one full world frame do on the host's side.

#include "server/host/game_host.h"

#include "server/host/game_rules.h"

#include "server/host/host_rules.h"
#include "server/host/solo_quest.h"
#include "server/host/solo_save_seams.h"

#include "server/world/rounding_scope.h"

#include "qor/core/files.h"
#include "qor/core/rounding.h"
#include "qor/map/map_file.h"
#include "qor/strings/one_line.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace qor::server {

namespace {

GameHost::Options checkedOptions(GameHost::Options options) {
    if (!options.gameData)
        throw std::invalid_argument("GameHost: no gamedata.bin loaded");
    // Slots are (peer - 1) & 31: more than 32 players would share them.
    options.maxPlayers = std::clamp<std::uint32_t>(options.maxPlayers, 1, 32);
    options.coopPlayers = std::clamp<std::int32_t>(options.coopPlayers, 0, 31);
    options.stepMultiplier = std::clamp<std::uint32_t>(options.stepMultiplier, 1, 4);
    // A line of the host's log or of its notices is one line, whatever a
    // player put into the names and texts it quotes.
    for (std::function<void(const std::string&)>* sink : {&options.logSink, &options.noticeSink})
        if (*sink)
            *sink = [inner = std::move(*sink)](const std::string& line) { inner(qor::strings::oneLine(line)); };
    return options;
}

std::uint32_t steadySeed() {
    const auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const auto seed = static_cast<std::uint32_t>(ticks % 2147483647u);
    return seed == 0 ? 1 : seed;
}

Simulation::Options simulationOptions(const GameHost::Options& o, const WorldSeams& seams) {
    Simulation::Options s;
    s.seams = &seams;
    s.stepsPerFrame = o.stepMultiplier;
    s.seed = o.seed ? *o.seed : steadySeed();
    s.modifiers = o.modifiers;
    s.gameData = o.gameData;
    s.flags = o.solo ? 0x800u : (o.gameFlags | 0x32000u);
    s.ruleFlags = o.switches; // the world's copy of the host switch word
    s.strings = o.strings;
    s.scoreLimits = o.defaultLessonLimits;
    s.timeLimits = o.defaultTimeLimits;
    s.monsters = o.monsters;
    s.soundSets = o.soundSets;
    // A frame's datagram carries so many sounds; the rest of a crowded frame
    // is dropped, and a sound without sample files is never recorded.
    s.soundLimit = 0x80;
    s.roundTowardZero = o.roundTowardZero;
    return s;
}

qor::net::HostTransport::Config transportConfig(const GameHost::Options& o) {
    qor::net::HostTransport::Config c;
    c.maxPeers = o.solo ? o.coopPlayers + 1 : static_cast<std::int32_t>(o.maxPlayers);
    // The join password is the access settings' (accessChanged): the
    // transport keeps none of its own, so that unticking the password box
    // opens the game.
    return c;
}

} // namespace

GameHost::GameHost(const qor::things::ThingDb& things, const std::filesystem::path& firstMap, Options opts)
    : options(checkedOptions(std::move(opts))),
      rules_(std::make_unique<HostRules>(installedSeams())),
      sim_(things, simulationOptions(options, rules_->seams)),
      transport(transportConfig(options)),
      xfers_(
          [this](std::uint8_t peer, std::vector<std::uint8_t> bytes, bool reliable) {
              if (reliable) {
                  sendReliable(peer, bytes);
              } else {
                  sendUnreliable(peer, bytes);
                  flushPeer(peer);
              }
          },
          [this](std::uint8_t peer) {
              const auto endpoint = transport.peerEndpoint(peer);
              return endpoint ? endpoint->address : 0u;
          }) {
    sim_.clientWork = [this] {
        transport.frame = static_cast<std::int32_t>(world().frame);
        transport.dropStalePending();
        pumpClientEvents();
    };
    sim_.periodicWork = [this] { reportLatencyTick(); };
    sim_.nextMapWork = [this] { loadNextMap(); };
    sim_.frameStart = [this] { onWorldFrame(); };
    sim_.questPlayerHook = [this](Fight& ctx, ServerObject& player) { sendCharacterSave(ctx, player); };
    sim_.hostsOwnPlayer = [this](const ServerObject& unit) {
        const std::optional<std::uint8_t> peer = frontEndPeer();
        const auto it = peer ? clients.find(*peer) : clients.end();
        return it != clients.end() && it->second.objectId == unit.id;
    };
    sim_.idlePlayerHook = [this](Fight& ctx, ServerObject& player) { dismissPlayer(ctx, player); };
    soloSaveSeams_ = std::make_unique<SoloSaveSeams>(sim_);
    if (options.solo && !options.saveFolder.empty()) {
        sim_.savePath = options.saveFolder;
        sim_.saveHook = [this](const std::string& name, ServerObject* player) { return saveGameHook(name, player); };
    }

    mapCycleOn = options.mapCycleSwitch != 0;
    cycleFile = options.mapCycleFile;
    mapVotesOn = options.mapVotesSwitch != 0;

    const qor::map::MapFile map = qor::map::MapFile::load(firstMap, options.keys);
    mapPath = mapSource = firstMap;
    mapName = firstMap.filename().string();
    mapCrc = stockMapCrc = map.crc;
    // Companions of a continued solo game check their own stock copy of the
    // map, not the saved one.
    if (options.solo && options.coopPlayers > 0 && !options.soloSaveName.empty()) {
        const std::filesystem::path stock =
            qor::resolveIgnoringCase(mapFilePath(mapsFolder(), firstMap.stem().string()));
        std::error_code ec;
        if (std::filesystem::is_regular_file(stock, ec)) {
            try {
                stockMapCrc = qor::map::MapFile::load(stock, options.keys).crc;
            } catch (const std::exception&) {
                // An unreadable stock copy leaves the saved map's own.
            }
        }
    }

    // A solo game continued from a save starts on the saved copy of its map:
    // the first load restores it (the player comes back at his save mark).
    if (options.solo && !options.soloSaveName.empty()) {
        sim_.restoreRequested = 1;
        sim_.restoreName = firstMap.string();
    }
    sim_.loadMap(map, mapName);
    World& w = world();
    if (options.playersCantDie)
        setPlayersImmortal(true);
    if (options.scoreless)
        setScoreless(true);
    if (options.firstObjectId)
        w.nextObjectId = *options.firstObjectId;
    if (options.solo) {
        // The solo player and its default outfit take the ids right after
        // the reserved one.
        reservedPlayerId = w.nextObjectId;
        reservedIdPending = awaitingSoloPlayer = true;
        std::uint32_t outfit = 0;
        for (const char* type : {"StreetShirt", "StreetPants", "StreetSneakers"})
            outfit += things.find(type) ? 1 : 0;
        outfit += (things.find("Sword") || things.find("StaffWooden")) ? 1 : 0;
        w.nextObjectId += 1 + outfit;
    }
    w.anyClassPickup = options.pickupAnyClass;
    w.noMapRespawns = options.noMapRespawns;
    // A game mode's switches for the players. Its alert-monsters switch
    // stays in the options: no rule of the host reads it, and the
    // creatures' all-round sight is a world option of its own.
    w.allClassPlayers = options.multiclass ? 1 : 0;
    w.keepCarried = options.keepThingsOnDeath ? 1 : 0;
    w.soloQuestAllowed = options.worldSwitch;
    w.questPlayerHook = sim_.questPlayerHook;
    w.idlePlayerHook = sim_.idlePlayerHook;
    setUpQuestWorld();
    // A quest's map makes a quest of the game whatever kind it was hosted
    // as, and a quest takes quest characters only: the host says so from
    // the start, not only to each joiner it turns away.
    if ((w.flags & world_flag::Quest) && !options.quest && !w.soloQuestAllowed && options.logSink)
        options.logSink(mapName + " is a quest's map: this game is a quest, which players join with quest characters");
    if (!(w.flags & world_flag::Solo))
        loadMapPackage();

    applyActiveRules();
    if (!(w.flags & world_flag::StaticAsObjects)) {
        buildGameSettings(true);
        if (!(w.flags & world_flag::ChatMap))
            settingsBlockCopy = settingsBlock;
    }
    if (!options.solo) {
        // The copy's mode word becomes deathmatch.
        std::uint16_t mode = static_cast<std::uint16_t>(settingsBlockCopy[52] | settingsBlockCopy[53] << 8);
        mode = static_cast<std::uint16_t>((mode & 0xE80F) | 0x100);
        settingsBlockCopy[52] = static_cast<std::uint8_t>(mode);
        settingsBlockCopy[53] = static_cast<std::uint8_t>(mode >> 8);
    }
    if (!options.password.empty()) {
        access.passwordRequired = 1;
        access.password = cutUtf8(options.password, 9);
    }
    accessChanged();
    std::string packs;
    for (const std::string& name : options.packNames)
        packs += (packs.empty() ? "" : ", ") + name;
    qor::net::ServerExtension extension{};
    extension.version = 1;
    extension.rateMultiplier = static_cast<std::uint8_t>(options.stepMultiplier);
    extension.hostFeatures = capabilities();
    // Joiners are matched by the digest of the added types; the names are
    // what the refusal and the listing show.
    extension.packTypes = options.packsDigest;
    extension.packsText = packs;
    extension.minLevel = options.minClientLevel;
    extension.keyId = options.requiredContentKey;
    transport.extensionInfo = extension;
    transport.packsText = packs;
    transport.packTypes = options.packsDigest;
    transport.minLevel = options.minClientLevel;
    transport.keyId = options.requiredContentKey;
    // Every refusal with a reason a host can act on is logged (at most once a
    // minute an address): an old program, other content, a class the game
    // doesn't take.
    if (options.noticeSink)
        transport.refusalLog = options.noticeSink;
}

GameHost::~GameHost() {
    // The transport and the transfers go before the world they were serving.
    clients.clear();
}

void GameHost::receiveDatagram(const qor::net::Endpoint& from, const std::uint8_t* bytes, std::size_t length,
                               std::uint32_t nowMs) {
    transport.receive(from, bytes, length, static_cast<std::int32_t>(nowMs));
}

void GameHost::frame(std::uint32_t nowMs) {
    RoundingScope rounding(options.roundTowardZero != 0);
    lastFrameMs = nowMs;
    if (awaitingSoloPlayer || holdsForFrontMap()) {
        pumpClientEvents();
        transport.tick(static_cast<std::int32_t>(nowMs));
        // The time the world stood still is no time of the game's.
        clockLastMs = nowMs;
        return;
    }

    // The elapsed time grows by each frame's 32-bit difference: a tick that
    // wraps counts on instead of stopping the clock.
    if (clockStarted)
        elapsedMs += static_cast<std::uint32_t>(nowMs - clockLastMs);
    clockLastMs = nowMs;
    const std::uint64_t rate = currentRate();
    if (!clockStarted) {
        clockStarted = true;
        epochElapsed = elapsedMs;
        if (rate != stepRate) {
            stepRate = rate;
            stepsDone = 0;
        }
    } else if (rate != stepRate) {
        stepRate = rate;
        epochElapsed = elapsedMs;
        stepsDone = 0;
    } else {
        const std::uint64_t due = (elapsedMs - epochElapsed) * rate / 1000;
        std::uint64_t ran = 0;
        while (stepsDone < due && ran < kMaxStepsPerFrame) {
            runStep();
            ++ran;
            // A change of speed restarts the clock at the next frame; a new
            // map may have the world wait for the front end.
            if (currentRate() != stepRate || awaitingFrontMap)
                break;
        }
        stepsDone = std::max(due, stepsDone);
    }

    if (!noticeClients.empty())
        expireNotices();
    // While the game-over wait runs, new connections are turned away.
    transport.closed = (world().flags & world_flag::Intermission) != 0 && !(mapVote.active && mapVote.kind == 0);
    refreshServerInfo();
    serveFastDownloads();
    const auto since = sim_.profiling ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    transport.tick(static_cast<std::int32_t>(nowMs));
    if (sim_.profiling)
        addPhaseTime(27, since);
}

void GameHost::runStep() {
    sim_.clientReady = 0;
    for (const auto& [peer, c] : clients)
        if (c.inGame)
            sim_.clientReady = 1;
    sim_.step();
    ++stepsDone;
    if (sim_.fullFrame) {
        refreshSettings();
        mapVoteTick();
    } else {
        playerClassUpkeep();
        const auto since = sim_.profiling ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
        sendSubsteps();
        if (sim_.profiling)
            addPhaseTime(22, since);
        dropPendingPlayers();
    }
    if (sim_.intermissionOver) {
        sim_.intermissionOver = 0;
        matchOverChange = true;
        requestMapChange(std::nullopt);
    } else if (world().nextMapName) {
        std::optional<std::string> name = std::move(world().nextMapName);
        world().nextMapName.reset();
        requestMapChange(std::move(name));
    }
}

void GameHost::onWorldFrame() {
    if (world().soloQuestDelay > 0) {
        Fight f = sim_.fight(world().frame);
        countSoloQuestDown(f);
    }
    playerClassUpkeep();
    dropPendingPlayers();
    const World& w = world();
    if (!(w.flags & world_flag::Paused)) {
        resolveVotes();
        dropPendingPlayers();
    }
    // The wait after a game's end sends nothing, unless its map vote runs;
    // but its first frame still sends what the match's last frame queued,
    // the winner among it, which would otherwise wait for the next map.
    const bool endOfMatchVote = mapVote.active && mapVote.kind == 0;
    const bool waitBegins = !sim_.intermissionArmed;
    // A frame that serves no downloads leaves nothing for the calls after it.
    fastBudgetLeft = 0;
    if (!(w.flags & world_flag::Intermission) || endOfMatchVote || waitBegins) {
        mapDownloadTick((w.frame & 1) == 0);
        xfers_.tick(w.frame);
        const auto since = sim_.profiling ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
        updateClients();
        if (sim_.profiling)
            addPhaseTime(23, since);
    }
}

void GameHost::expireNotices() {
    const std::uint32_t limit = options.systemClientNotice ? options.systemClientNotice->dropMs : 120000;
    std::vector<std::uint8_t> expired;
    for (const auto& [peer, n] : noticeClients) {
        const bool done =
            n.timed ? static_cast<std::int32_t>(lastFrameMs - n.deadlineMs) >= 0 : lastFrameMs - n.arrivalMs >= limit;
        if (done)
            expired.push_back(peer);
    }
    for (std::uint8_t peer : expired) {
        noticeClients.erase(peer);
        auto it = clients.find(peer);
        if (it != clients.end() && !isLocalClient(it->second))
            disconnectClient(peer, 4);
    }
}

void GameHost::closeStreams() {
    if (options.solo && options.coopPlayers == 0)
        return;
    transport.removeAllPeers();
}

void GameHost::requestMapChange(std::optional<std::string> name) {
    RoundingScope rounding(options.roundTowardZero != 0);
    if (downloadsSending != 0)
        abortMapDownloads(0);
    nextMapOverride = std::move(name);
    sim_.nextMapRequested = 1;
}

void GameHost::addPhaseTime(std::size_t phase, std::chrono::steady_clock::time_point since) {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since).count();
    sim_.profile[phase].seconds += static_cast<double>(ns) / 1e9;
    sim_.profile[phase].count += 1;
}

std::uint32_t GameHost::msUntilWorldFrames(std::uint32_t nowMs, std::uint32_t frames) const {
    // The step clock runs the world's frame at its phase 0; the steps between
    // move things part of the way.
    const StepClock& clock = sim_.stepDivider;
    const std::int32_t period = std::max(clock.period, 1);
    const std::int32_t phase = std::clamp(clock.phase, 0, period - 1);
    const std::uint64_t toFirst = phase == 0 ? 1 : static_cast<std::uint64_t>(period - phase) + 1;
    return msUntilSteps(nowMs, toFirst + std::uint64_t{std::max(frames, 1u) - 1} * static_cast<std::uint64_t>(period));
}

std::uint32_t GameHost::msUntilSteps(std::uint32_t nowMs, std::uint64_t steps) const {
    if (!clockStarted || stepRate == 0 || awaitingSoloPlayer || awaitingFrontMap)
        return 0;
    const std::uint64_t ran = elapsedMs + static_cast<std::uint32_t>(nowMs - clockLastMs) - epochElapsed;
    // The first whole millisecond at which the step count reaches stepsDone + steps.
    const std::uint64_t next = ((stepsDone + steps) * 1000 + stepRate - 1) / stepRate;
    return next > ran ? static_cast<std::uint32_t>(std::min<std::uint64_t>(next - ran, 1000)) : 0;
}

std::uint64_t GameHost::currentRate() const {
    return std::uint64_t{static_cast<std::uint32_t>(std::clamp(sim_.stepDivider.period, 1, 4))} * 30;
}

Fight GameHost::fight() {
    return sim_.fight(world().frame);
}

std::uint32_t GameHost::modeIndexOf(std::uint32_t flags) const {
    return modeIndex(flags);
}

} // namespace qor::server
