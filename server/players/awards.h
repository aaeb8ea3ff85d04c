#pragma once

// Warrior abilities and field-guide entries a player learns: kept in the
// player record and told to the player's client (and in quests to the other
// players).

#include <cstdint>
#include <string_view>
#include <vector>

namespace qor::server {

class ServerObject;
class World;

// Marks ability 1 to 5 known; true when it was not known before. Without a
// world only the record changes.
bool awardAbility(World* world, ServerObject& unit, std::uint32_t ability, bool announce);

// MSG_REPORT_ABILITY_AWARD, MSG_REPORT_GUIDE_AWARD and the award notices of
// MSG_GAUNTLET (sub-codes 0x20 ability, 0x1F guide entry).
std::vector<std::uint8_t> abilityAwardMessage(std::uint8_t ability, bool announce);
std::vector<std::uint8_t> guideAwardMessage(std::uint8_t entry, bool announce);
std::vector<std::uint8_t> abilityNoticeMessage(std::uint8_t ability, std::uint16_t unitWord);
std::vector<std::uint8_t> guideNoticeMessage(std::uint8_t entry, std::uint16_t unitWord);

} // namespace qor::server

namespace qor::server {
// MSG_INFORM with sub-code 15: a string-table key and a byte for the client.
std::vector<std::uint8_t> informStringMessage(std::string_view key, std::uint8_t value);
} // namespace qor::server
