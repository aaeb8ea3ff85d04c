#pragma once

// Asking the Tide's script: the rules looked up once, their two calling
// forms, the building of a Tide script, the shared script of each thread
// and the map parameters it gives.

#include "modes/common/builtin_script.h"
#include "modes/mapgen/arena_params.h"
#include "modes/tide/tide_director.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>

struct lua_State;

namespace qor::things {
class ThingDb;
}

namespace qor::server {

// Map parameters the shared script could not give.
class ParamsFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Each rule's index in the script's rule list (valid whether or not the
// entry holds a function).
using TideRuleRefs = std::array<std::int32_t, TideDirector::kRules>;
using TidePush = std::function<int(lua_State*)>;
using TideRead = std::function<void(lua_State*)>;

// 64 MiB, the instruction budget (0: none), a minute a call from the first
// check, no second limit.
qor::modes::script::LuauVm::Limits tideScriptLimits(std::uint64_t instructionBudget);

TideRuleRefs lookUpTideRules(qor::modes::script::ScriptedMode& script);

// The arguments pushed as numbers; out.size() results, each its number (a
// value that is no number, or missing, 0). Throws "the Tide's rule <name>
// failed: " and the script's last error.
void callTideRule(qor::modes::script::ScriptedMode& script, const TideRuleRefs& refs, TideDirector::Rule rule,
                  std::span<const double> args, std::span<double> out);
// The caller's own push and read (the results at -results to -1).
void callTideRule(qor::modes::script::ScriptedMode& script, const TideRuleRefs& refs, TideDirector::Rule rule,
                  int results, const TidePush& push, const TideRead& read);

// One instance of the built-in Tide script, put in place; the set-up adds
// owner functions before any script runs. Throws what making it throws.
void makeTideScript(std::unique_ptr<qor::modes::script::ScriptedMode>& place, const qor::things::ThingDb* things,
                    const detail::SetUpScript& setUp, std::uint64_t instructionBudget);

// The calling thread's shared script (no thing database, no budget, only
// the owner function biomes), made on the thread's first call.
qor::modes::script::ScriptedMode& staticScript();

// The shared script's function of that name called with push; its table
// read strictly into arena parameters over the defaults. Throws
// ParamsFailed "the Tide's rule <name> failed: " and the last error.
qor::mapgen::ArenaParams scriptParams(std::string_view name, const TidePush& push);

// The owner function biomes: a list of {name, weight}, one per biome.
void addTideBiomes(qor::modes::script::ScriptedMode& script);

} // namespace qor::server
