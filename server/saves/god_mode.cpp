#include "server/saves/god_mode.h"

#include "server/world/fight.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <algorithm>
#include <vector>

namespace qor::server {

namespace {

constexpr std::size_t guideCreatures = 40, spellCount = 136, warriorAbilities = 5;

bool godMode(const World& w) {
    return w.playerProtection != 0;
}

void setAbilityLevels(World& w, PlayerData& pd) {
    if (pd.characterClass != 0)
        return;
    const std::uint8_t level = godMode(w) ? 5 : 0;
    std::fill_n(pd.spellLevels.begin() + 1, warriorAbilities, level);
}

} // namespace

void resetSpells(Fight& fight, ServerObject& player, bool grant) {
    World& w = fight.world;
    PlayerData& pd = *player.playerData;
    const bool god = godMode(w);
    std::fill_n(pd.spellLevels.begin() + 1, spellCount, god ? std::uint8_t{3} : std::uint8_t{0});
    if (!grant || god || !(w.flags & world_flag::Quest) || !fight.things)
        return;
    // The quest's first spells of the class (the stock game's Fireball, and
    // Charm and Lesser Heal, unless a mode gives its own), at their first
    // level and untold: a character file applied on his joining or at a
    // stage gives him back what he had, and a player told "You learned" on
    // every such restore, his book opened by it each time, learnt nothing.
    for (const std::int32_t spell : w.questRun.firstSpellsOf(pd.characterClass))
        if (spell >= 1 && spell <= static_cast<std::int32_t>(spellCount))
            w.seams->player->grantSpell(w, player, static_cast<std::uint32_t>(spell), 0, false, 1);
}

void resetKnowledge(Fight& fight, ServerObject& player, bool grant) {
    World& w = fight.world;
    PlayerData& pd = *player.playerData;
    std::fill_n(pd.guideEntries.begin() + 1, guideCreatures, godMode(w) ? std::uint8_t{1} : std::uint8_t{0});
    resetSpells(fight, player, grant);
    setAbilityLevels(w, pd);
}

void setGodMode(Fight& fight, bool on) {
    World& w = fight.world;
    if (!(w.flags & world_flag::Solo))
        return;
    w.playerProtection = on ? 1 : 0;
    std::vector<ServerObject*> players;
    for (ServerObject* o : w.playersHeld())
        if (o && o->playerData && !o->destroyed())
            players.push_back(o);
    std::stable_sort(players.begin(), players.end(), [](const ServerObject* a, const ServerObject* b) {
        return (a->playerData->slot & 31) < (b->playerData->slot & 31);
    });
    for (ServerObject* p : players)
        resetKnowledge(fight, *p, true);
}

} // namespace qor::server
