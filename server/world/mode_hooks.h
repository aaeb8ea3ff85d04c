#pragma once

// How a game mode takes part in the world's rules without the world knowing
// the mode. Every slot's default is the world's own behaviour, so a mode
// overrides only what it needs; a world without hooks behaves as with this
// base class.

#include "server/world/script_host.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qor::server {

class ServerObject;
class World;
class Simulation;
struct Fight;

struct RespawnPoint {
    float x = 0, y = 0;
};

struct CastCost {
    std::int32_t mana = 0;
    std::int32_t health = 0;
};

// Watch bits of an object: the events a mode asked to hear about.
namespace watch_bit {
enum : std::uint8_t {
    Death = 0x1,
    Destroyed = 0x2,
    Damage = 0x4,
    Damaged = 0x8,
    Drop = 0x10,
    Use = 0x20,
    Equip = 0x40,
};
}

class ModeHooks {
public:
    virtual ~ModeHooks() = default;

    virtual std::optional<std::int32_t> builtin(ScriptHost&, std::uint32_t /*number*/, ScriptVmState*) {
        return std::nullopt;
    }
    virtual bool mayExit(Fight&, ServerObject& /*exit*/, ServerObject& /*player*/) { return true; }
    virtual bool playerDied(Fight&, ServerObject& /*player*/, bool /*fromUpdate*/) { return true; }
    virtual bool mayPause(std::uint32_t /*reason*/) { return true; }
    virtual bool mayResume(std::uint32_t /*reason*/) { return true; }
    virtual HostClient* hostClient(HostClient* client) { return client; }
    virtual void mapLoaded(Simulation&) {}
    // A game was loaded: 0 a saved game, 1 a solo quest the console started.
    virtual void gameLoaded(std::int32_t /*how*/) {}
    virtual ServerObject* keyFor(Fight&, ServerObject& /*door*/, ServerObject& /*player*/,
                                 std::string_view /*keyName*/) {
        return nullptr;
    }
    virtual bool mayTalk(Fight&, ServerObject& /*player*/, ServerObject& /*npc*/) { return true; }
    virtual bool mayPickUp(World&, ServerObject& /*unit*/, ServerObject& /*item*/) { return true; }
    virtual void pickedUp(World&, ServerObject& /*unit*/, ServerObject& /*item*/, float /*x*/, float /*y*/) {}
    virtual void playerKilled(Fight&, ServerObject& /*victim*/, ServerObject* /*killer*/, ServerObject* /*assist*/) {}
    virtual void objectDied(Fight&, ServerObject& /*victim*/, ServerObject* /*killer*/) {}
    virtual void killRewarded(Fight&, ServerObject& /*victim*/, ServerObject& /*player*/) {}
    virtual void objectDestroyed(World&, ServerObject&) {}
    virtual std::optional<RespawnPoint> respawnPoint(Fight&, ServerObject& /*player*/) { return std::nullopt; }
    virtual std::uint32_t castRefusal(World&, ServerObject& /*caster*/, std::uint32_t /*spell*/, bool) { return 0; }
    virtual void spellCast(World&, ServerObject& /*caster*/, std::uint32_t /*spell*/, ServerObject* /*target*/,
                           float /*x*/, float /*y*/, std::span<const std::uint32_t> /*created*/) {}
    // A watched thing touched another thing, or a wall (other: none).
    virtual void collide(Fight&, ServerObject& /*self*/, ServerObject* /*other*/) {}
    virtual bool damage(Fight&, ServerObject& /*target*/, ServerObject* /*source*/, ServerObject* /*weapon*/,
                        std::int32_t& /*amount*/, std::int32_t /*damageType*/) {
        return true;
    }
    virtual std::optional<CastCost> castCost(World&, ServerObject& /*caster*/, std::uint32_t /*spell*/,
                                             std::uint32_t /*standardMana*/, bool) {
        return std::nullopt;
    }
    virtual void damaged(Fight&, ServerObject& /*object*/, std::int32_t /*amount*/) {}
    virtual void dropped(World&, ServerObject& /*holder*/, ServerObject& /*item*/) {}
    virtual bool mayUse(World&, ServerObject& /*user*/, ServerObject& /*item*/) { return true; }
    virtual void equipChanged(World&, ServerObject& /*holder*/, ServerObject& /*item*/, bool /*equipped*/) {}
    // Whether a creature's greeting of the solo player is suppressed.
    virtual bool suppressGreeting() { return false; }
    virtual std::optional<std::uint32_t> runModeHandler(ScriptHost&, std::string_view /*handler*/,
                                                        std::uint32_t /*callerId*/, std::uint32_t /*selfId*/) {
        return std::nullopt;
    }
};

// A castCost answer with each part kept within 0 to 65535.
CastCost clampCastCost(CastCost cost) noexcept;

} // namespace qor::server
