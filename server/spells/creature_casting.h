#pragma once

// How a creature that can cast spells decides to cast and carries a cast
// out. Its spell set sorts the spells it knows into five categories, each
// with its own decision, target and delay; a decision that holds draws a
// spell of its category and pushes a plan (walk into range, face, cast).
// The cast step then releases the spell on the creature's casting frame.

#include <array>
#include <cstddef>
#include <cstdint>

namespace qor::things {
class ThingDb;
}

namespace qor::server {

class ServerObject;
struct Fight;

// The categories: their bit in a creature's spell-set word; the category's
// index into the delays and next-cast frames is the bit minus 27.
namespace spell_category {
enum : std::uint32_t {
    Reaction = 27,
    Protection = 28,
    Disabling = 29,
    Offensive = 30,
    Escape = 31,
};
}

// The spell ids of a category, in increasing order.
struct CategorySpells {
    std::array<std::uint8_t, 136> ids{};
    std::size_t count = 0;
    bool empty() const noexcept { return count == 0; }
};

// Every spell id 1 to 136 whose spell-set word has the category's bit and
// whose spell record exists and may be chosen by creatures (flag 0x10);
// empty without a thing database or a monster record.
CategorySpells spellsOfCategory(const ServerObject& creature, std::uint32_t categoryBit,
                                const qor::things::ThingDb* things);

// The five decisions; each reports whether it pushed a cast plan.
bool aiCastReaction(Fight& fight, ServerObject& creature);
bool aiCastProtection(Fight& fight, ServerObject& creature);
bool aiCastDisabling(Fight& fight, ServerObject& creature, ServerObject& enemy);
bool aiCastOffensive(Fight& fight, ServerObject& creature, ServerObject& enemy);
bool aiCastEscape(Fight& fight, ServerObject& creature);

// Pushes the plan to cast a spell on an object (the creature itself or
// another); whether the cast action was pushed.
bool aiCastPlan(Fight& fight, ServerObject& creature, int spell, ServerObject& target);
// The cast step of the three cast actions, once a frame.
void aiCastSpell(Fight& fight, ServerObject& creature, bool atLocation);
// Releases a spell now at a target (or none) and a point.
void aiReleaseSpell(Fight& fight, ServerObject& creature, int spell, ServerObject* target, float x, float y);

} // namespace qor::server
