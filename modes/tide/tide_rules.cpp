// Looking the Tide's rules up, calling them, and the scripts that answer.

#include "modes/tide/tide_rules.h"

#include "modes/common/checked_number.h"
#include "modes/mapgen/biomes.h"

#include <lua.hpp>

#include <string>
#include <vector>

namespace qor::server {

namespace {

using qor::modes::script::ScriptedMode;

// The arena parameters a Tide script may set: the header, the layout's
// centre and radius, the materials, biome, starts, items, centre things,
// the quest exit, the signs and the seed.
constexpr std::uint32_t kTideParamsFields = 0x4099f8ff;

std::string lastError(const ScriptedMode& script) {
    const auto& errors = script.errors();
    return errors.empty() ? std::string() : errors.back();
}

[[noreturn]] void ruleFailed(const ScriptedMode& script, std::string_view name) {
    throw std::runtime_error("the Tide's rule " + std::string(name) + " failed: " + lastError(script));
}

int biomes(lua_State* L) {
    const auto all = qor::mapgen::allBiomes();
    lua_createtable(L, static_cast<int>(all.size()), 0);
    int at = 1;
    for (const qor::mapgen::Biome& b : all) {
        lua_createtable(L, 0, 2);
        lua_pushlstring(L, b.name.data(), b.name.size());
        lua_setfield(L, -2, "name");
        lua_pushnumber(L, b.weight);
        lua_setfield(L, -2, "weight");
        lua_rawseti(L, -2, at++);
    }
    return 1;
}

} // namespace

qor::modes::script::LuauVm::Limits tideScriptLimits(std::uint64_t instructionBudget) {
    return {67108864, instructionBudget == 0 ? ~std::uint64_t{0} : instructionBudget, 60000, 0, 0};
}

TideRuleRefs lookUpTideRules(ScriptedMode& script) {
    TideRuleRefs refs{};
    for (std::size_t i = 0; i < TideDirector::kRules; ++i)
        refs[i] = script.addRule(TideDirector::kRuleNames[i]);
    return refs;
}

void callTideRule(ScriptedMode& script, const TideRuleRefs& refs, TideDirector::Rule rule, int results,
                  const TidePush& push, const TideRead& read) {
    const auto i = static_cast<std::size_t>(rule);
    if (!script.callRule(refs[i], results, push, read))
        ruleFailed(script, TideDirector::kRuleNames[i]);
}

void callTideRule(ScriptedMode& script, const TideRuleRefs& refs, TideDirector::Rule rule, std::span<const double> args,
                  std::span<double> out) {
    const int n = static_cast<int>(out.size());
    std::vector<double> got(out.size());
    callTideRule(
        script, refs, rule, n,
        [args](lua_State* L) {
            for (const double a : args)
                lua_pushnumber(L, a);
            return static_cast<int>(args.size());
        },
        [&got, n](lua_State* L) {
            for (int i = 0; i < n; ++i)
                got[static_cast<std::size_t>(i)] = lua_tonumber(L, i - n);
        });
    std::copy(got.begin(), got.end(), out.begin());
}

void makeTideScript(std::unique_ptr<ScriptedMode>& place, const qor::things::ThingDb* things,
                    const detail::SetUpScript& setUp, std::uint64_t instructionBudget) {
    place = detail::makeBuiltinScript("tide", "Zavede Zire", things, tideScriptLimits(instructionBudget), setUp, {});
}

void addTideBiomes(ScriptedMode& script) {
    script.addOwnerFunction("biomes", biomes);
}

ScriptedMode& staticScript() {
    thread_local std::unique_ptr<ScriptedMode> script;
    if (!script)
        makeTideScript(script, nullptr, addTideBiomes, 0);
    return *script;
}

qor::mapgen::ArenaParams scriptParams(std::string_view name, const TidePush& push) {
    qor::mapgen::ArenaParams params;
    ScriptedMode* script = nullptr;
    try {
        script = &staticScript();
    } catch (const std::exception& e) {
        throw ParamsFailed("the Tide's rule " + std::string(name) + " failed: " + e.what());
    }
    const bool ok = script->callNamed(name, 1, push, [&params](lua_State* L) {
        qor::mapgen::readArenaParams(L, -1, params, kTideParamsFields, true);
    });
    if (!ok)
        throw ParamsFailed("the Tide's rule " + std::string(name) + " failed: " + lastError(*script));
    return params;
}

int TideDirector::xpFor(int level) {
    double need = 0;
    const bool ok = staticScript().callNamed(
        "xpFor", 1,
        [level](lua_State* L) {
            lua_pushnumber(L, level);
            return 1;
        },
        [&need](lua_State* L) { need = lua_tonumber(L, -1); });
    if (!ok)
        throw std::runtime_error("the Tide's rule xpFor failed: " + lastError(staticScript()));
    return qor::modes::checkedNumber<int>(need);
}

} // namespace qor::server
