#include "server/edit_session/director.h"

#include "mapedit/document/read_document.h"
#include "mapedit/document/stock_maps.h"
#include "mapedit/script/script_sidecar.h"
#include "mapedit/session/session_document.h"
#include "server/edit_session/game_host_session.h"
#include "server/edit_session/log_text.h"
#include "server/edit_session/map_sidecar_file.h"

#include <fmt/format.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace qor::server {

namespace {

constexpr std::uint32_t kModeMask = 0x17F0;

} // namespace

std::uint32_t sessionGameMode(std::uint32_t mapGameTypes) {
    const std::uint32_t flags = modeFlagsFromMap(mapGameTypes);
    if ((flags & (0x400 | 0x100 | 0x40 | 0x20 | 0x10)) == 0 || (flags & 0x100))
        return 0x100;
    for (std::uint32_t bit : {0x400u, 0x20u, 0x10u, 0x40u})
        if (flags & bit)
            return bit;
    return 0x100;
}

EditSessionDirector::EditSessionDirector(const things::ThingDb& things, Config config)
    : things_(things), config_(std::move(config)) {
    if (mapedit::isStockMap(config_.mapName))
        throw std::runtime_error("an edit session never publishes under a stock map's name: " + config_.mapName);
    mapedit::MapDocument loaded = mapedit::loadDocument(mapPath(), things_, config_.keys);
    loaded.name = config_.mapName;
    // The designer's own source, kept by the editor beside the map, is the
    // session's script text: a decompiled one would lose its comments and
    // names for everyone, and with the next publish for good. A sidecar that
    // can't be read is no reason not to host: the map goes without it.
    try {
        if (auto source = mapedit::sidecarScriptSource(sidecarBeside(mapPath())))
            loaded.scriptSource = std::move(*source);
    } catch (const std::exception& e) {
        logLine(std::string("edit session: the map's sidecar is ignored: ") + e.what());
    }
    base_ = mapedit::copyThroughSessionDocument(loaded, things_);
    working_ = base_;
    baseSnapshot_ = mapedit::encodeSessionDocument(base_, things_);
    gameMode_ = sessionGameMode(base_.info.gameTypes);
    playTestMode_ = config_.playTestMode;
    carryMod();
}

std::filesystem::path EditSessionDirector::mapPath() const {
    return config_.mapsFolder / config_.mapName / (config_.mapName + ".map");
}

std::filesystem::path setUpEditSession(EditSessionDirector& director, GameHost::Options& options,
                                       const std::string& name) {
    options.gameName = "[EDIT] " + name;
    options.gameFlags = (options.gameFlags & ~kModeMask) | (director.gameMode() & kModeMask);
    options.playersCantDie = director.config().playersCantDie;
    options.scoreless = true;
    options.mapsFolder = director.config().mapsFolder;
    options.defaultLessonLimits = {};
    options.defaultTimeLimits = {};
    options.solo = false;
    options.listedMode.reset();
    options.mapHook = [&director](const std::filesystem::path&, World&) { director.mapLoadedHook(); };
    options.modeMessages[mapedit::sessionMessageCode] = [&director](GameHost&, std::uint8_t player,
                                                                    std::span<const std::uint8_t> bytes) {
        director.queueIncoming(player, bytes);
    };
    return director.mapPath();
}

void EditSessionDirector::logLine(const std::string& text) const {
    if (config_.log)
        config_.log(text);
}

EditSessionDirector::Member* EditSessionDirector::member(std::uint8_t id) {
    auto it = members_.find(id);
    return it == members_.end() ? nullptr : &it->second;
}

