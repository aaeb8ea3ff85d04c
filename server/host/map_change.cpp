// The change of map: which map comes next (a requested name, the announced
// winner of a vote, the map cycle, else the current map again), and the
// change itself with the clients kept.

#include "server/host/flags_ball.h"
#include "server/host/game_host.h"

#include "server/host/game_rules.h"

#include "server/maps/carried_objects.h"
#include "server/world/map_names.h"
#include "server/world/rounding_scope.h"

#include "qor/map/map_file.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace qor::server {

namespace {

constexpr std::uint8_t kUseMap = 0x2B;
constexpr std::uint8_t kReportLesson = 0x4E;
constexpr std::uint8_t kTeamMsg = 0xC4;

bool refersToOldMap(std::uint8_t code) {
    return code >= 0x31 && code <= 0x33; // destroyed, out of sight, in shadows
}

} // namespace

std::string GameHost::currentMapName() const {
    return mapPath.stem().string();
}

std::optional<std::string> GameHost::cycleNextPeek() {
    if (!mapCycleOn || cycleFile.empty())
        return std::nullopt;
    loadMapCycle(mapCycle, cycleFile, [this](const std::string& name) { return mapModes(name); });
    MapCycle copy = mapCycle;
    return copy.pickNext(world().flags, currentMapName());
}

void GameHost::remapObjectIds(const IdMap* ids) {
    for (auto& [peer, c] : clients)
        qor::server::remapObjectId(ids, &c.objectId, 0);
    qor::server::remapObjectId(ids, &commandIssuer, 0);
    if (!ids)
        for (PlayerVote& vote : votes)
            qor::server::remapObjectId(ids, &vote.target, 4);
}

void GameHost::deliverQueuedMessages(bool lessonsAndTeams) {
    for (const OutgoingMessage& m : world().clientMessages) {
        if (!m.reliable || m.bytes.empty() || refersToOldMap(m.bytes[0]))
            continue;
        const bool second = m.bytes[0] == kReportLesson || m.bytes[0] == kTeamMsg;
        if (second != lessonsAndTeams)
            continue;
        for (auto& [peer, c] : clients)
            if (m.target == 0 ? c.welcomed : c.objectId == m.target)
                queuePending(c, m.bytes, false);
    }
}

