#pragma once

// The co-op party's pure rules: the size scaling's two factors, the party
// save's file stem of a member, an exit's map name and the party roll's
// text lines.

#include "modes/coop/party_member.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qor::coop {

struct PartyScales {
    float health = 1.0f;
    float damage = 1.0f;
};

// The creature health and player damage factors for a party of `members`
// (at least 1) at a difficulty (held to 0..3, Easy to Nightmare); Normal
// takes its per-member increments from the options.
PartyScales partyScales(std::int32_t difficulty, std::int32_t members, float normalHealth, float normalDamage);

// A member's character file stem: the key's first 40 bytes with every byte
// other than a letter or digit as '_', then '-' and the FNV-1a hash of the
// whole key in eight lower-case hex digits.
std::string characterStem(std::string_view key);

// The map an exit's destination names: cut at a NUL, a ':' and a '.'.
std::string exitMapName(std::string_view text);

// One party roll line (no LF): seven TAB-separated fields.
std::string rollLine(const PartyRecord& record);
// A roll line read back (a last CR dropped); none for a line that does not
// give a record.
std::optional<PartyRecord> readRollLine(std::string_view line);

} // namespace qor::coop
