#pragma once

// Whether a caster may cast a spell, what it costs, the level it casts at,
// and a player's request to cast (up to the moment the spells are queued for
// the chant). Every spell id a client sends is range-checked before use.

#include <cstdint>
#include <span>

namespace qor::server {

class ServerObject;
class World;
struct Fight;

// Result codes sent back to a player.
namespace spell_result {
enum : std::uint32_t {
    Ok = 0,
    InUse = 1,
    UnseenTarget = 2,
    TooManySpells = 3,
    CreatureControlFailed = 4,
    TooManyGlyphs = 5,
    DuplicateGlyphSpell = 6,
    CantCastGlyph = 7,
    BadTarget = 8,
    BadSkill = 9,
    Illegal = 10,
    NotEnoughManaCast = 11,
    NotEnoughManaGlyph = 12,
    RestrictedByFlag = 13,
    NotStartedWarCry = 14,
    CancelledByWarCry = 15,
    RestrictedByBall = 16,
    RestrictedByCrown = 17,
};
}

inline constexpr std::uint32_t highestSpellId = 136;
inline constexpr std::uint32_t spellGlyph = 34;

// Mana and health, each 0 to 65535.
struct SpellCost {
    std::uint32_t mana = 0;
    std::uint32_t health = 0;
    bool operator==(const SpellCost&) const = default;
};

SpellCost spellCost(World& world, std::uint32_t spell, bool hasPlayerRecord, bool asTrap);
bool canPay(const ServerObject& object, SpellCost cost);
void payCost(ServerObject& object, SpellCost cost);
void refundCost(ServerObject& object, SpellCost cost);

namespace Spells {

int spellLevel(World& world, const ServerObject& caster, std::uint32_t spell);
std::uint32_t checkLegal(World& world, const ServerObject& caster, std::uint32_t spell);
std::uint32_t checkLimits(World& world, ServerObject& caster, std::uint32_t spell, bool asTrap);
std::uint32_t checkCast(World& world, ServerObject& caster, std::uint32_t spell, bool asTrap);
std::uint32_t checkSpell(World& world, ServerObject& caster, std::uint32_t spell, bool asTrap);
ServerObject* playerTarget(World& world, const ServerObject& player);
SpellCost cost(World& world, ServerObject& caster, std::uint32_t spell, bool asTrap);

// A player's MSG_TRY_SPELL: five spell ids (0 ends the list) and a byte.
void trySpell(World& world, ServerObject& player, std::span<const std::uint32_t, 5> spells, std::uint8_t extra);
bool beginCasting(World& world, ServerObject& player, std::span<const std::uint32_t, 5> spells, std::uint8_t extra);

// The result code message (MSG_INFORM, sub-code 0) to a player.
void sendResult(World& world, const ServerObject& player, std::uint32_t code);

} // namespace Spells
} // namespace qor::server
