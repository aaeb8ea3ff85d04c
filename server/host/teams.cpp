// The team slots and their messages (MSG_TEAM_MSG, 0xC4).

#include "server/host/teams.h"

#include "server/world/object_changes.h"
#include "server/world/world.h"

#include "qor/strings/string_table.h"
#include "qor/tables/modifier_db.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace qor::server {

namespace {

constexpr std::uint8_t kTeamMsg = 0xC4;
constexpr std::uint32_t kAnnounced = world_flag::Arena; // team changes reach the clients only with it
constexpr std::uint32_t kNoDealing = 0x8000;            // no automatic dealing of teams

std::vector<std::uint8_t> teamMsg(std::uint8_t sub) {
    return {kTeamMsg, sub};
}

bool announced(const World& w) {
    return (w.flags & kAnnounced) != 0;
}

bool isPlayerUnit(const ServerObject& o) {
    return o.playerData && o.hasClass(object_class::PLAYER);
}

void eraseMember(Team& t, std::uint32_t id) {
    t.members.erase(std::remove(t.members.begin(), t.members.end(), id), t.members.end());
}

// An object's side changed: a player's state word goes to the clients
// again, and who counts whom as a friend is worked out afresh (a player's
// client first forgets every friend it was told of).
void refreshPlayer(World& world, ServerObject& o) {
    if (isPlayerUnit(o)) {
        o.resendMask = -1;
        world.resetFriends(o);
    } else if (o.hasClass(object_class::MONSTER)) {
        world.refreshFriendBits(o);
    }
}

} // namespace

std::u16string worldText(const World& w, std::string_view key) {
    if (w.strings)
        if (const auto text = w.strings->text(key))
            return std::u16string(*text);
    return std::u16string(key.begin(), key.end());
}

void putU16(std::vector<std::uint8_t>& m, std::uint16_t v) {
    m.push_back(static_cast<std::uint8_t>(v));
    m.push_back(static_cast<std::uint8_t>(v >> 8));
}

bool inPlay(const ServerObject& o) {
    return o.playerData && !o.destroyed() && (!(o.playerData->stateFlags & 0x1) || (o.playerData->stateFlags & 0x20));
}