void GameHost::loadNextMap() {
    RoundingScope rounding(options.roundTowardZero != 0);
    World& before = world();
    {
        // Carried flags go down and the teams are dealt again before the map goes.
        Fight fight = sim_.fight(before.frame);
        prepareMapChange(fight);
    }

    const bool fromChatMap = (before.flags & world_flag::ChatMap) != 0;
    const std::uint32_t bits = before.flags & 0x7FFF0;
    if (loadedModeBits != 0xFFFFFFFF && bits != loadedModeBits)
        sendGameSettings(false);
    loadedModeBits = bits;

    std::optional<std::string> requested = std::move(nextMapOverride);
    nextMapOverride.reset();
    std::optional<std::string> announced = std::move(announcedNextMap);
    announcedNextMap.reset();

    if (mapVote.active) {
        const std::uint8_t kind = mapVote.kind;
        mapVote.reset();
        for (const auto& [peer, c] : clients)
            if (peerHasExtension(peer))
                sendExtensionMessage(peer, mapVoteClosedMessage(kind, std::nullopt));
    }

    // A match that ended leaves no score to the next.
    if (std::exchange(matchOverChange, false))
        for (ServerObject* o : before.playersHeld()) {
            o->playerData->scores[0] = 0;
            o->playerData->deaths = 0;
            reportLessons(before, *o);
        }

    // The path: a name that is not one plain file name counts as a missing map.
    const std::filesystem::path folder = mapsFolder();
    const std::string current = currentMapName();
    std::filesystem::path path = mapPath;
    std::string entry;
    auto pathOf = [&](const std::string& name) {
        return isPlainMapName(name) ? mapFilePath(folder, name) : std::filesystem::path();
    };
    auto modesOf = [this](const std::string& name) { return mapModes(name); };
    if (requested) {
        std::string text = requested->substr(0, requested->find('\0'));
        if (const std::size_t colon = text.find(':'); colon != std::string::npos) {
            entry = text.substr(colon + 1);
            text.resize(colon);
        }
        text = text.substr(0, text.find('.'));
        path = pathOf(text);
    } else if (announced) {
        if (mapCycleOn && !cycleFile.empty()) {
            loadMapCycle(mapCycle, cycleFile, modesOf);
            MapCycle copy = mapCycle;
            if (copy.pickNext(before.flags, current) == announced)
                mapCycle = std::move(copy);
        }
        path = pathOf(*announced);
    } else if (mapCycleOn && !cycleFile.empty()) {
        loadMapCycle(mapCycle, cycleFile, modesOf);
        if (const std::optional<std::string> next = mapCycle.pickNext(before.flags, current))
            path = pathOf(*next);
    }

    if (options.mapHook && !path.empty())
        options.mapHook(path, before);

    // A map that cannot be read gives way to the current map; when that
    // cannot be read either, the running world stays.
    auto log = [this](const std::string& line) {
        if (options.logSink)
            options.logSink(line);
    };
    qor::map::MapFile map;
    bool loaded = false;
    if (!path.empty()) {
        try {
            map = qor::map::MapFile::load(path, options.keys);
            loaded = true;
        } catch (const std::exception& e) {
            log("Map " + path.string() + " could not be read: " + e.what());
        }
    }
    if (!loaded) {
        path = mapPath;
        entry.clear();
        try {
            map = qor::map::MapFile::load(path, options.keys);
        } catch (const std::exception& e) {
            log("Map " + path.string() + " could not be read again: " + e.what() + "; the game stays on it");
            return;
        }
    }

    // A solo game walking into a map it has been on before reads the map from
    // the working copy the world chose; the clients still know it by the
    // requested map's name.
    const std::uint32_t namedCrc = map.crc;
    std::filesystem::path source = path;
    if (requested && loaded && before.restoring && !before.restoredName.empty()) {
        try {
            map = qor::map::MapFile::load(before.restoredName, options.keys);
            source = before.restoredName;
        } catch (const std::exception& e) {
            log("Map " + before.restoredName + " could not be read: " + e.what() + "; the map is read afresh");
            before.restoring = 0;
            before.restoredName.clear();
        }
    }

    std::vector<OutgoingMessage> held = std::move(before.clientMessages);
    before.clientMessages.clear();
    const std::string fileName = path.filename().string();
    try {
        sim_.changeMap(map, fileName, entry);
    } catch (const std::exception& e) {
        // The world refused the map and kept the old one.
        world().clientMessages.insert(world().clientMessages.begin(), std::make_move_iterator(held.begin()),
                                      std::make_move_iterator(held.end()));
        log("Map " + path.string() + " could not be entered: " + e.what() + "; the game stays on its map");
        return;
    }
    mapPath = path;
    mapSource = std::move(source);
    mapName = fileName;
    mapCrc = map.crc;
    stockMapCrc = namedCrc;

    World& w = world();
    if (w.flags & world_flag::Solo)
        log("solo: now on " + mapName);
    remapObjectIds(&sim_.idRemap);
    if (options.onKeysCarried)
        options.onKeysCarried(*this, sim_.idRemap);
    w.soloQuestAllowed = options.worldSwitch;

    for (const auto& [peer, notice] : noticeClients)
        takeOutOfPlay(peer);
    w.clientMessages.insert(w.clientMessages.begin(), std::make_move_iterator(held.begin()),
                            std::make_move_iterator(held.end()));

    applyActiveRules();
    if (fromChatMap && (w.flags & world_flag::Quest) && !(w.flags & world_flag::ChatMap))
        reapplyQuestCharacters();
    if (!(w.flags & world_flag::StaticAsObjects)) {
        buildGameSettings(true);
        if (!(w.flags & world_flag::ChatMap))
            settingsBlockCopy = settingsBlock;
    }
    listingChanged = true;
    if (!(w.flags & world_flag::Solo))
        loadMapPackage();

    awaitFrontMap();
    for (auto& [peer, c] : clients) {
        c.inGame = false;
        std::erase_if(c.pendingMessages,
                      [](const PendingMessage& m) { return !m.bytes.empty() && refersToOldMap(m.bytes[0]); });
        c.pendingBytes = 0;
        for (const PendingMessage& m : c.pendingMessages)
            c.pendingBytes += m.bytes.size();
    }
    deliverQueuedMessages(false);
    const std::uint8_t fade[3] = {0xE4, 0x00, 0x01};
    broadcast(fade, true, 0);
    deliverQueuedMessages(true);

    const std::uint32_t frameNow = w.frame;
    if (sim_.clientWork)
        sim_.clientWork();
    std::vector<std::uint8_t> useMap(41, 0);
    useMap[0] = kUseMap;
    std::copy_n(mapName.begin(), std::min<std::size_t>(mapName.size(), 31), useMap.begin() + 1);
    for (int i = 0; i < 4; ++i)
        useMap[37 + i] = static_cast<std::uint8_t>(frameNow >> (8 * i));
    for (auto& [peer, c] : clients) {
        const std::uint32_t crc = mapCrcFor(c);
        for (int i = 0; i < 4; ++i)
            useMap[33 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
        sendReliable(peer, useMap);
        c.knownObjects.clear();
        c.lastMonitorRefresh = 0;
    }
    world().clientMessages.clear();
    world().wallMessages.clear();
}

std::uint32_t GameHost::mapCrcFor(const HostedPlayer& client) const {
    const bool companion = options.solo && options.coopPlayers > 0 && (client.slot & 0x1F) != 0x1F;
    return companion ? stockMapCrc : mapCrc;
}

} // namespace qor::server
