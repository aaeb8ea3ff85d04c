// Shared experience and knowledge: a member's kill gives every other member
// experience from the same victim by the stock rule, and a late member is
// given what the rest of the party already knows.

#include "modes/coop/coop_director.h"

#include "server/host/game_host.h"
#include "server/host/spell_grants.h"
#include "server/players/player_levels.h"
#include "server/world/world.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qor::coop {

using qor::server::ServerObject;

namespace {

constexpr std::size_t kSpells = 136, kAbilities = 5, kGuide = 40;

// A player's abilities: a Warrior's or an all-class character's from its
// ability table, else from its first five spell levels; none for a
// non-Warrior without the table.
std::array<bool, kAbilities + 1> abilitiesOf(const qor::server::PlayerData& p) {
    std::array<bool, kAbilities + 1> out{};
    if (p.characterClass != 0 && !p.allClasses)
        return out;
    for (std::size_t a = 1; a <= kAbilities; ++a)
        out[a] = (p.allClasses ? p.allClassAbilities[a] : p.spellLevels[a]) != 0;
    return out;
}

} // namespace

void CoopDirector::killRewarded(qor::server::Fight& ctx, ServerObject& victim, ServerObject& player) {
    if (!host_ || party_.size() <= 1)
        return;
    const std::vector<ServerObject*> units = partyObjects();
    if (std::find(units.begin(), units.end(), &player) == units.end())
        return;
    for (ServerObject* unit : units) {
        if (unit == &player || !unit->playerData)
            continue;
        const float gain = qor::server::catchUpExperience(ctx, *unit, victim.experience);
        if (gain > 0) {
            const std::string whole = std::to_string(static_cast<long long>(std::trunc(gain)));
            world().informText(*unit, "health.c:gainpoints", std::u16string(whole.begin(), whole.end()));
        }
    }
}

void CoopDirector::catchUpKnowledge(ServerObject& unit) {
    if (!host_ || !unit.playerData)
        return;
    std::array<std::uint8_t, kSpells + 1> spells{};
    std::array<bool, kAbilities + 1> abilities{};
    std::array<bool, kGuide + 1> guide{};
    for (const ServerObject* other : partyObjects()) {
        if (other == &unit || !other->playerData)
            continue;
        const qor::server::PlayerData& p = *other->playerData;
        for (std::size_t s = 1; s <= kSpells; ++s)
            spells[s] = std::max(spells[s], p.spellLevels[s]);
        const auto known = abilitiesOf(p);
        for (std::size_t a = 1; a <= kAbilities; ++a)
            abilities[a] = abilities[a] || known[a];
        for (std::size_t g = 1; g <= kGuide; ++g)
            guide[g] = guide[g] || p.guideEntries[g] != 0;
    }
    qor::server::World& w = world();
    qor::server::PlayerData& own = *unit.playerData;
    if (own.characterClass != 0 || own.allClasses)
        for (std::size_t s = 1; s <= kSpells; ++s)
            if (spells[s] > own.spellLevels[s])
                qor::server::grantSpell(w, &host_->simulation().things, unit, static_cast<std::int32_t>(s), true, false,
                                        spells[s]);
    const auto mine = abilitiesOf(own);
    if (own.characterClass == 0 || own.allClasses)
        for (std::size_t a = 1; a <= kAbilities; ++a)
            if (abilities[a] && !mine[a])
                w.giveAbility(unit, static_cast<std::uint32_t>(a), true);
    for (std::size_t g = 1; g <= kGuide; ++g)
        if (guide[g] && unit.playerData->guideEntries[g] == 0)
            w.awardGuide(unit, static_cast<std::int32_t>(g), true);
}

} // namespace qor::coop
