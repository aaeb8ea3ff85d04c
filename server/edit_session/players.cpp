// The session's characters in the running game: play-test rounds that run
// the map's real mode, scored and with deaths as the host asks; standing a
// character aside and bringing it back, putting it at a clicked spot or
// beside another player; and the live positions the editors draw.

#include "server/edit_session/director.h"

#include "server/motion/free_spot.h"
#include "server/world/directions.h"
#include "server/world/handler_atom.h"
#include "server/world/monster_data.h"
#include "server/world/player_action.h"
#include "server/world/player_data.h"
#include "server/world/world.h"

#include <algorithm>
#include <cmath>

namespace qor::server {

using mapedit::SessionKind;

namespace {

// The game-mode bits of a mode word.
constexpr std::uint32_t gameModeBits = 0x17f0;

// A character's record marks it out of this round (eliminated).
constexpr std::uint32_t outOfRound = 0x20;
// The record's out-of-play state bit, shown to the editors.
constexpr std::uint32_t outOfPlay = 0x1;

// How far round a refused spot the free-spot search looks.
constexpr int spotRings = 6;
// A spot's bounds: the outermost ring of cells is never one.
constexpr float spotLow = 23.0f;
constexpr float spotHigh = 5865.0f;

// A spot refused for these reasons: a come-back goes on to where the
// character stood aside (or a player start).
const std::string offTheMap = "That spot is off the map";
const std::string insideAWall = "That spot is inside a wall";

// Bits of a Live unit.
constexpr std::uint8_t livePlayer = 1, liveStockClient = 2, liveOutOfPlay = 4;
// A Live message's own bytes, and a unit's without its name.
constexpr std::size_t liveHeaderBytes = 2, livePlayerBytes = 23, liveCreatureBytes = 14;
// The room a member's reliable channel leaves for a Live message.
constexpr std::size_t liveRoomTop = 20;

std::int16_t liveCoordinate(float v) {
    // Truncated; NaN goes to the lower bound.
    if (!(v > -32000.0f))
        return -32000;
    if (v > 32000.0f)
        return 32000;
    return static_cast<std::int16_t>(v);
}

} // namespace

bool EditSessionDirector::startPlayTest(SessionHost& host, std::uint32_t modeFlags, bool playersCanDie) {
    if (playTest_)
        return false;
    playTest_ = true;
    playTestMode_ = (modeFlags & gameModeBits) != 0 ? (modeFlags & gameModeBits) : gameMode_;
    host.setPlayersCantDie(!playersCanDie);
    host.setScoreless(false);
    if (log_.empty()) {
        host.changeMap(config_.mapName, playTestMode_);
        mapLoaded_ = true;
    } else if (!publish(host, true)) {
        playTest_ = false;
        host.setPlayersCantDie(config_.playersCantDie);
        host.setScoreless(true);
        return false;
    }
    announce(host, "Play-test started");
    sendHelloToAll(host);
    return true;
}

void EditSessionDirector::endPlayTest(SessionHost& host) {
    if (!playTest_)
        return;
    playTest_ = false;
    host.setPlayersCantDie(config_.playersCantDie);
    host.setScoreless(true);
    host.clearGameOver();
    host.changeMap(config_.mapName, gameMode_);
    mapLoaded_ = true;
    announce(host, "Play-test ended: back to editing");
    sendHelloToAll(host);
}

bool EditSessionDirector::onTheMap(float x, float y) {
    // Written so that NaN fails every comparison and lands off the map.
    return x >= spotLow && x < spotHigh && y >= spotLow && y < spotHigh;
}

ServerObject* EditSessionDirector::characterOf(SessionHost& host, std::uint8_t id) {
    World* world = host.world();
    if (!world)
        return nullptr;
    for (const SessionPlayer& p : host.players()) {
        if (p.id != id)
            continue;
        if (p.objectId == 0)
            return nullptr;
        ServerObject* o = world->objectById(p.objectId);
        return o && o->playerData && !o->destroyed() ? o : nullptr;
    }
    return nullptr;
}

bool EditSessionDirector::placeCharacter(SessionHost& host, std::uint8_t id, std::string& reason, float x, float y) {
    Member* m = member(id);
    ServerObject* c = m ? characterOf(host, id) : nullptr;
    if (!c) {
        reason = "Your character isn't in the game";
        return false;
    }
    if (c->flags & object_flag::DEAD) {
        reason = "Your character is dead: it comes back when it respawns";
        return false;
    }
    if (c->playerData->stateFlags & outOfRound) {
        reason = "Your character is out of this round";
        return false;
    }
    if (!onTheMap(x, y)) {
        reason = offTheMap;
        return false;
    }
    const World& world = *host.world();
    const bool observing = c->playerData->observing != 0;
    if (!isFreeSpot(world, x, y)) {
        std::vector<std::pair<float, float>> players;
        if (!observing)
            players.emplace_back(c->x, c->y);
        const FreeSpot spot = findFreeSpot(world, spotRings, players, x, y);
        if (!spot.found) {
            reason = insideAWall;
            return false;
        }
        x = spot.x;
        y = spot.y;
    }
    const std::uint32_t objectId = c->id;
    if (observing)
        host.returnToPlay(objectId);
    host.movePlayer(objectId, x, y);
    m->parked = false;
    return true;
}

bool EditSessionDirector::moveInTurn(SessionHost& host, std::uint8_t id) {
    Member* m = member(id);
    if (!m)
        return false;
    // Each move may search the map round a spot: a member's own flood of
    // them is refused past its pace, one reply each as always.
    if (m->moves.take(static_cast<std::int64_t>(sessionClock())))
        return true;
    sendPark(host, id, movesRefused);
    return false;
}

void EditSessionDirector::park(SessionHost& host, std::uint8_t id, const mapedit::SessionPark& request) {
    if (!moveInTurn(host, id))
        return;
    Member* m = member(id);
    const bool standAside = (request.flags & 1) != 0;
    const bool atSpot = (request.flags & 2) != 0;
    ServerObject* c = characterOf(host, id);
    if (!c) {
        if (standAside) {
            m->parked = true;
            m->stoodAside = false;
            sendPark(host, id, {});
        } else {
            sendPark(host, id, "Your character isn't in the game");
        }
        return;
    }
    if (playTest_) {
        sendPark(host, id, "A play-test is running: your character stays in it");
        return;
    }
    const bool inPlay = c->playerData->observing == 0;

    if (standAside) {
        if (inPlay) {
            m->stoodAside = true;
            m->stoodX = c->x;
            m->stoodY = c->y;
            if (!host.makeObserver(c->id)) {
                m->stoodAside = false;
                sendPark(host, id, "Your character can't stand aside now");
                return;
            }
        } else if (!m->parked) {
            // The game made it an observer, not the session.
            m->stoodAside = false;
        }
        m->parked = true;
        sendPark(host, id, {});
        return;
    }

    if (inPlay && !atSpot) {
        m->parked = false;
        sendPark(host, id, {});
        return;
    }
    std::string first;
    if (atSpot) {
        std::string reason;
        if (placeCharacter(host, id, reason, request.x, request.y)) {
            sendPark(host, id, {});
            return;
        }
        // A spot off the map or inside a wall falls back; one that is no
        // number at all is refused as it is, and nothing moves.
        const bool aNumber = !std::isnan(request.x) && !std::isnan(request.y);
        if (!(reason == insideAWall || (reason == offTheMap && aNumber))) {
            sendPark(host, id, reason);
            return;
        }
        first = reason;
    }
    float x = m->stoodX, y = m->stoodY;
    if (!m->stoodAside)
        std::tie(x, y) = host.playerStart(c->id);
    std::string reason;
    if (!placeCharacter(host, id, reason, x, y)) {
        sendPark(host, id, reason);
        return;
    }
    sendPark(host, id, first.empty() ? std::string() : first + ": back where you stood aside");
}

void EditSessionDirector::joinBeside(SessionHost& host, std::uint8_t id, std::uint32_t target) {
    if (!moveInTurn(host, id))
        return;
    if (playTest_) {
        sendPark(host, id, "A play-test is running: jump in from the game");
        return;
    }
    World* world = host.world();
    if (world && target != 0)
        for (const SessionPlayer& p : host.players()) {
            if (p.id == id || p.objectId != target)
                continue;
            const ServerObject* o = world->objectById(target);
            if (!o || o->destroyed() || (o->flags & object_flag::DEAD))
                break;
            std::string reason;
            sendPark(host, id, placeCharacter(host, id, reason, o->x, o->y) ? std::string() : reason);
            return;
        }
    sendPark(host, id, "That player isn't in the game now");
}

void EditSessionDirector::unparkPlayersInPlay(SessionHost& host) {
    std::vector<std::uint8_t> back;
    for (const SessionPlayer& p : host.players())
        if (p.objectId != 0 && p.playing)
            if (const Member* m = member(p.id); m && m->parked)
                back.push_back(p.id);
    for (const std::uint8_t id : back) {
        members_.at(id).parked = false;
        sendPark(host, id, {});
    }
}

void EditSessionDirector::sendLive(SessionHost& host) {
    if (std::none_of(members_.begin(), members_.end(), [](const auto& e) { return e.second.joined; }))
        return;
    World* world = host.world();
    if (!world)
        return;
    const std::vector<SessionPlayer> players = host.players();

    std::vector<mapedit::SessionLiveUnit> units;
    std::size_t bytes = liveHeaderBytes;
    for (const SessionPlayer& p : players) {
        if (p.objectId == 0)
            continue;
        ServerObject* o = world->objectById(p.objectId);
        if (!o || o->destroyed())
            continue;
        mapedit::SessionLiveUnit u;
        u.objectId = static_cast<std::uint16_t>(o->id);
        u.flags = livePlayer;
        // Without a client record the player counts as one of our own.
        if (p.peer && !p.ownClient)
            u.flags |= liveStockClient;
        u.team = o->team;
        u.x = liveCoordinate(o->x);
        u.y = liveCoordinate(o->y);
        u.name = p.name;
        u.thingType = o->typeId;
        u.pose = facingCode(static_cast<std::uint8_t>(o->facing));
        if (const PlayerData* pd = o->playerData.get()) {
            std::uint8_t frame = 255;
            u.animation = playerAnimation(*o, frame, world);
            u.extra = frame;
            u.playerValue1 = pd->armourClasses;
            u.playerValue2 = pd->weaponClasses;
            if (pd->stateFlags & outOfPlay)
                u.flags |= liveOutOfPlay;
        }
        bytes += livePlayerBytes + u.name.size();
        units.push_back(std::move(u));
    }
    if (config_.liveCreatures)
        for (const auto& [id, o] : world->objects) {
            if (!o.hasClass(object_class::MONSTER) || o.holderId != 0 || o.destroyed() ||
                (o.flags & object_flag::DEAD) || o.deleted)
                continue;
            if (units.size() >= liveUnitLimit)
                break;
            const std::string_view name = o.name ? atomName(o.name) : std::string_view();
            if (bytes + liveCreatureBytes + name.size() > liveByteLimit)
                break;
            mapedit::SessionLiveUnit u;
            u.objectId = static_cast<std::uint16_t>(o.id);
            u.team = o.team;
            u.x = liveCoordinate(o.x);
            u.y = liveCoordinate(o.y);
            u.name = std::string(name);
            u.thingType = o.typeId;
            u.pose = facingCode(static_cast<std::uint8_t>(o.facing));
            if (const MonsterData* md = o.monsterData.get()) {
                u.pose = static_cast<std::uint8_t>(u.pose | (aiActionKind(o) & 0x0F));
                // The action the creature is on: the top of its action stack.
                const std::int32_t kind = md->top >= 0 && md->top < static_cast<std::int32_t>(md->stack.size())
                                              ? md->stack[static_cast<std::size_t>(md->top)].kind
                                              : -1;
                u.extra = kind >= 0 && kind < 255 ? static_cast<std::uint8_t>(kind) : 255;
            }
            bytes += liveCreatureBytes + name.size();
            units.push_back(std::move(u));
        }

    const std::vector<std::uint8_t> payload = mapedit::encodeSessionLive(units);
    const auto messages = mapedit::sessionPackets(static_cast<std::uint8_t>(SessionKind::Live), payload.data(),
                                                  payload.size(), chunkCounter_);
    liveMessages_ = messages.size();

    for (const SessionPlayer& p : players) {
        const Member* m = member(p.id);
        if (!m || !m->joined || !m->outgoing.empty())
            continue;
        std::size_t room = liveRoomTop;
        if (p.peer) {
            const std::size_t backlog = host.backlog(p.id);
            if (backlog > config_.liveBacklogLimit)
                continue;
            const std::size_t used = std::max(backlog, host.sequenceGap(p.id));
            room = used > liveRoomTop ? 0 : liveRoomTop - used;
        }
        if (room < messages.size())
            continue;
        for (const auto& message : messages)
            host.sendReliable(p.id, message);
    }
}

} // namespace qor::server
