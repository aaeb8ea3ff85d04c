// Looking the Vadov's rules up and calling them.

#include "modes/delve/delve_rules.h"
#include "qor/core/program_log.h"

#include "modes/common/builtin_script.h"
#include "modes/common/checked_number.h"

#include <lua.hpp>

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace qor::server {

namespace {

using qor::modes::script::ScriptedMode;

// How often a rule that keeps failing may write another line.
constexpr std::chrono::seconds kFailurePace{5};

double numberAt(lua_State* L, int index) {
    if (lua_isboolean(L, index))
        return lua_toboolean(L, index) ? 1 : 0;
    return lua_tonumber(L, index);
}

std::string textAt(lua_State* L, int index) {
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return {};
    std::size_t size = 0;
    const char* text = lua_tolstring(L, index, &size);
    return std::string(text, size);
}

DelveRules::Push pushNumbers(std::initializer_list<double> args) {
    return [args](lua_State* L) {
        for (const double a : args)
            lua_pushnumber(L, a);
        return static_cast<int>(args.size());
    };
}

// Each item of the list at the top of the stack; a value that is no table
// is an empty list.
template <typename F>
void forEachItem(lua_State* L, F&& each) {
    if (!lua_istable(L, -1))
        return;
    const std::size_t n = lua_objlen(L, -1);
    for (std::size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, -1, static_cast<int>(i));
        each(L);
        lua_pop(L, 1);
    }
}

} // namespace

const std::array<std::pair<const char*, DelveRules::Rule DelveRules::*>, DelveRules::kRules>& DelveRules::table() {
    using R = DelveRules;
    static const std::array<std::pair<const char*, Rule R::*>, kRules> rules{{
        {"more", &R::more},
        {"toughens", &R::toughens},
        {"health", &R::health},
        {"elites", &R::elites},
        {"bossTraits", &R::bossTraits},
        {"bossHealth", &R::bossHealth},
        {"regenerate", &R::regenerate},
        {"champion", &R::champion},
        {"roll", &R::roll},
        {"fork", &R::fork},
        {"base", &R::base},
        {"level", &R::level},
        {"setObjective", &R::setObjective},
        {"setBotBoss", &R::setBotBoss},
        {"lobbyParams", &R::lobbyParams},
        {"beginLevel", &R::beginLevel},
        {"carriers", &R::carriers},
        {"keepers", &R::keepers},
        {"barrels", &R::barrels},
        {"bossDraw", &R::bossDraw},
        {"hunt", &R::hunt},
        {"championDraw", &R::championDraw},
        {"chat", &R::chat},
        {"difficultyAsked", &R::difficultyAsked},
        {"blessingsAsked", &R::blessingsAsked},
        {"record", &R::record},
        {"runSeed", &R::runSeed},
        {"choiceInto", &R::choiceInto},
        {"ahead", &R::ahead},
        {"plan", &R::plan},
        {"swift", &R::swift},
        {"lobbyArrive", &R::lobbyArrive},
        {"lobbySign", &R::lobbySign},
        {"lobbyBoard", &R::lobbyBoard},
        {"lobbyPortal", &R::lobbyPortal},
        {"records", &R::records},
        {"describe", &R::describe},
        {"objectiveText", &R::objectiveText},
        {"levelBegun", &R::levelBegun},
        {"gateSign", &R::gateSign},
        {"gateTaken", &R::gateTaken},
        {"guardianFell", &R::guardianFell},
        {"levelTold", &R::levelTold},
        {"partyFallen", &R::partyFallen},
        {"makeElite", &R::makeElite},
        {"heat", &R::heat},
        {"objectiveDone", &R::objectiveDone},
        {"purgeHalf", &R::purgeHalf},
        {"tooSlow", &R::tooSlow},
        {"atCampfire", &R::atCampfire},
        {"campfireUpgrade", &R::campfireUpgrade},
        {"atAltar", &R::atAltar},
        {"blessed", &R::blessed},
        {"shrine", &R::shrine},
        {"blessingKept", &R::blessingKept},
        {"unbless", &R::unbless},
        {"sealBroken", &R::sealBroken},
        {"barrelsBroken", &R::barrelsBroken},
        {"clearBar", &R::clearBar},
        {"sendRevokes", &R::sendRevokes},
        {"wipe", &R::wipe},
    }};
    return rules;
}

