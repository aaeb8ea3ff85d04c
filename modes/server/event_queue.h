#pragma once

// Per-object events of a scripted mode: what the world reports of things
// (deaths, destructions, hits, pickups, drops, equipment, spell casts) is
// queued during the world's step and handed to the mode table's hooks at
// the start of the next tick, so that no script runs in the middle of the
// step; the three questions the world must have answered at once (onDamage,
// castCost, onExit) call their hooks there and then, with world changes
// refused while they run. qor.watchEvents picks the things that report.

#include "modes/server/scripted_mode.h"

#include "server/world/mode_hooks.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct lua_State;

namespace qor::server {
class ServerObject;
struct HandlerAtom;
} // namespace qor::server

namespace qor::modes::script {

// The hooks of the mode table the events reach, in the order of the flags.
enum class EventHook : std::uint8_t {
    onObjectKilled,
    onDestroyed,
    onDamage,
    onDamaged,
    onPickup,
    onDrop,
    onEquip,
    onSpellCast,
    onExit,
    castCost,
};
inline constexpr std::array<const char*, 10> kEventHookNames = {
    "onObjectKilled", "onDestroyed", "onDamage",    "onDamaged", "onPickup",
    "onDrop",         "onEquip",     "onSpellCast", "onExit",    "castCost"};

// The bits of qor.events; a thing's 32 and 128 bits are the engine's.
inline constexpr std::uint8_t kEventBits = 95;

// One report, kept until the next delivery.
struct QueuedEvent {
    std::uint8_t kind = 0; // 0 killed, 1 destroyed, 2 damaged, 3 pickup, 4 drop, 5 equip, 6 spell cast
    std::uint32_t id = 0;
    std::uint32_t other = 0;
    float x = 0, y = 0;
    std::int32_t value = 0;
    const qor::server::HandlerAtom* type = nullptr;
    std::uint32_t madeFirst = 0;
    std::uint32_t madeCount = 0;
};

struct EventQueue {
    static constexpr std::size_t kMaxEntries = 4096;

    std::array<bool, kEventHookNames.size()> hooks{};
    std::vector<QueuedEvent> entries;
    std::vector<std::uint32_t> made;
    std::uint32_t dropped = 0;

    bool has(EventHook hook) const { return hooks[static_cast<std::size_t>(hook)]; }
    bool waiting() const { return !entries.empty() || dropped != 0; }
    // The flags of the mode table at idx (at each load of the scripts).
    void refreshHookFlags(lua_State* L, int table);
    void clear();

    void queueKilled(const qor::server::ServerObject& victim, const qor::server::ServerObject* killer);
    void queueDestroyed(const qor::server::ServerObject& thing);
    void queueDamaged(const qor::server::ServerObject& target, std::int32_t damage);
    void queuePickup(const qor::server::ServerObject& taker, const qor::server::ServerObject& item, float x, float y);
    void queueDrop(const qor::server::ServerObject& holder, const qor::server::ServerObject& item);
    void queueEquip(const qor::server::ServerObject& unit, const qor::server::ServerObject& item, bool worn);
    void queueSpellCast(const qor::server::ServerObject& caster, std::uint32_t spell,
                        const qor::server::ServerObject* target, std::span<const std::uint32_t> madeIds, float x,
                        float y);

private:
    bool room();
};

// Tick step 1: the queued events to their hooks.
void deliverEvents(ScriptedMode::Impl& mode);

// The synchronous hooks, called by the mode's engine hooks.
bool askDamage(ScriptedMode::Impl& mode, const qor::server::ServerObject& target,
               const qor::server::ServerObject* source, const qor::server::ServerObject* weapon, std::int32_t& amount,
               std::int32_t kind);
std::optional<qor::server::CastCost> askCastCost(ScriptedMode::Impl& mode, const qor::server::ServerObject& caster,
                                                 std::uint32_t spell, std::uint32_t mana, bool trap);
bool askExit(ScriptedMode::Impl& mode, const qor::server::ServerObject& exit, const qor::server::ServerObject& unit);

// qor.watchEvents.
int qorWatchEvents(lua_State* L);

} // namespace qor::modes::script