void EditSessionDirector::queueIncoming(std::uint8_t player, std::span<const std::uint8_t> bytes) {
    // A flood from one peer costs it its own messages, not the host its memory.
    auto it = members_.find(player);
    if (it != members_.end()) {
        Member& m = it->second;
        if (m.inCount >= inMessagesPerFrame || m.inBytes + bytes.size() > inBytesPerFrame) {
            logDropped(m, "messages of " + logText(m.name, logNameBytes) + " dropped: too many");
            return;
        }
        ++m.inCount;
        m.inBytes += bytes.size();
    } else if (incoming_.size() >= inMessagesPerFrame) {
        return; // unknown players' messages are dropped unread anyway
    }
    incoming_.push_back({player, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
}

void EditSessionDirector::logDropped(Member& m, const std::string& text) {
    std::uint64_t held = 0;
    if (!m.dropLines.take(static_cast<std::int64_t>(sessionClock()), held))
        return;
    if (held == 0)
        return logLine(text);
    logLine(fmt::format("{} (and {} more of {}'s dropped before it)", text, held, logText(m.name, logNameBytes)));
}

void EditSessionDirector::logHeldDrops(Member& m) {
    const auto now = static_cast<std::int64_t>(sessionClock());
    if (m.dropLines.held() == 0 || !m.dropLines.ready(now))
        return;
    std::uint64_t held = 0;
    m.dropLines.take(now, held);
    logLine(fmt::format("{} more messages of {} dropped", held, logText(m.name, logNameBytes)));
}

void EditSessionDirector::catchUpWaiting(SessionHost& host) {
    const auto now = static_cast<std::int64_t>(sessionClock());
    std::vector<std::uint8_t> due;
    for (auto& [id, m] : members_)
        if (m.behind || (m.catchUpWanted && m.catchUps.ready(now)))
            due.push_back(id);
    for (std::uint8_t id : due) {
        Member& m = members_.at(id);
        m.behind = false;
        m.catchUpWanted = false;
        m.catchUps.take(now);
        if (m.joined) {
            join(host, id);
        } else if (m.greeted) {
            m.outgoing.clear();
            m.outgoingBytes = 0;
            m.othersCommitsAtEnd = 0;
            sendHello(host, id);
        }
    }
}

bool EditSessionDirector::step(GameHost& host, std::uint32_t now) {
    GameHostSession session(host);
    return step(session, now);
}

bool EditSessionDirector::step(SessionHost& host, std::uint32_t now) {
    if (clockStarted_ && now < now_)
        ++wraps_;
    clockStarted_ = true;
    now_ = now;
    const std::uint32_t versionBefore = version_;

    syncMembers(host);
    if (mapLoaded_) {
        mapLoaded_ = false;
        rebuildObjectMap(host);
    }

    std::deque<Incoming> incoming;
    incoming.swap(incoming_);
    for (auto& [id, m] : members_) {
        m.inCount = 0;
        m.inBytes = 0;
    }
    frameObjects_ = 0;
    frameBytes_ = 0;
    // What waited from earlier frames goes first, member by member in the
    // order they began to wait; what still doesn't fit waits again.
    std::deque<std::uint8_t> holding;
    holding.swap(holding_);
    for (std::uint8_t id : holding) {
        Member* m = member(id);
        if (!m)
            continue;
        std::deque<mapedit::SessionMessage> held;
        held.swap(m->held);
        m->heldBytes = 0;
        for (mapedit::SessionMessage& message : held) {
            m = member(id);
            if (!m)
                break;
            if (!holdForLaterFrame(id, *m, message))
                takeMessage(host, id, message);
        }
    }
    for (const Incoming& raw : incoming) {
        Member* m = member(raw.player);
        if (!m)
            continue;
        std::optional<mapedit::SessionMessage> message;
        try {
            message = mapedit::assembleSessionMessage(m->reassembly, raw.bytes.data(), raw.bytes.size());
        } catch (const std::exception& e) {
            logDropped(*m, std::string("a message dropped: ") + e.what());
        }
        if (message && !holdForLaterFrame(raw.player, *m, *message))
            takeMessage(host, raw.player, *message);
    }
    catchUpWaiting(host);
    sendChangedLockTable(host);

    retryWaitingObjects(host);
    serviceScriptCompiles(host);

    for (auto& [id, m] : members_)
        flushQueue(host, id);
    if (carriesMod())
        streamModFiles(host);

    // A parked member whose character the game brought back into play.
    unparkPlayersInPlay(host);

    expireLocks(host);
    sendEditorsIfChanged(host);

    std::vector<std::uint8_t> timedOut;
    for (const auto& [id, m] : members_)
        if (m.pendingRequest && std::uint32_t(now_ - m.requestedAt) >= config_.requestTimeoutMs)
            timedOut.push_back(id);
    for (std::uint8_t id : timedOut)
        closeRequest(host, id, "No answer");

    if (playTest_ && host.gameOver())
        endPlayTest(host);

    std::uint32_t interval = config_.liveIntervalMs;
    if (config_.liveCreatures && config_.liveCreaturesIntervalMs > interval)
        interval = config_.liveCreaturesIntervalMs;
    if (config_.liveView && std::uint32_t(now_ - lastLive_) >= interval) {
        lastLive_ = now_;
        sendLive(host);
    }

    autoPublish(host);
    catchUpWaiting(host);
    for (auto& [id, m] : members_)
        logHeldDrops(m);
    return version_ != versionBefore;
}

bool EditSessionDirector::holdForLaterFrame(std::uint8_t id, Member& m, mapedit::SessionMessage& message) {
    // A member past its own share of the frame hears so at once.
    const bool ownSpent = m.opFrameAt == now_ && (m.opObjects >= opObjectLimit || m.opBytes >= opByteLimit);
    const bool spent = frameObjects_ >= frameObjectLimit || frameBytes_ >= frameByteLimit;
    if (m.held.empty() &&
        (ownSpent || !spent || message.kind != static_cast<std::uint8_t>(mapedit::SessionKind::EditOp)))
        return false;
    // What waits is bounded as a frame's messages are.
    if (m.held.size() >= inMessagesPerFrame || m.heldBytes + message.payload.size() > inBytesPerFrame) {
        logDropped(m, "messages of " + logText(m.name, logNameBytes) + " dropped: too many");
        return true;
    }
    if (m.held.empty())
        holding_.push_back(id);
    m.heldBytes += message.payload.size();
    m.held.push_back(std::move(message));
    return true;
}

void EditSessionDirector::takeMessage(SessionHost& host, std::uint8_t id, const mapedit::SessionMessage& message) {
    try {
        onMessage(host, id, message);
    } catch (const std::exception& e) {
        if (Member* dropper = member(id))
            logDropped(*dropper, std::string("a message dropped: ") + e.what());
    }
}

void EditSessionDirector::rebuildObjectMap(SessionHost& host) {
    objectMap_.clear();
    remakeWaits_.clear();
    std::map<std::uint32_t, std::uint32_t> byExtent;
    for (const auto& [id, o] : working_.objects)
        if (o.carrier == 0 && o.header.extent != 0)
            byExtent.emplace(o.header.extent, id);
    for (const auto& [worldId, extent] : host.mapObjects()) {
        auto it = byExtent.find(extent);
        if (extent != 0 && it != byExtent.end())
            objectMap_.emplace(it->second, worldId);
    }
}

} // namespace qor::server