void DelveRules::failed(const Rule& rule, std::size_t errorsBefore, const std::string* backBefore) {
    const auto& errors = mode->errors();
    // The list keeps only the newest errors: a new one shows as a new last
    // element even when the length stayed.
    const bool recorded = !errors.empty() && (errors.size() != errorsBefore || &errors.back() != backBefore);
    std::string text = std::string("the Vadov's rule ") + rule.name +
                       " failed: " + (recorded ? errors.back() : std::string("no script error was recorded"));
    FailureLog& log = failures_[rule.name];
    const auto now = clock();
    if (!log.written || (now - log.last >= kFailurePace && log.leftOut == 0)) {
        qor::programLog("DELVE SCRIPT FAILURE: " + text);
        log.written = true;
        log.last = now;
    } else if (now - log.last >= kFailurePace) {
        qor::programLog("DELVE SCRIPT FAILURE: " + text + " (" + std::to_string(log.leftOut) +
                        " more of this rule left out)");
        log.last = now;
        log.leftOut = 0;
    } else {
        ++log.leftOut;
    }
    throw DelveRuleFailed(text);
}

void DelveRules::invoke(const Rule& rule, int results, const Push& push, const Read& read) {
    const auto& errors = mode->errors();
    const std::size_t before = errors.size();
    const std::string* back = errors.empty() ? nullptr : &errors.back();
    if (!mode->callRule(rule.index, results, push, read))
        failed(rule, before, back);
}

void DelveRules::call(const Rule& rule, std::initializer_list<double> args, std::span<double> out) {
    const int n = static_cast<int>(out.size());
    std::vector<double> got(out.size());
    invoke(rule, n, pushNumbers(args), [&got, n](lua_State* L) {
        for (int i = 0; i < n; ++i)
            got[static_cast<std::size_t>(i)] = numberAt(L, i - n);
    });
    std::copy(got.begin(), got.end(), out.begin());
}

std::vector<double> DelveRules::numbers(const Rule& rule, std::initializer_list<double> args) {
    std::vector<double> out;
    invoke(rule, 1, pushNumbers(args),
           [&out](lua_State* L) { forEachItem(L, [&out](lua_State* S) { out.push_back(numberAt(S, -1)); }); });
    return out;
}

std::vector<std::string> DelveRules::strings(const Rule& rule, std::initializer_list<double> args) {
    std::vector<std::string> out;
    invoke(rule, 1, pushNumbers(args),
           [&out](lua_State* L) { forEachItem(L, [&out](lua_State* S) { out.push_back(textAt(S, -1)); }); });
    return out;
}

std::string DelveRules::text(const Rule& rule, const Push& push) {
    std::string out;
    invoke(rule, 1, push, [&out](lua_State* L) { out = textAt(L, -1); });
    return out;
}

DelveRules makeScript(const qor::things::ThingDb* things, const std::function<void(ScriptedMode&)>& setUp,
                      std::function<std::optional<std::string>(std::string_view)> findSource,
                      qor::modes::script::LuauVm::Limits limits) {
    const auto wrapped = [&setUp](ScriptedMode& m) {
        addBiomes(m);
        if (setUp)
            setUp(m);
    };
    DelveRules rules;
    rules.mode = detail::makeBuiltinScript("delve", "Vadov", things, limits, wrapped, std::move(findSource));
    for (const auto& [name, member] : DelveRules::table()) {
        DelveRules::Rule& rule = rules.*member;
        rule.index = rules.mode->addRule(name);
        rule.name = name;
        if (rule.index < 0 || !rules.mode->hasRule(rule.index)) {
            rules.mode.reset();
            throw std::runtime_error(std::string("the Vadov's script has no rule ") + name);
        }
    }
    return rules;
}

std::int32_t checkedInt32(double value) noexcept {
    return qor::modes::checkedNumber<std::int32_t>(value);
}

std::vector<int> integers(DelveRules& rules, const DelveRules::Rule& rule, std::initializer_list<double> args) {
    std::vector<int> out;
    for (const double v : rules.numbers(rule, args))
        out.push_back(checkedInt32(v));
    return out;
}

void pushByteList(lua_State* L, std::span<const std::uint8_t> bytes) {
    lua_createtable(L, static_cast<int>(bytes.size()), 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        lua_pushnumber(L, bytes[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

} // namespace qor::server
