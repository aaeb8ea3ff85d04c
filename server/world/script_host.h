#pragma once

// The map-script host as the world sees it; the map-script host's
// WorldScript implements it. A world without one is legal and simply runs
// no script.

#include "qor/map/script_data.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qor::server {

struct ScriptHandlerSlot;

class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    // The frame number scripts see, and the start of a new instruction budget.
    virtual void setFrame(std::uint32_t frame) = 0;
    virtual void resetBudget() = 0;
    virtual void runTimers(std::uint32_t frame) = 0;
    // An object left the world: handles to it go stale.
    virtual void forgetObject(std::uint32_t id) = 0;

    // The map's events and its start-up at a map load; the defaults run
    // nothing, for hosts without a script machine.
    virtual void callEvent(std::string_view /*prefix*/) {}
    virtual std::uint32_t nextTimerId() const { return 1; }
    virtual void setNextTimerId(std::uint32_t /*id*/) {}
    virtual void restoreVariables(const qor::map::ScriptData& /*data*/, std::uint32_t /*frame*/) {}
    // The script's variables and its waiting timers, stamped with the frame,
    // for a saved map; the empty record from a host without a script machine.
    virtual qor::map::ScriptData saveState(std::uint32_t /*frame*/) const { return {}; }
    virtual void setConstants() {}
    virtual void resolveTimers() {}
    virtual void initialise() {}
    // Runs an object's script handler with the caller's and the object's ids
    // (0 for none): the function's result, none when nothing ran; a host
    // that runs none ignores it. A once-only handler is marked spent in the
    // slot's argument word.
    virtual std::optional<std::int32_t> runHandler(ScriptHandlerSlot& /*handler*/, std::uint32_t /*caller*/,
                                                   std::uint32_t /*self*/) {
        return std::nullopt;
    }
    // Whether the map's script has a function of exactly that name.
    virtual bool hasFunction(std::string_view /*name*/) const { return false; }
    // The number of the map script's function of exactly that name, for
    // callFunction; none when there is no such function.
    virtual std::optional<std::uint32_t> findFunction(std::string_view /*name*/) const { return std::nullopt; }
    // Runs a script function by number with the caller's and the trigger's
    // ids; whether it ran.
    virtual bool callFunction(std::uint32_t /*function*/, std::uint32_t /*caller*/, std::uint32_t /*trigger*/) {
        return false;
    }
};

// The map's compiled script as the simulation holds it. Empty until the
// compiled script format is read here.
struct ScriptProgram {
    bool empty() const noexcept { return true; }
};

// The interpreter's state handed to builtins; defined by the script host.
struct ScriptVmState;
// The local player's front end; defined by the game host.
class HostClient;

} // namespace qor::server
