#pragma once

// The sixteen team slots of a world: creating, filling, emptying, renaming
// and removing teams, and the team messages that tell every client of each
// change. Host thread only.

#include "server/world/fight.h"
#include "server/world/seams/team_seams.h"
#include "server/world/team.h"

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::things {
class ModifierDb;
}

namespace qor::server {

class ServerObject;
class World;

// Append a value low byte first.
void putU32(std::vector<std::uint8_t>& message, std::uint32_t value);
void putU16(std::vector<std::uint8_t>& message, std::uint16_t value);
// The string table's text of a key; the key itself when it has none.
std::u16string worldText(const World& world, std::string_view key);
// A player unit in play: not being destroyed, and not observing unless
// eliminated (an eliminated player still counts for its side).
bool inPlay(const ServerObject& object);
// Puts a message on the world's queue for every client, reliably.
void queueBroadcast(World& world, std::vector<std::uint8_t> message);

Team* findTeam(World& world, std::uint8_t id);
std::size_t teamCount(const World& world);
// None when sixteen are active; id 0 takes the lowest free id.
Team* addTeam(World& world, std::uint8_t id);
bool isTeamMember(World& world, const ServerObject& object, std::uint8_t id);
bool memberOfTeam(World& world, const ServerObject& object, std::uint8_t id);
std::size_t teamMemberCount(World& world, const Team& team);
Team* smallestTeam(World& world);

void joinTeam(World& world, std::uint8_t id, ServerObject& object, bool announce, bool relocate,
              std::minstd_rand& random, std::uint32_t frame);
void switchTeam(World& world, ServerObject& object, Team& team, bool relocate, std::minstd_rand& random,
                std::uint32_t frame);
void leaveTeam(World& world, ServerObject& object);
void clearTeamMembers(World& world, Team& team);
void removeTeam(World& world, Team& team, bool announce);
void removeAllTeams(World& world, bool announce);
void renameTeam(World& world, Team& team, std::u16string_view name);
void setTeamScore(World& world, Team& team, std::int32_t score);
void resetTeamScores(World& world);
void makeDefaultTeams(World& world);
void switchTeamFlags(World& world, bool on);
// The colour index of a flag's team material; 0 for anything else.
std::uint8_t teamColourOf(const ServerObject& object, const qor::things::ModifierDb* modifiers);

std::vector<std::uint8_t> teamMessage(const World& world, const Team& team);
std::vector<std::uint8_t> teamMemberMessage(const Team& team, const ServerObject& object);

// The map's objects back into the teams their team bytes name.
void rebuildTeams(World& world, std::uint32_t mapFlags, std::minstd_rand& random, std::uint32_t frame);
// The old world's teams into the next one, their members under their new ids
// (members that were not carried drop out).
void carryTeams(const World& old, World& next, const IdMap& ids);

void autoAssignTeams(Fight& fight);
void reassignTeams(Fight& fight, bool clearFirst);
void joinNearestTeams(Fight& fight);

} // namespace qor::server
