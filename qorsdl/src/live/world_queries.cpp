#include "qorsdl/src/live/world_queries.h"

#include "qorsdl/src/draw/thing_art.h"

#include <algorithm>

namespace qorsdl {

bool localHasInfravision(const qor::client::World& world) {
    const auto* local = world.find(world.localId);
    return local && (local->enchantments & live_enchant::Infravision) != 0;
}

bool localIsObserver(const qor::client::World& world) {
    const auto it = world.players.find(world.localId);
    return it != world.players.end() && (it->second.status & 1) != 0;
}

bool canSee(const qor::client::World& world, std::uint16_t id, std::uint32_t enchantments) {
    if ((enchantments & live_enchant::Invisible) == 0 || id == world.localId)
        return true;
    const auto local = world.players.find(world.localId);
    const auto other = world.players.find(id);
    if (local != world.players.end() && other != world.players.end() && local->second.team != 0 &&
        local->second.team == other->second.team)
        return true;
    return localIsObserver(world) || localHasInfravision(world);
}

std::optional<std::uint32_t> creatureTeam(const LiveScene& scene, std::uint16_t id, const TypeArt& art) {
    const auto& world = *scene.world;
    if (!world.friends.count(id))
        return std::nullopt;
    const auto local = world.players.find(world.localId);
    if (local == world.players.end() || local->second.team == 0)
        return std::nullopt;
    if (world.gameFlags & game_flag::Solo) {
        if (!scene.coop)
            return std::nullopt;
        const bool slot = std::any_of(world.creatures.begin(), world.creatures.end(),
                                      [&](const auto& c) { return c.used && c.id == id; });
        if (!slot && !std::binary_search(scene.coopFriends.begin(), scene.coopFriends.end(), id))
            return std::nullopt;
    }
    if ((world.gameFlags & game_flag::Quest) && (art.classes & live_class::Monster) &&
        (art.subclasses & live_subclass::Shopkeeper))
        return std::nullopt;
    return local->second.team;
}

std::optional<Rgb> teamColourOfIndex(std::uint8_t index) {
    static constexpr Rgb colours[10] = {{255, 255, 255}, {255, 128, 128}, {0, 160, 255}, {128, 255, 128},
                                        {0, 0, 255},     {255, 255, 0},   {100, 0, 0},   {0, 0, 0},
                                        {255, 255, 255}, {240, 180, 42}};
    if (index > 9)
        return std::nullopt;
    return colours[index];
}

std::optional<Rgb> teamColour(const qor::client::World& world, std::uint32_t team) {
    const auto it = world.teams.find(team);
    if (it == world.teams.end())
        return std::nullopt;
    return teamColourOfIndex(it->second.colour);
}

Rgb sessionMarkerColour(std::int32_t number) {
    static constexpr Rgb colours[6] = {{240, 200, 60},  {90, 200, 255},  {255, 110, 140},
                                       {120, 230, 120}, {200, 140, 255}, {255, 160, 80}};
    const std::int32_t m = number % 6;
    return colours[m < 0 ? m + 6 : m];
}

} // namespace qorsdl
