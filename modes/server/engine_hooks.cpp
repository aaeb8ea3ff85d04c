// The world's mode hooks of a scripted mode: the engine's questions that
// wait for an answer go to the server script at once, guarded; the per-object
// events are the script services' to record and deliver.
#include "modes/server/scripted_mode_impl.h"

#include "modes/server/toolbox.h"

#include "luau/runtime.h"
#include "server/world/server_object.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include <lua.hpp>

#include <cmath>
#include <filesystem>

namespace qor::modes::script {

namespace {

using qor::server::Fight;
using qor::server::ServerObject;

constexpr double kMapEdge = 5888;

void pushIdOrNil(lua_State* L, const ServerObject* thing) {
    if (thing)
        lua_pushnumber(L, thing->id);
    else
        lua_pushnil(L);
}

} // namespace

class ScriptedMode::Impl::EngineHooks final : public qor::server::ModeHooks {
public:
    explicit EngineHooks(Impl& mode) : mode_(mode) {}

    bool mayExit(Fight&, ServerObject& exit, ServerObject& player) override {
        if (!mode_.services.events.has(EventHook::onExit) || isLeavingUnit(mode_, player))
            return true;
        // The engine is inside its exit rule: the script may not change the
        // world here.
        bool pass = true;
        mode_.guarded("onExit", [&] { pass = askExit(mode_, exit, player); });
        return pass;
    }

    bool damage(Fight&, ServerObject& target, ServerObject* source, ServerObject* weapon, std::int32_t& amount,
                std::int32_t kind) override {
        if (!mode_.services.events.has(EventHook::onDamage) || isLeavingUnit(mode_, target) ||
            (source && isLeavingUnit(mode_, *source)))
            return true;
        bool goAhead = true;
        std::int32_t asked = amount;
        if (mode_.guarded("onDamage", [&] { goAhead = askDamage(mode_, target, source, weapon, asked, kind); }))
            amount = asked;
        return goAhead;
    }

    std::optional<qor::server::CastCost> castCost(qor::server::World&, ServerObject& caster, std::uint32_t spell,
                                                  std::uint32_t mana, bool trap) override {
        if (!mode_.services.events.has(EventHook::castCost) || isLeavingUnit(mode_, caster))
            return std::nullopt;
        std::optional<qor::server::CastCost> cost;
        mode_.guarded("castCost", [&] { cost = askCastCost(mode_, caster, spell, mana, trap); });
        return cost;
    }

    // The per-object reports wait for the next tick.
    void objectDied(Fight&, ServerObject& victim, ServerObject* killer) override {
        events().queueKilled(victim, present(killer));
    }
    void objectDestroyed(qor::server::World&, ServerObject& thing) override { events().queueDestroyed(thing); }
    void damaged(Fight&, ServerObject& target, std::int32_t amount) override {
        if (!isLeavingUnit(mode_, target))
            events().queueDamaged(target, amount);
    }
    void pickedUp(qor::server::World&, ServerObject& unit, ServerObject& item, float x, float y) override {
        if (!isLeavingUnit(mode_, unit))
            events().queuePickup(unit, item, x, y);
    }
    void dropped(qor::server::World&, ServerObject& holder, ServerObject& item) override {
        if (!isLeavingUnit(mode_, holder))
            events().queueDrop(holder, item);
    }
    void equipChanged(qor::server::World&, ServerObject& holder, ServerObject& item, bool worn) override {
        if (!isLeavingUnit(mode_, holder))
            events().queueEquip(holder, item, worn);
    }
    void spellCast(qor::server::World&, ServerObject& caster, std::uint32_t spell, ServerObject* target, float x,
                   float y, std::span<const std::uint32_t> made) override {
        if (!isLeavingUnit(mode_, caster))
            events().queueSpellCast(caster, spell, present(target), made, x, y);
    }

    void mapLoaded(qor::server::Simulation& sim) override {
        // The decals belong to the map that went.
        mode_.clearDecals();
        if (!mode_.has(Hook::mapLoaded))
            return;
        const std::string name = sim.world ? std::filesystem::path(sim.world->mapName).stem().string() : std::string();
        mode_.guarded("mapLoaded", [&] {
            if (!mode_.fetchHook("mapLoaded"))
                return;
            lua_pushlstring(mode_.L(), name.data(), name.size());
            mode_.callHook("mapLoaded", 1, 0);
        });
    }

    void playerKilled(Fight&, ServerObject& victim, ServerObject* killer, ServerObject* assist) override {
        if (!mode_.has(Hook::onKill))
            return;
        mode_.guarded("onKill", [&] {
            if (!mode_.fetchHook("onKill"))
                return;
            lua_State* T = mode_.L();
            lua_pushnumber(T, victim.id);
            pushIdOrNil(T, killer);
            pushIdOrNil(T, assist);
            mode_.callHook("onKill", 3, 0);
        });
    }

    std::optional<qor::server::RespawnPoint> respawnPoint(Fight&, ServerObject& player) override {
        if (!mode_.has(Hook::respawnPoint))
            return std::nullopt;
        std::optional<qor::server::RespawnPoint> point;
        mode_.guarded("respawnPoint", [&] {
            if (!mode_.fetchHook("respawnPoint"))
                return;
            lua_State* T = mode_.L();
            lua_pushnumber(T, player.id);
            if (!mode_.callHook("respawnPoint", 1, 2))
                return;
            const bool numbers = lua_isnumber(T, -2) && lua_isnumber(T, -1);
            const double x = numbers ? lua_tonumber(T, -2) : 0;
            const double y = numbers ? lua_tonumber(T, -1) : 0;
            lua_pop(T, 2);
            if (!numbers)
                return;
            // NaN fails both comparisons: off the map like any other stray.
            if (!(x >= 0 && x <= kMapEdge && y >= 0 && y <= kMapEdge)) {
                mode_.scriptError("respawnPoint: a point off the map (the game's start used)");
                return;
            }
            point = qor::server::RespawnPoint{static_cast<float>(x), static_cast<float>(y)};
        });
        return point;
    }

    void collide(Fight&, ServerObject& self, ServerObject* other) override {
        if (!mode_.has(Hook::collide))
            return;
        mode_.guarded("collide", [&] {
            if (!mode_.fetchHook("collide"))
                return;
            lua_State* T = mode_.L();
            lua_pushnumber(T, self.id);
            pushIdOrNil(T, other);
            mode_.callHook("collide", 2, 0);
        });
    }

private:
    EventQueue& events() { return mode_.services.events; }
    // A gone player's unit counts as no thing.
    ServerObject* present(ServerObject* thing) const {
        return thing && !isLeavingUnit(mode_, *thing) ? thing : nullptr;
    }

    Impl& mode_;
};

std::unique_ptr<qor::server::ModeHooks> makeEngineHooks(ScriptedMode::Impl& mode) {
    return std::make_unique<ScriptedMode::Impl::EngineHooks>(mode);
}

} // namespace qor::modes::script
