#pragma once

// The script services of one scripted mode: the natives and tables they add
// to a mode's `qor` (timers, per-object events, generated maps, items,
// weather and draw scale), their state, and the steps the mode's tick, reload and stop run
// on them. Everything runs on the game host's thread.

#include "modes/server/draw_scales.h"
#include "modes/server/event_queue.h"
#include "modes/server/generation.h"
#include "modes/server/scripted_mode.h"
#include "modes/server/store_natives.h"
#include "modes/server/timers.h"
#include "modes/server/weather.h"

#include <cstdint>
#include <memory>
#include <span>

struct lua_State;

namespace qor::modes::script {

struct ScriptServices {
    TimerTable timers;
    EventQueue events;
    Generation generation;
    ModeWeather weather;
    DrawScaleState drawScales;
    // The mod's store, opened by the first native that needs it, and the
    // token that names this mode instance in the store's lock table.
    std::shared_ptr<ModStore> store;
    std::uint64_t ownerToken = nextOwnerToken();
    // The running hook in which the world must not change, or null.
    const char* guardName = nullptr;
};

// Adds the services' natives and `events` to the `qor` table on the top of
// the stack. hasStore and hasRecords: the mode has a store root and a
// records table.
void registerScriptServices(lua_State* L, bool hasStore, bool hasRecords);
// The names registerScriptServices sets, in its order.
std::span<const char* const> scriptServiceFields();

// The scripts were loaded (the first time or again), their mode table on
// the top of the stack: the hook flags anew, no timers, no queued events.
void servicesLoaded(ScriptedMode::Impl& mode);
// The tick's steps before the mode's tick hook (events, timers, the
// generation's poll) and after
// it (weather, draw scales); each step guarded on its own.
void servicesBeforeTick(ScriptedMode::Impl& mode, std::uint32_t frame);
void servicesAfterTick(ScriptedMode::Impl& mode);
// After the mode's stop hook.
void stopServices(ScriptedMode::Impl& mode);
// A player left, or its game is in play.
void servicesPeerLeft(ScriptedMode::Impl& mode, std::uint8_t peer);
void servicesPeerInPlay(ScriptedMode::Impl& mode, std::uint8_t peer);

} // namespace qor::modes::script