void putU32(std::vector<std::uint8_t>& m, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        m.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void queueBroadcast(World& world, std::vector<std::uint8_t> message) {
    world.queueMessage(std::move(message), 1, 0);
}

Team* findTeam(World& world, std::uint8_t id) {
    for (Team& t : world.teams)
        if (t.active && t.id == id)
            return &t;
    return nullptr;
}

std::size_t teamCount(const World& world) {
    return static_cast<std::size_t>(
        std::count_if(world.teams.begin(), world.teams.end(), [](const Team& t) { return t.active; }));
}

Team* addTeam(World& world, std::uint8_t id) {
    auto slot = std::find_if(world.teams.begin(), world.teams.end(), [](const Team& t) { return !t.active; });
    if (slot == world.teams.end())
        return nullptr;
    if (id == 0) {
        for (std::uint8_t candidate = 1; candidate <= 16; ++candidate)
            if (!findTeam(world, candidate)) {
                id = candidate;
                break;
            }
        if (id == 0)
            return nullptr;
    }
    Team& t = *slot;
    t = Team{};
    t.active = true;
    t.id = id;
    t.colour = static_cast<std::uint8_t>(slot - world.teams.begin() + 1);
    return &t;
}

bool isTeamMember(World& world, const ServerObject& object, std::uint8_t id) {
    const Team* t = findTeam(world, id);
    return t && std::find(t->members.begin(), t->members.end(), object.id) != t->members.end();
}

bool memberOfTeam(World& world, const ServerObject& object, std::uint8_t id) {
    return id != 0 && object.team == id && isTeamMember(world, object, id);
}

std::size_t teamMemberCount(World& world, const Team& team) {
    std::size_t n = 0;
    for (std::uint32_t id : team.members)
        if (const ServerObject* o = world.objectById(id); o && o->playerData && !o->destroyed() && o->team == team.id)
            ++n;
    return n;
}

Team* smallestTeam(World& world) {
    Team* best = nullptr;
    std::size_t bestCount = 32;
    for (Team& t : world.teams) {
        if (!t.active)
            continue;
        const std::size_t n = teamMemberCount(world, t);
        if (n < bestCount) {
            best = &t;
            bestCount = n;
        }
    }
    return best;
}

void joinTeam(World& world, std::uint8_t id, ServerObject& object, bool announce, bool relocate,
              std::minstd_rand& random, std::uint32_t frame) {
    Team* t = findTeam(world, id);
    if (t && memberOfTeam(world, object, id))
        return;
    if (!t)
        t = addTeam(world, id);
    if (!t)
        return;
    eraseMember(*t, object.id);
    t->members.insert(t->members.begin(), object.id);
    object.team = t->id;
    world.objectGrid.refreshPlainMark(object);
    if (announced(world)) {
        const bool player = isPlayerUnit(object);
        if (player && relocate && !(world.teamRules & 0x2) && (world.flags & world_flag::ChatMap) && t->flagId)
            if (const ServerObject* flag = world.liveObject(t->flagId)) {
                float x = flag->x, y = flag->y;
                world.seams->motion->clearPointNear(world, random, x, y, 50);
                world.teleportObject(object, frame, x, y);
            }
        if (announce && (player || (object.typeAtom && object.typeAtom->name == "GameBall")))
            queueBroadcast(world, teamMemberMessage(*t, object));
    }
    refreshPlayer(world, object);
}

void switchTeam(World& world, ServerObject& object, Team& team, bool relocate, std::minstd_rand& random,
                std::uint32_t frame) {
    if (!memberOfTeam(world, object, object.team))
        return;
    if (announced(world)) {
        std::vector<std::uint8_t> m = teamMsg(3);
        putU32(m, team.id);
        putU16(m, object.networkNumber());
        putU16(m, 0);
        queueBroadcast(world, std::move(m));
    }
    if (Team* old = findTeam(world, object.team))
        eraseMember(*old, object.id);
    object.team = 0;
    world.objectGrid.refreshPlainMark(object);
    joinTeam(world, team.id, object, false, relocate, random, frame);
}

void leaveTeam(World& world, ServerObject& object) {
    if (!memberOfTeam(world, object, object.team))
        return;
    Team& t = *findTeam(world, object.team);
    if (announced(world)) {
        std::vector<std::uint8_t> m = teamMsg(2);
        putU32(m, object.networkNumber());
        queueBroadcast(world, std::move(m));
    }
    eraseMember(t, object.id);
    object.team = 0;
    world.objectGrid.refreshPlainMark(object);
    refreshPlayer(world, object);
    if ((world.flags & kNoDealing) && t.members.empty()) {
        const bool keep = (world.flags & (world_flag::CaptureTheFlag | world_flag::Flagball)) ||
                          ((world.flags & world_flag::KingOfTheRealm) && (world.teamRules & 0x4));
        if (keep) {
            t.word = 0;
            t.setName(0, u"", 0);
        } else {
            removeTeam(world, t, true);
        }
    }
}

void clearTeamMembers(World& world, Team& team) {
    if (teamMemberCount(world, team) == 0)
        return;
    if (announced(world)) {
        std::vector<std::uint8_t> m = teamMsg(5);
        putU32(m, team.id);
        queueBroadcast(world, std::move(m));
    }
    for (auto& [id, o] : world.objects)
        if (o.playerData && o.team == team.id) {
            eraseMember(team, id);
            o.team = 0;
            refreshPlayer(world, o);
        }
}

void removeTeam(World& world, Team& team, bool announce) {
    if (!team.active)
        return;
    if (announce && announced(world)) {
        std::vector<std::uint8_t> m = teamMsg(6);
        putU32(m, team.id);
        queueBroadcast(world, std::move(m));
    }
    for (auto& [id, o] : world.objects)
        if (o.playerData && o.team == team.id) {
            eraseMember(team, id);
            o.team = 0;
            refreshPlayer(world, o);
        }
    team = Team{};
}

void removeAllTeams(World& world, bool announce) {
    world.teamRules &= ~0x4u;
    for (Team& t : world.teams)
        removeTeam(world, t, false);
    if (announce)
        queueBroadcast(world, teamMsg(7));
}

void renameTeam(World& world, Team& team, std::u16string_view name) {
    team.defaultName = 0;
    const std::size_t n = std::min<std::size_t>(name.size(), 19);
    std::vector<std::uint8_t> m = teamMsg(4);
    putU32(m, team.id);
    for (std::size_t i = 0; i < 20; ++i)
        putU16(m, i < n ? static_cast<std::uint16_t>(name[i]) : 0);
    queueBroadcast(world, std::move(m));
    team.name.assign(name.substr(0, n));
}

void setTeamScore(World& world, Team& team, std::int32_t score) {
    team.score = score;
    if (announced(world)) {
        std::vector<std::uint8_t> m = teamMsg(8);
        putU32(m, team.id);
        putU32(m, static_cast<std::uint32_t>(score));
        queueBroadcast(world, std::move(m));
    }
}

void resetTeamScores(World& world) {
    for (Team& t : world.teams)
        t.score = 0;
    queueBroadcast(world, teamMsg(9));
}

void makeDefaultTeams(World& world) {
    while (teamCount(world) < 2) {
        const bool first = teamCount(world) == 0;
        Team* t = addTeam(world, 0);
        if (!t)
            break;
        const std::u16string name =
            worldText(world, first ? "modifier.db:MaterialTeamRedDesc" : "modifier.db:MaterialTeamBlueDesc");
        t->setName(name.size(), name.data(), 1);
        t->colour = first ? 1 : 2;
        queueBroadcast(world, teamMessage(world, *t));
    }
    world.teamRules |= 0x4;
}

void switchTeamFlags(World& world, bool on) {
    for (Team& t : world.teams)
        if (t.active && t.flagId)
            if (ServerObject* flag = world.liveObject(t.flagId)) {
                setOn(*flag, on);
                if (on && !flag->deleted)
                    world.objectGrid.enterUpdateList(*flag);
            }
}

std::uint8_t teamColourOf(const ServerObject& object, const qor::things::ModifierDb* modifiers) {
    static constexpr std::array<std::pair<std::string_view, std::uint8_t>, 9> kMaterials{{
        {"MaterialTeamRed", 1},
        {"MaterialTeamGreen", 3},
        {"MaterialTeamBlue", 2},
        {"MaterialTeamYellow", 5},
        {"MaterialTeamCyan", 4},
        {"MaterialTeamViolet", 6},
        {"MaterialTeamBlack", 7},
        {"MaterialTeamWhite", 8},
        {"MaterialTeamOrange", 9},
    }};
    if (!object.hasClass(object_class::FLAG) || !modifiers)
        return 0;
    const qor::things::Modifier* m = modifiers->byId(object.modifiers[1]);
    if (!m)
        return 0;
    for (const auto& [name, colour] : kMaterials)
        if (m->name == name)
            return colour;
    return 0;
}

std::vector<std::uint8_t> teamMessage(const World& world, const Team& team) {
    std::vector<std::uint8_t> m = teamMsg(0);
    putU32(m, team.id);
    putU32(m, team.word);
    putU32(m, static_cast<std::uint32_t>(team.score));
    m.push_back((world.flags & world_flag::CoopTeams) ? 1 : 0);
    const std::size_t n = std::min<std::size_t>(team.name.size(), 255);
    m.push_back(static_cast<std::uint8_t>(n));
    m.push_back(team.colour);
    m.push_back(team.defaultName);
    for (std::size_t i = 0; i < n; ++i)
        putU16(m, static_cast<std::uint16_t>(team.name[i]));
    return m;
}

std::vector<std::uint8_t> teamMemberMessage(const Team& team, const ServerObject& object) {
    std::vector<std::uint8_t> m = teamMsg(1);
    putU32(m, team.id);
    putU16(m, object.networkNumber());
    putU16(m, object.typeId);
    return m;
}

void rebuildTeams(World& world, std::uint32_t mapFlags, std::minstd_rand& random, std::uint32_t frame) {
    if (!(world.flags & world_flag::Solo) && !(world.teamRules & 0x4))
        return;
    std::vector<ServerObject*> objects;
    for (auto& [id, o] : world.objects)
        if (o.team != 0 && o.holderId == 0 && !(o.hasClass(object_class::FLAG) && (mapFlags & 0x80000000u)))
            objects.push_back(&o);
    for (ServerObject* o : objects)
        joinTeam(world, o->team, *o, false, false, random, frame);
}

void carryTeams(const World& old, World& next, const IdMap& ids) {
    next.teams = old.teams;
    for (Team& t : next.teams) {
        std::vector<std::uint32_t> kept;
        for (std::uint32_t id : t.members)
            if (auto it = ids.find(id); it != ids.end() && it->second != 0)
                kept.push_back(it->second);
        t.members = std::move(kept);
        // The flag and the crown are the old map's objects.
        t.flagId = t.crownId = 0;
    }
}

void autoAssignTeams(Fight& fight) {
    World& w = fight.world;
    std::vector<ServerObject*> players;
    for (ServerObject* o : w.playersHeld())
        if (inPlay(*o) && o->team == 0)
            players.push_back(o);
    if (players.size() >= 2) {
        std::uniform_int_distribution<std::size_t> pick(0, players.size() - 1);
        for (int i = 0; i < 50; ++i)
            std::swap(players[pick(fight.rng)], players[pick(fight.rng)]);
    }
    for (ServerObject* o : players)
        if (Team* t = smallestTeam(w))
            joinTeam(w, t->id, *o, true, true, fight.rng, fight.frame);
}

void reassignTeams(Fight& fight, bool clearFirst) {
    if (clearFirst)
        for (Team& t : fight.world.teams)
            if (t.active)
                clearTeamMembers(fight.world, t);
    autoAssignTeams(fight);
}

void joinNearestTeams(Fight& fight) {
    World& w = fight.world;
    if (w.teamRules & 0x2)
        return;
    std::vector<ServerObject*> players;
    for (ServerObject* o : w.playersHeld())
        if (!o->destroyed() && !(o->playerData->stateFlags & 0x1))
            players.push_back(o);
    for (ServerObject* o : players) {
        Team* nearest = nullptr;
        float best = 1e9f;
        for (Team& t : w.teams) {
            if (!t.active || !t.flagId)
                continue;
            const ServerObject* flag = w.liveObject(t.flagId);
            if (!flag)
                continue;
            const float dx = flag->x - o->x, dy = flag->y - o->y;
            const float d = dx * dx + dy * dy;
            if (d < best) {
                best = d;
                nearest = &t;
            }
        }
        if (!nearest || o->team == nearest->id)
            continue;
        if (o->team == 0)
            joinTeam(w, nearest->id, *o, true, false, fight.rng, fight.frame);
        else
            switchTeam(w, *o, *nearest, false, fight.rng, fight.frame);
    }
}

} // namespace qor::server
