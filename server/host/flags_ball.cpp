// Capture the flag and flag ball.

#include "server/host/flags_ball.h"

#include "server/host/crowns.h"
#include "server/host/game_numbers.h"
#include "server/host/game_rules.h"
#include "server/host/held_in_front.h"
#include "server/host/teams.h"

#include "server/items/inventory.h"
#include "server/motion/wall_grid.h"
#include "server/players/awards.h"
#include "server/world/handler_atom.h"
#include "server/world/world.h"

#include "qor/core/directions.h"
#include "qor/map/xfer_enchantments.h"
#include "qor/things/thing_db.h"

#include <bit>
#include <cmath>

namespace qor::server {

namespace {

constexpr std::uint8_t kInform = 0xA9;
constexpr std::uint8_t kFlagStatus = 0xD8;
constexpr std::uint8_t kBallStatus = 0xD9;
constexpr std::uint8_t kWhiteFlash = 0x9A;
constexpr std::uint8_t kBlueSparks = 0x81;
constexpr float kHomeSlack = 5;
constexpr float kDropReach = 50;

bool isPlayerUnit(const ServerObject* o) {
    return o && o->hasClass(object_class::PLAYER) && o->playerData;
}

bool isBall(const ServerObject& o) {
    return o.listedKindData && o.typeAtom && atomIs(o.typeAtom, "GameBall");
}

void tell(World& w, const ServerObject& player, std::string_view key) {
    w.queueForPlayer(player, informStringMessage(key, 0));
}

void dropAtClearPoint(Fight& f, ServerObject& unit, ServerObject& item) {
    const RayPoint p = f.world.clearPointNear(f.rng, unit.x, unit.y, kDropReach);
    Items::of(f).drop(unit, item, p.x, p.y);
}

Team* firstTeamWithScore(World& w, std::uint32_t limit) {
    for (Team& t : w.teams)
        if (t.active && t.score >= static_cast<std::int64_t>(limit))
            return &t;
    return nullptr;
}

void moveTo(World& w, ServerObject& o, float x, float y) {
    w.moveObject(o, nullptr, x, y);
    o.x = o.newX = o.frameStartX = o.prevX = x;
    o.y = o.newY = o.frameStartY = o.prevY = y;
    o.vx = o.vy = 0;
    o.resendMask = -1;
}

// The ball at a random start again, keeping its holder, team and status.
bool sendBallBack(Fight& f, ServerObject& ball) {
    ServerObject* start = randomBallStart(f);
    if (!start)
        return false;
    f.world.clearOwner(ball);
    moveTo(f.world, ball, start->x, start->y);
    f.world.queuePointMessageAt(ball, kBlueSparks);
    return true;
}

std::uint8_t takenState(World& w, const ServerObject& taker) {
    const Team* t = taker.team ? findTeam(w, taker.team) : nullptr;
    return t && t->colour == 2 ? 4 : 2;
}

void loose(Fight& f, ServerObject& ball, float fromX, float fromY, float strength) {
    ball.flags &= ~object_flag::NO_COLLIDE;
    f.world.pushAwayFrom(ball, fromX, fromY, strength);
    f.world.clearOwner(ball);
}

} // namespace

BallRecord ballRecord(const ServerObject& ball) {
    BallRecord r;
    if (!ball.listedKindData)
        return r;
    const auto& v = ball.listedKindData->words;
    r.holder = v[0];
    r.team = static_cast<std::uint8_t>(v[1]);
    r.touchFrame = v[2];
    r.possessionStart = v[3];
    r.possessionDuration = v[4];
    r.resetSpeed = std::bit_cast<float>(v[5]);
    return r;
}

void storeBallRecord(ServerObject& ball, const BallRecord& r) {
    if (!ball.listedKindData)
        return;
    auto& v = ball.listedKindData->words;
    v[0] = r.holder;
    v[1] = r.team;
    v[2] = r.touchFrame;
    v[3] = r.possessionStart;
    v[4] = r.possessionDuration;
    v[5] = std::bit_cast<std::uint32_t>(r.resetSpeed);
}

void informValues(World& world, std::uint8_t sub, std::initializer_list<std::uint32_t> values) {
    std::vector<std::uint8_t> m{kInform, sub};
    for (std::uint32_t v : values)
        putU32(m, v);
    queueBroadcast(world, std::move(m));
}

std::vector<std::uint8_t> flagStatusMessage(const World& world, std::uint8_t team) {
    const FlagStatus& s = world.modeState.flags[team];
    std::vector<std::uint8_t> m{kFlagStatus, s.state, team, s.colour};
    putU16(m, s.holder);
    return m;
}

void sendFlagStatus(World& world, std::uint8_t team, std::uint8_t state, std::uint8_t colour, std::uint16_t holder) {
    world.modeState.flags[team] = FlagStatus{state, colour, holder};
    queueBroadcast(world, flagStatusMessage(world, team));
}

std::vector<std::uint8_t> ballStatusMessage(const World& world) {
    std::vector<std::uint8_t> m{kBallStatus, world.modeState.ball.state};
    putU16(m, world.modeState.ball.holder);
    return m;
}

void sendBallStatus(World& world, std::uint8_t state, std::uint16_t holder) {
    world.modeState.ball = BallStatus{state, holder};
    queueBroadcast(world, ballStatusMessage(world));
}

void placeAtHome(Fight& fight, ServerObject& object, float x, float y) {
    Items::of(fight).placeOnGround(object, x, y);
    object.prevX = x;
    object.prevY = y;
    fight.world.moveObject(object, nullptr, x, y);
}

void flagUpdate(Fight& fight, ServerObject& flag) {
    World& w = fight.world;
    if (!flag.flagData || flag.flagData->dropped == 0 || fight.frame - flag.flagData->dropped <= kFlagReturnDelay)
        return;
    const std::uint8_t colour = teamColourOf(flag, fight.modifiers);
    w.playSoundNamed("FlagRespawn", flag);
    flag.flagData->dropped = 0;
    sendFlagStatus(w, flag.team, 0, colour, 0);
    moveTo(w, flag, flag.flagData->homeX, flag.flagData->homeY);
    informValues(w, 8, {colour});
}

void flagDropped(Fight& fight, ServerObject& dropper, ServerObject& flag) {
    World& w = fight.world;
    const std::uint8_t colour = teamColourOf(flag, fight.modifiers);
    informValues(w, 7, {dropper.networkNumber(), colour});
    w.sendInterestingIdToAll(flag, true);
    if (flag.flagData)
        flag.flagData->dropped = fight.frame;
    sendFlagStatus(w, flag.team, 2, colour, 0);
}

void endCarryEnchantments(Fight& fight, ServerObject& player) {
    if (!fight.things)
        return;
    for (std::uint32_t bit = 0; bit < 32; ++bit) {
        if (!(player.enchantments & (1u << bit)))
            continue;
        const qor::things::SpellRecord* spell = fight.things->spell(enchantmentSpell(bit));
        if (spell && (spell->flags & kSpellEndsOnCarry))
            fight.world.endEnchantment(player, bit);
    }
}

void flagCollide(Fight& fight, ServerObject& flag, ServerObject* other) {
    World& w = fight.world;
    if (!other || other->hasFlag(object_flag::DEAD) || !flag.flagData)
        return;
    if (!(w.flags & world_flag::CaptureTheFlag)) {
        if ((w.flags & world_flag::Flagball) && (isBall(*other) || isPlayerUnit(other)))
            flagGoal(fight, flag, *other);
        return;
    }
    if (!isPlayerUnit(other))
        return;
    ServerObject& player = *other;
    const std::uint8_t colour = teamColourOf(flag, fight.modifiers);
    if (player.team != 0 && player.team == flag.team) {
        FlagData& home = *flag.flagData;
        if (std::fabs(flag.x - home.homeX) > kHomeSlack || std::fabs(flag.y - home.homeY) > kHomeSlack) {
            moveTo(w, flag, home.homeX, home.homeY);
            informValues(w, 4, {player.networkNumber()});
            home.dropped = 0;
            sendFlagStatus(w, flag.team, 0, colour, 0);
            return;
        }
        // The capture walks a copy: each captured flag leaves the inventory.
        const std::vector<std::uint32_t> carried = player.inventory;
        for (std::uint32_t id : carried) {
            ServerObject* taken = w.objectById(id);
            if (!taken || !taken->hasClass(object_class::FLAG) || !taken->flagData || taken->holderId != player.id)
                continue;
            const std::uint8_t takenColour = teamColourOf(*taken, fight.modifiers);
            if (!w.editHold) {
                addPlayerScore(player, 1);
                reportLessons(w, player);
                if (Team* t = findTeam(w, player.team))
                    setTeamScore(w, *t, t->score + 1);
            }
            Items::of(fight).takeOutOfInventory(player, *taken);
            eraseId(w.modeState.carriedFlags, taken->id);
            placeAtHome(fight, *taken, taken->flagData->homeX, taken->flagData->homeY);
            w.sendInterestingIdToAll(*taken, true);
            taken->flagData->dropped = 0;
            sendFlagStatus(w, taken->team, 0, takenColour, 0);
            informValues(w, 5, {player.networkNumber(), takenColour});
            const std::uint32_t limit = w.scoreLimits[2];
            if (!w.editHold && limit != 0)
                if (Team* winner = firstTeamWithScore(w, limit)) {
                    w.flags |= world_flag::Intermission;
                    sendWinner(w, kFlagWinner, winner->id, 0, fight.frame);
                    break;
                }
        }
        return;
    }
    if (flag.holderId != 0 || !fight.things)
        return;
    Team* owner = flag.team ? findTeam(w, flag.team) : nullptr;
    if (!owner || teamMemberCount(w, *owner) == 0) {
        tell(w, player, "objcoll.c:FlagNoTeam");
        return;
    }
    const std::vector<std::uint32_t> carried = player.inventory;
    for (std::uint32_t id : carried)
        if (ServerObject* o = w.objectById(id); o && o->hasClass(object_class::FLAG)) {
            dropAtClearPoint(fight, player, *o);
            break;
        }
    w.modeState.carriedFlags.push_back(flag.id);
    flag.flags &= ~object_flag::ACTIVE;
    flag.decayFrame = 0;
    Items items = Items::of(fight);
    items.addToInventory(player, flag, true);
    player.playerData->flagCarrier = 1;
    items.reportAllEquipped(player);
    informValues(w, 6, {player.networkNumber(), colour});
    w.sendInterestingIdToAll(flag, false);
    flag.flagData->dropped = 0;
    sendFlagStatus(w, flag.team, 1, colour, player.networkNumber());
    endCarryEnchantments(fight, player);
}

ServerObject* ballOf(World& world, const ServerObject& player) {
    return world.ballHeldBy(player.id);
}

ServerObject* randomBallStart(Fight& fight) {
    std::vector<ServerObject*> starts;
    for (auto& [id, o] : fight.world.objects)
        if (o.typeAtom && atomIs(o.typeAtom, "GameBallStart") && !o.destroyed() && !o.deleted)
            starts.push_back(&o);
    if (starts.empty())
        return nullptr;
    std::uniform_int_distribution<std::size_t> pick(0, starts.size() - 1);
    return starts[pick(fight.rng)];
}

bool resetBall(Fight& fight, ServerObject* old) {
    World& w = fight.world;
    ServerObject* start = randomBallStart(fight);
    if (!start || !fight.things)
        return false;
    ServerObject* ball = w.spawnObject(*fight.things, "GameBall", fight.frame, start->x, start->y);
    if (!ball)
        return false;
    if (!ball->listedKindData) {
        ball->listedKindData.make();
        ++w.kindListRevision;
    }
    BallRecord r;
    r.touchFrame = fight.frame;
    r.possessionDuration = static_cast<std::uint32_t>(gameCount(w, "FlagballPossDuration"));
    r.resetSpeed = w.gameNumber("FlagballResetVel");
    storeBallRecord(*ball, r);
    w.sendInterestingIdToAll(*ball, true);
    w.clearOwner(*ball);
    sendBallStatus(w, 0, 0);
    moveTo(w, *ball, start->x, start->y);
    if (old) {
        for (ServerObject* p : w.playersHeld())
            if (p->playerData && p->playerData->watchedId == old->id)
                p->playerData->watchedId = ball->id;
        w.deleteObject(*old);
    }
    return true;
}

void ballUpdate(Fight& fight, ServerObject& ball) {
    World& w = fight.world;
    if (!ball.listedKindData)
        return;
    ball.damping = 0.01f;
    BallRecord r = ballRecord(ball);
    if (r.holder != 0 && !w.objectById(r.holder)) {
        r.holder = 0;
        r.team = 0;
        storeBallRecord(ball, r);
        leaveTeam(w, ball);
        sendBallStatus(w, 1, 0);
    }
    if (fight.frame - r.touchFrame > kBallIdleReset) {
        resetBall(fight, &ball);
        return;
    }
    ServerObject* owner = ball.ownerId ? w.objectById(ball.ownerId) : nullptr;
    if (owner) {
        if (owner->id == r.holder && r.possessionDuration < fight.frame - r.possessionStart) {
            std::uniform_int_distribution<int> spread(-32, 32);
            const auto dir = static_cast<std::uint8_t>(owner->facing + spread(fight.rng));
            const qor::DirectionVector d = qor::directionVector(dir);
            loose(fight, ball, ball.x - d.x * 20, ball.y - d.y * 20, 30);
            sendBallStatus(w, 1, 0);
            w.playSoundNamed("BallThrow", ball);
            return;
        }
        ball.flags |= object_flag::NO_COLLIDE;
        r.touchFrame = fight.frame;
        if (owner->hasFlag(object_flag::DEAD) || owner->destroyed()) {
            w.clearOwner(ball);
            r.holder = 0;
            r.team = 0;
            storeBallRecord(ball, r);
            leaveTeam(w, ball);
            sendBallStatus(w, 1, 0);
            return;
        }
        storeBallRecord(ball, r);
        holdInFront(w, *owner, ball);
        return;
    }
    ball.flags &= ~object_flag::NO_COLLIDE;
    w.clearOwner(ball);
    if (std::sqrt(ball.vx * ball.vx + ball.vy * ball.vy) < r.resetSpeed) {
        r.holder = 0;
        storeBallRecord(ball, r);
    }
}

void setBallHolder(Fight& fight, ServerObject& ball, ServerObject* toucher) {
    BallRecord r = ballRecord(ball);
    ServerObject* p = toucher ? fight.world.owningPlayer(toucher) : nullptr;
    if (isPlayerUnit(p)) {
        r.holder = p->id;
        r.team = p->team;
        r.possessionStart = fight.frame;
    } else {
        r.holder = 0;
        r.team = 0;
    }
    storeBallRecord(ball, r);
}

void ballCollide(Fight& fight, ServerObject& ball, ServerObject* other) {
    World& w = fight.world;
    if (!ball.listedKindData)
        return;
    if (!other) {
        w.playSoundNamed("BallBounce", ball);
        return;
    }
    Team* team = other->team ? findTeam(w, other->team) : nullptr;
    const BallRecord r = ballRecord(ball);
    if (other->id == r.holder && team && teamMemberCount(w, *team) >= 2) {
        if (fight.frame - w.modeState.refusalFrame > kRefusalRepeat) {
            tell(w, *other, "objcoll.c:CantPickupBall");
            w.modeState.refusalFrame = fight.frame;
        }
        w.playSoundNamed("BallBounce", ball);
        return;
    }
    if (ball.ownerId != 0 || !isPlayerUnit(other)) {
        w.playSoundNamed("BallBounce", ball);
        return;
    }
    if (ballOf(w, *other))
        return;
    w.changeOwner(other, ball);
    if (ball.team != 0 && findTeam(w, ball.team)) {
        if (team) {
            switchTeam(w, ball, *team, false, fight.rng, fight.frame);
            sendBallStatus(w, takenState(w, *other), other->networkNumber());
        }
    } else {
        joinTeam(w, other->team, ball, true, false, fight.rng, fight.frame);
        if (team)
            sendBallStatus(w, takenState(w, *other), other->networkNumber());
    }
    setBallHolder(fight, ball, other);
    w.playSoundNamed("BallGrab", ball);
    ball.flags |= object_flag::NO_COLLIDE;
    endCarryEnchantments(fight, *other);
}

bool throwBall(Fight& fight, ServerObject& player) {
    ServerObject* ball = ballOf(fight.world, player);
    if (!ball)
        return false;
    loose(fight, *ball, player.x, player.y, 100);
    fight.world.playSoundNamed("BallThrow", *ball);
    sendBallStatus(fight.world, 1, 0);
    return true;
}

void knockBallLoose(Fight& fight, ServerObject* attacker, ServerObject& victim, int damage) {
    World& w = fight.world;
    if (!isPlayerUnit(&victim) || damage < kBallKnockDamage)
        return;
    ServerObject* ball = ballOf(w, victim);
    if (!ball || !ball->listedKindData)
        return;
    loose(fight, *ball, victim.x, victim.y, 30);
    // Clients are told the ball is loose, as after a throw: else they would
    // show it carried by the victim until someone takes it.
    sendBallStatus(w, 1, 0);
    setBallHolder(fight, *ball, &victim);
    const std::uint8_t team = attacker ? attacker->team : 0;
    if (ball->team == 0)
        joinTeam(w, team, *ball, true, false, fight.rng, fight.frame);
    else if (Team* t = team ? findTeam(w, team) : nullptr)
        switchTeam(w, *ball, *t, false, fight.rng, fight.frame);
    w.playSoundNamed("BallThrow", *ball);
}

void homeBaseCollide(Fight& fight, ServerObject& goal, ServerObject* other) {
    World& w = fight.world;
    if (!other || !isBall(*other))
        return;
    ServerObject& ball = *other;
    Team* G = goal.team ? findTeam(w, goal.team) : nullptr;
    const BallRecord r = ballRecord(ball);
    ServerObject* H = r.holder ? w.objectById(r.holder) : nullptr;
    if (G) {
        if (!w.editHold) {
            setTeamScore(w, *G, G->score + 1);
            if (H && memberOfTeam(w, *H, G->id)) {
                addPlayerScore(*H, 1);
                reportLessons(w, *H);
            }
        }
        w.playSoundNamed("BallHitGoal", ball);
        w.queuePointMessageAt(ball, kWhiteFlash);
    } else if (H && H->team == 0 && !w.editHold) {
        addPlayerScore(*H, 1);
        reportLessons(w, *H);
    }
    sendBallBack(fight, ball);
}

void flagGoal(Fight& fight, ServerObject& flag, ServerObject& other) {
    World& w = fight.world;
    ServerObject* ball = isBall(other) ? &other : (isPlayerUnit(&other) ? ballOf(w, other) : nullptr);
    if (!ball)
        return;
    // The scoring team: the next active one after the flag's, round the slots.
    Team* S = nullptr;
    std::size_t from = 0;
    for (std::size_t i = 0; i < w.teams.size(); ++i)
        if (flag.team != 0 && w.teams[i].active && w.teams[i].id == flag.team) {
            from = i + 1;
            break;
        }
    for (std::size_t k = 0; k < w.teams.size() && !S; ++k)
        if (Team& t = w.teams[(from + k) % w.teams.size()]; t.active)
            S = &t;
    BallRecord r = ballRecord(*ball);
    ServerObject* holder = r.holder ? w.objectById(r.holder) : nullptr;
    if (!S || !holder || !memberOfTeam(w, *holder, S->id))
        return;
    std::uint32_t limit = 0;
    if (!w.editHold) {
        addPlayerScore(*holder, 1);
        reportLessons(w, *holder);
        setTeamScore(w, *S, S->score + 1);
        limit = w.scoreLimits[4];
    }
    w.playSoundNamed("BallHitGoal", *ball);
    informValues(w, 9, {holder->networkNumber(), S->id});
    w.queuePointMessageAt(*ball, kWhiteFlash);
    if (limit != 0)
        if (Team* winner = firstTeamWithScore(w, limit)) {
            w.flags |= world_flag::Intermission;
            sendWinner(w, kFlagBallWinner, winner->id, 0, fight.frame);
        }
    if (ServerObject* start = randomBallStart(fight)) {
        w.clearOwner(*ball);
        r.holder = 0;
        r.team = 0;
        r.touchFrame = fight.frame;
        storeBallRecord(*ball, r);
        leaveTeam(w, *ball);
        ball->health = ball->maxHealth;
        moveTo(w, *ball, start->x, start->y);
        sendBallStatus(w, 0, 0);
        w.queuePointMessageAt(*ball, kBlueSparks);
    }
}

void prepareMapChange(Fight& fight) {
    World& w = fight.world;
    for (ServerObject* p : w.playersHeld())
        if (inPlay(*p))
            dropCarriedFlags(fight, *p, false, false);
    for (ServerObject* p : w.playersHeld())
        if (p->playerData)
            p->playerData->stateFlags &= ~0x10u;
    if ((w.teamRules & 0x2) && (w.teamRules & 0x4) && !(w.flags & (0x80u | 0x4000u | 0x8000u)))
        reassignTeams(fight, true);
}

void releaseBall(Fight& fight, ServerObject& player) {
    ServerObject* ball = ballOf(fight.world, player);
    if (!ball)
        return;
    ball->flags &= ~object_flag::NO_COLLIDE;
    fight.world.clearOwner(*ball);
    sendBallStatus(fight.world, 1, 0);
}

void dropCarriedFlags(Fight& fight, ServerObject& player, bool crowns, bool whereItStands) {
    World& w = fight.world;
    // Each drop takes the item out of the inventory walked: walk a copy.
    const std::vector<std::uint32_t> carried = player.inventory;
    for (std::uint32_t id : carried) {
        ServerObject* o = w.objectById(id);
        if (!o || o->holderId != player.id)
            continue;
        if (crowns && isCrown(*o) && o->ownerId == player.id)
            dropCrown(fight, player, *o, player.x, player.y);
        else if (!o->hasClass(object_class::FLAG))
            continue;
        else if (whereItStands)
            Items::of(fight).drop(player, *o, player.x, player.y);
        else
            dropAtClearPoint(fight, player, *o);
    }
}

} // namespace qor::server
