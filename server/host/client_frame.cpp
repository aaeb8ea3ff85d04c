// One client's frame: the datagram with its timestamp and update stream of
// the objects it can see, the notices behind it, and the reliable reports
// each object still owes the client. The per-object masks say, one bit per
// client slot, what each client holds and what it is owed.

#include "server/host/game_host.h"

#include "server/items/creature_equipment.h"
#include "server/world/monster_data.h"
#include "server/world/player_action.h"

#include "qor/core/byte_writer.h"
#include "qor/core/directions.h"

#include <algorithm>
#include <cmath>

namespace qor::server {

using namespace object_class;
using namespace object_flag;

namespace {

std::uint16_t toWord(float v) {
    if (!(v > 0))
        return 0;
    if (v > 65535.0f)
        return 65535;
    return static_cast<std::uint16_t>(v);
}

bool overlapsInclusive(const GridBox& a, const GridBox& b) {
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

GridBox around(float cx, float cy, float hw, float hh, float margin) {
    return {cx - hw - margin, cy - hh - margin, cx + hw + margin, cy + hh + margin};
}

// The object's height report, written into `m` so that a reused buffer serves.
void writeZReport(const ServerObject& object, std::vector<std::uint8_t>& m) {
    m.clear();
    if (object.stateBits & 0x20) {
        m.push_back(0x9F);
        qor::appendU16(m, object.id);
        m.push_back(static_cast<std::uint8_t>(static_cast<std::int32_t>(object.z)));
        m.push_back(static_cast<std::uint8_t>(static_cast<std::int32_t>(object.vz)));
        m.push_back(0);
        return;
    }
    m.push_back(object.z >= 0 ? 0x5E : 0x5F);
    qor::appendU16(m, object.networkNumber());
    m.push_back(static_cast<std::uint8_t>(static_cast<std::int32_t>(std::fabs(object.z))));
}

// The ids one player monitors, as a set for the frame's many lookups; left
// empty between frames.
KnownObjects& watchedScratch() {
    thread_local KnownObjects watched;
    return watched;
}

bool monitoredBy(const PlayerData* pd, std::uint32_t id) {
    if (!pd)
        return false;
    return std::any_of(pd->monitored.begin(), pd->monitored.end(),
                       [&](const MonitoredObject& m) { return m.id == id; });
}

} // namespace

std::uint16_t& GameHost::storedHealth(ServerObject& object, std::uint8_t slot) {
    auto [it, made] = healthTold_.try_emplace(object.id);
    if (made)
        it->second.fill(object.health);
    return it->second[slot & 31];
}

qor::net::StreamEntry GameHost::playerRecord(ServerObject& object) {
    qor::net::StreamEntry e;
    e.kind = 0xC3;
    e.id = static_cast<std::uint16_t>(object.id);
    e.type = object.typeId;
    e.x = toWord(object.x);
    e.y = toWord(object.y);
    e.state = qor::facingCode(static_cast<std::uint8_t>(object.facing));
    e.extra = 0xFF;
    e.playerState = 0;
    if (object.playerData) {
        // The client reads the frame from the record's extra byte (none:
        // it times the animation itself) and draws the player's animation
        // by the byte that follows it.
        std::uint8_t frame = 0;
        e.playerState = playerAnimation(object, frame, &world());
        e.extra = frame;
    }
    return e;
}

void GameHost::reportHealthDelta(HostedPlayer& client, ServerObject& object, std::uint16_t& stored) {
    if (object.maxHealth == 0 || world().frame - object.lastHurtFrame <= 2)
        return;
    const std::uint16_t h = object.health;
    if (h == stored)
        return;
    const auto delta = static_cast<std::int16_t>(h - stored);
    if (delta < 0) {
        std::vector<std::uint8_t>& m = scratch_.message;
        m = {0x42};
        qor::appendU16(m, object.networkNumber());
        qor::appendU16(m, static_cast<std::uint16_t>(delta));
        sendToPlayer(client.peer, m, true);
    }
    stored = h;
}

void GameHost::sendObjectReports(HostedPlayer& client, ServerObject& o) {
    const std::uint32_t bit = 1u << (client.slot & 31);
    const std::uint16_t code = o.networkNumber();
    std::vector<std::uint8_t>& m = scratch_.message;
    auto send = [&] { sendReliable(client.peer, m); };
    if (o.animStateDirty & bit) {
        o.animStateDirty &= ~bit;
        m = {0x6B};
        qor::appendU16(m, code);
        qor::appendU32(m, o.animState);
        send();
    }
    if (o.flagsDirty & bit) {
        o.flagsDirty &= ~bit;
        if (o.hasClass(VISIBLE_ENABLE)) {
            m = {static_cast<std::uint8_t>(o.hasFlag(ENABLED) ? 0x37 : 0x38)};
            qor::appendU16(m, code);
            send();
        }
    }
    if (o.stateBitsDirty & bit) {
        o.stateBitsDirty &= ~bit;
        m = {0x65};
        qor::appendU16(m, code);
        qor::appendU32(m, o.stateBits);
        send();
    }
    if (o.zDirty & bit) {
        o.zDirty &= ~bit;
        writeZReport(o, m);
        send();
    }
    if (o.enchantmentsDirty & bit) {
        o.enchantmentsDirty &= ~bit;
        m = {0x5A};
        qor::appendU16(m, code);
        qor::appendU32(m, o.enchantments);
        send();
    }
    if (o.modifiersDirty & bit) {
        o.modifiersDirty &= ~bit;
        m = {0x67};
        qor::appendU16(m, code);
        for (std::uint8_t b : o.modifiers)
            m.push_back(b);
        send();
    }
    if (o.lookDirty & bit) {
        o.lookDirty &= ~bit;
        sendReliable(client.peer, reportNpc(o));
        for (std::uint32_t id : o.inventory) {
            const ServerObject* item = world().objectById(id);
            if (!item || !item->hasFlag(EQUIPPED))
                continue;
            const std::vector<std::uint8_t> worn = reportEquipped(o, *item);
            if (!worn.empty())
                sendReliable(client.peer, worn);
        }
    }
}

// VISIBLE_OBELISK and INVISIBLE_OBELISK among the subclass bits of fixed objects.
constexpr std::uint32_t kObeliskSubclasses = (1u << 3) | (1u << 4);
// ARROW and BOLT among the subclass bits of missiles.
constexpr std::uint32_t kArrowSubclasses = (1u << 4) | (1u << 5);

void GameHost::sendStaticObjectState(HostedPlayer& client, ServerObject& o) {
    const std::uint32_t bit = 1u << (client.slot & 31);
    const std::uint16_t code = o.networkNumber();
    std::vector<std::uint8_t>& notices = scratch_.notices;
    const std::uint16_t typeName = atomId(o.typeAtom);
    if (o.subclasses & kObeliskSubclasses) {
        const std::uint8_t charge[4] = {0xB3, static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8),
                                        static_cast<std::uint8_t>(std::clamp(o.param, 0, 255))};
        sendReliable(client.peer, charge);
    } else if (o.hasClass(DOOR)) {
        notices.push_back(0xB2);
        qor::appendU16(notices, code);
        // The angle as clients read it: one of the 32 directions the door's
        // pictures and its leaf are drawn in, its swing (its fine angle,
        // 0 to 255, would be read modulo 32: a swinging door drawn shut
        // across its own leaf, its shadow thrown the wrong way).
        notices.push_back(o.doorCurrentSwing);
    } else if (typeName == atom::Spike || typeName == atom::TeleportPentagram) {
        notices.push_back(0x39);
        qor::appendU16(notices, code);
        if (typeName == atom::Spike)
            notices.push_back(o.hasFlag(ENABLED) ? 0 : 1);
        else
            notices.push_back(o.transporterData ? o.transporterData->animStep : 0);
    } else if (typeName == atom::PressurePlate) {
        notices.push_back(0xB4);
        qor::appendU16(notices, code);
        notices.push_back(o.triggerData ? static_cast<std::uint8_t>(o.triggerData->flags & 1) : 0);
    } else if (o.hasClass(ELEVATOR | ELEVATOR_SHAFT)) {
        const ServerObject* elevator = o.hasClass(ELEVATOR_SHAFT) ? world().objectById(o.partnerId) : &o;
        const std::uint32_t value = elevator ? static_cast<std::uint32_t>(elevator->elevatorLevel) : 0;
        notices.push_back(0x39);
        qor::appendU16(notices, code);
        notices.push_back(static_cast<std::uint8_t>((value >> 2) & 0x3F));
    } else {
        sendObjectReports(client, o);
    }
    o.resendMask = static_cast<std::int32_t>(static_cast<std::uint32_t>(o.resendMask) & ~bit);
}

void GameHost::addUpdateRecord(HostedPlayer& client, ServerObject& o, bool known) {
    const std::uint32_t bit = 1u << (client.slot & 31);
    qor::net::StreamEntry e;
    // A record's state bytes are not in the stream: the client reads them by
    // the type's class (COMPLEX the state, PLAYER as well the player state).
    // A player type without COMPLEX would shift every record after it, so it
    // is written as the client will read it.
    if (o.hasClass(PLAYER) && o.hasClass(COMPLEX)) {
        e = playerRecord(o);
        reportHealthDelta(client, o, storedHealth(o, client.slot));
    } else {
        e.id = static_cast<std::uint16_t>(o.id);
        e.type = o.typeId;
        e.x = toWord(o.x);
        e.y = toWord(o.y);
        e.extra = 0xFF;
        if (o.hasClass(COMPLEX)) {
            e.kind = 0x30;
            e.state = qor::facingCode(static_cast<std::uint8_t>(o.facing));
            // The frame the client draws: an arrow's or a bolt's is the one
            // of its 32 directions, a creature's that of its animation.
            if (o.hasClass(MISSILE) && (o.subclasses & kArrowSubclasses))
                e.extra = static_cast<std::uint8_t>((o.facing & 0xFF) / 8);
            if (o.monsterData) {
                e.extra = o.monsterData->animFrame;
                e.state = static_cast<std::uint8_t>(e.state | (aiActionKind(o) & 0x0F));
                reportHealthDelta(client, o, storedHealth(o, client.slot));
            }
        } else {
            e.kind = 0x2F;
            e.state = 0;
            if (o.hasClass(MONSTERGENERATOR | PLAYER))
                reportHealthDelta(client, o, storedHealth(o, client.slot));
        }
    }
    scratch_.records.push_back(e);
    scratch_.introduced.emplace_back(&o, known);
    if (!known && !o.hasClass(CLIENT_PERSIST | IMMOBILE | PLAYER)) {
        if (o.enchantments)
            o.enchantmentsDirty |= bit;
        if (!o.hasFlag(ENABLED))
            o.flagsDirty |= bit;
        if (o.z != 0)
            o.zDirty |= bit;
        if (o.lookChanged)
            o.lookDirty |= bit;
        if (o.hasClass(WAND | WEAPON | ARMOR | FLAG))
            o.modifiersDirty |= bit;
        if (o.stateBits)
            o.stateBitsDirty |= bit;
    }
    client.knownObjects.insert(o.id);
    o.knownTo |= bit;
    o.resendMask = static_cast<std::int32_t>(static_cast<std::uint32_t>(o.resendMask) & ~bit);
    sendObjectReports(client, o);
}

bool GameHost::dropIfOutOfSight(HostedPlayer& client, ServerObject& o, const GridBox& keep) {
    if (o.id == client.objectId || o.holderId != 0 || o.hasClass(CLIENT_PERSIST | IMMOBILE))
        return false;
    ServerObject* player = world().objectById(client.objectId);
    if (player && monitoredBy(player->playerData.get(), o.id))
        return false;
    const GridBox* box = world().objectGrid.boxOf(o);
    const GridBox b = box ? *box : GridBox{};
    if (overlapsInclusive(b, keep))
        return false;
    const std::uint32_t bit = 1u << (client.slot & 31);
    scratch_.notices.push_back(0x32);
    qor::appendU16(scratch_.notices, o.id);
    o.knownTo &= ~bit;
    o.resendMask = static_cast<std::int32_t>(static_cast<std::uint32_t>(o.resendMask) | bit);
    return true;
}

void GameHost::sendClientFrame(HostedPlayer& client) {
    World& w = world();
    ServerObject* player = w.objectById(client.objectId);
    if (!player)
        return;
    const std::uint32_t frame = w.frame;
    const std::uint32_t bit = 1u << (client.slot & 31);
    PlayerData* pd = player->playerData.get();
    FrameScratch& s = scratch_;
    s.records.clear();
    s.introduced.clear();
    s.notices.clear();
    s.substep.clear();
    s.candidates.clear();

    // Walls the Wall spell raised, each told once.
    if (pd && (pd->stateFlags & 0x10)) {
        for (MagicWall& wall : w.magicWalls) {
            if (wall.shownTo & bit)
                continue;
            if (const WallCell* cell = w.wallCell(wall.cellX, wall.cellY)) {
                std::vector<std::uint8_t>& m = s.message;
                m = {0x3D,
                     cell->material,
                     cell->facing,
                     cell->variation,
                     static_cast<std::uint8_t>(wall.cellX),
                     static_cast<std::uint8_t>(wall.cellY)};
                sendReliable(client.peer, m);
            }
            wall.shownTo |= bit;
        }
    }
    if ((client.slot & 31) != 31 && (frame + client.slot) % 450 == 0) {
        writeZReport(*player, s.message);
        sendReliable(client.peer, s.message);
    }

    s.datagram.clear();
    s.datagram.push_back(0x27);
    qor::appendU16(s.datagram, frame);

    qor::net::StreamEntry header;
    float cx = player->x, cy = player->y;
    bool camera = false;
    if (pd) {
        cx = pd->viewX;
        cy = pd->viewY;
        if (pd->stateFlags & 0x3) {
            camera = true;
            header.kind = 0xC3;
            header.x = toWord(cx);
            header.y = toWord(cy);
            header.extra = 0xFF;
        }
    }
    if (!camera) {
        header = playerRecord(*player);
        reportHealthDelta(client, *player, storedHealth(*player, client.slot));
    }
    const float hw = client.viewHalfWidth, hh = client.viewHalfHeight;
    const GridBox sight = around(cx, cy, hw, hh, 100);
    const GridBox keep = around(cx, cy, hw, hh, 128);

    const auto candidate = [&](ServerObject& o) {
        s.candidates.push_back(&o);
        return true;
    };
    w.objectGrid.query(sight, ObjectGrid::CellList::Box, candidate);
    // Missiles stand in the centre lists alone.
    w.objectGrid.queryMissiles(sight, candidate);
    // Nothing in the loop changes what the player monitors.
    const bool monitors = pd && !pd->monitored.empty();
    KnownObjects& watched = watchedScratch();
    if (monitors)
        for (const MonitoredObject& m : pd->monitored)
            watched.insert(m.id);
    for (ServerObject* sp : s.candidates) {
        ServerObject& o = *sp;
        const std::uint32_t c = o.classes;
        if (&o == player) {
            sendObjectReports(client, o);
            if (!(pd && (pd->stateFlags & 1)) || o.deleted || o.holderId != 0)
                continue;
        } else {
            if (o.deleted || o.holderId != 0)
                continue;
            if ((o.friendlyDirty & bit) && !(c & CLIENT_PREDICT)) {
                std::vector<std::uint8_t>& m = s.message;
                m = {static_cast<std::uint8_t>((o.friendlyTo & bit) ? 0x34 : 0x35)};
                qor::appendU16(m, o.networkNumber());
                sendToPlayer(client.peer, m, true);
                o.friendlyDirty &= ~bit;
            }
        }
        if ((c & IMMOBILE) && !(c & CLIENT_PREDICT)) {
            if (static_cast<std::uint32_t>(o.resendMask) & bit)
                sendStaticObjectState(client, o);
            continue;
        }
        if (!(c & (SIMPLE | COMPLEX)) || (c & CLIENT_PREDICT))
            continue;
        if (!(static_cast<std::uint32_t>(o.resendMask) & bit) && !(c & MISSILE))
            continue;
        if (o.hasFlag(OWNER_VISIBLE) && !(w.flags & world_flag::CoopTeams) && &o != player) {
            const ServerObject* at = &o;
            bool mine = false;
            for (int step = 0; step < 16; ++step) {
                if (at->ownerId == 0)
                    break;
                at = w.objectById(at->ownerId);
                if (!at)
                    break;
                if (at == player) {
                    mine = true;
                    break;
                }
            }
            if (!mine)
                continue;
        }
        const bool visible = (c & (CLIENT_PERSIST | IMMOBILE)) || (monitors && watched.contains(o.id)) ||
                             w.traceRay(0x45, nullptr, cx, cy, o.x, o.y);
        const bool known = client.knownObjects.contains(o.id);
        if (visible) {
            addUpdateRecord(client, o, known);
        } else if (known) {
            s.notices.push_back((c & (MONSTER | PLAYER)) ? 0x32 : 0x33);
            qor::appendU16(s.notices, o.id);
            client.knownObjects.erase(o.id);
            o.resendMask = static_cast<std::int32_t>(static_cast<std::uint32_t>(o.resendMask) | bit);
            o.knownTo &= ~bit;
        }
    }

    if (monitors)
        for (const MonitoredObject& m : pd->monitored)
            watched.erase(m.id);

    // Secret walls that moved, told as they come into view: a wall shut or
    // opening to one who holds it open is drawn shut again, one closing or
    // open to one who holds it shut is drawn open. The cell's mask holds,
    // per client, whether its client holds it open.
    for (const auto& [x, y] : w.changedWalls) {
        const float cornerX = 23.0f * static_cast<float>(x), cornerY = 23.0f * static_cast<float>(y);
        if (!(cornerX > keep.minX && cornerX < keep.maxX && cornerY > keep.minY && cornerY < keep.maxY))
            continue;
        WallCell* cell = w.wallCell(x, y);
        if (!cell)
            continue;
        const std::uint8_t state = cell->state;
        const bool shut = state == 1 || state == 4;
        const bool heldOpen = (cell->seenBy & bit) != 0;
        if ((shut && !heldOpen) || ((state == 2 || state == 3) && heldOpen))
            continue;
        if (!w.wallAt(x, y))
            continue;
        const auto key = static_cast<std::uint16_t>(cell->secretIndex);
        std::vector<std::uint8_t>& m = s.message;
        m = {static_cast<std::uint8_t>(shut ? 0x3C : 0x3B), static_cast<std::uint8_t>(key),
             static_cast<std::uint8_t>(key >> 8)};
        sendToPlayer(client.peer, m, true);
        cell->seenBy = shut ? cell->seenBy & ~bit : cell->seenBy | bit;
    }

    // Monitored objects outside the view, refreshed in turn: one every 60 / n
    // frames, every frame from 61 on.
    if (pd && !pd->monitored.empty()) {
        const std::size_t n = pd->monitored.size();
        if (n > 60 || frame - client.lastMonitorRefresh > 60 / n) {
            const std::uint32_t id = pd->monitored.front().id;
            std::rotate(pd->monitored.begin(), pd->monitored.begin() + 1, pd->monitored.end());
            ServerObject* o = w.objectById(id);
            if (o && !o->destroyed()) {
                const bool inView = o->x >= keep.minX && o->x <= keep.maxX && o->y >= keep.minY && o->y <= keep.maxY;
                if (!inView) {
                    o->resendMask = static_cast<std::int32_t>(static_cast<std::uint32_t>(o->resendMask) | bit);
                    if (!o->hasClass(CLIENT_PREDICT)) {
                        if (o->hasClass(IMMOBILE))
                            sendStaticObjectState(client, *o);
                        else
                            addUpdateRecord(client, *o, client.knownObjects.contains(o->id));
                    }
                    writeZReport(*o, s.message);
                    s.notices.insert(s.notices.end(), s.message.begin(), s.message.end());
                    client.lastMonitorRefresh = frame;
                }
            } else {
                // Gone: no player monitors it any more.
                for (ServerObject* p : w.playersHeld()) {
                    if (!p->playerData)
                        continue;
                    auto& list = p->playerData->monitored;
                    list.erase(std::remove_if(list.begin(), list.end(),
                                              [&](const MonitoredObject& m) { return m.id == id && m.kinds <= 3; }),
                               list.end());
                }
                if (o)
                    o->stateBits &= ~1u;
            }
        }
    }

    // Sight sweep, eight frames in sixteen: objects leave beyond the keep margin.
    if (frame & 8) {
        client.knownObjects.forEach([&](std::uint32_t id) {
            ServerObject* o = w.objectById(id);
            if (!o)
                return;
            // Inside the keep margin an object stays whatever else holds:
            // most known objects are, and need no further look.
            if (const GridBox* box = w.objectGrid.boxOf(*o); box && overlapsInclusive(*box, keep))
                return;
            if (dropIfOutOfSight(client, *o, keep))
                client.knownObjects.erase(id);
        });
    }

    // Sentry rays crossing the view.
    for (const ServerObject* o : w.rayObjects()) {
        if (!o->hasFlag(ENABLED) || o->destroyed())
            continue;
        const float left = std::min(o->x, o->targetX), right = std::max(o->x, o->targetX);
        const float top = std::min(o->y, o->targetY), bottom = std::max(o->y, o->targetY);
        if (!(left < cx + hw && right > cx - hw && top < cy + hh && bottom > cy - hh))
            continue;
        s.notices.push_back(0x95);
        for (const float v : {o->x, o->y, o->targetX, o->targetY})
            qor::appendU16(s.notices, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
    }

    if (!camera && peerHasExtension(client.peer) && ((header.x & 1) || (header.y & 1))) {
        s.substep = {0xF2, 0x00, static_cast<std::uint8_t>(std::clamp(sim_.stepDivider.period, 1, 4)), 0x01};
        qor::appendU16(s.substep, frame);
        qor::appendU16(s.substep, header.id);
        qor::appendU16(s.substep, header.x);
        qor::appendU16(s.substep, header.y);
    }

    const std::size_t used = s.notices.size() + s.datagram.size() + s.substep.size();
    const std::size_t budget = used < kFrameBudget ? kFrameBudget - used : 0;
    qor::net::writeUpdateStream(s.datagram, header, s.records, client.aliases, frame, budget, s.sent, s.sentScratch);
    for (std::size_t i = 0; i < s.introduced.size(); ++i) {
        auto [o, wasKnown] = s.introduced[i];
        const bool written = i < s.sent.size() && s.sent[i];
        if (!written) {
            o->resendMask = static_cast<std::int32_t>(static_cast<std::uint32_t>(o->resendMask) | bit);
            if (!wasKnown) {
                client.knownObjects.erase(o->id);
                o->knownTo &= ~bit;
            }
        } else if (!wasKnown && options.onObjectShown && o->altShape && o->altShape->drawScale != 1.0f) {
            options.onObjectShown(*this, client.peer, *o);
        }
    }
    s.datagram.insert(s.datagram.end(), s.notices.begin(), s.notices.end());
    s.datagram.insert(s.datagram.end(), s.substep.begin(), s.substep.end());
    largestFrameDatagram = std::max(largestFrameDatagram, s.datagram.size());
    frameDatagramBytes += s.datagram.size();
    sendUnreliable(client.peer, s.datagram);
}

} // namespace qor::server
