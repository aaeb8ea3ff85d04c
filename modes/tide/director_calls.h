#pragma once

// The director's services that the Tide mode, its console and its host
// hooks call, in one place.

#include "modes/tide/tide_director.h"
#include "server/host/game_host.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace qor::server {

// A chat line the director may take (true when it took it).
bool tideChatLine(TideDirector& director, GameHost& host, std::uint8_t peer, std::u16string_view line);
// A Tide message from a client of this system.
void tideClientMessage(TideDirector& director, GameHost& host, std::uint8_t peer,
                       std::span<const std::uint8_t> message);
// The director's object ids carried over a map change.
void tideCarryIds(TideDirector& director, const KeyCarry& carry);
// The console's gifts to the runner of that name; false when no runner has it.
bool tideGiveWeapon(TideDirector& director, std::string_view name, int weapon, int level);
bool tideGivePassive(TideDirector& director, std::string_view name, int passive, int level);
bool tideGiveXp(TideDirector& director, GameHost& host, std::string_view name, int xp);
// The creatures of the director's horde.
std::size_t tideHordeSize(const TideDirector& director);
// Removes the folder's generated Tide map folders ("ZUD_" and more, any
// letter case) that hold nothing but their map's files; how many went.
unsigned removeOldTideMaps(const std::filesystem::path& folder);

} // namespace qor::server
