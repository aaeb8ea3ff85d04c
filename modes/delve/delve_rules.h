#pragma once

// The Vadov's rules object: its built-in script running in a scripted mode,
// the 61 rules the engine calls looked up once by name, and the ways a rule
// is called: plain numbers in, numbers, lists or a text out, or the general
// call with the caller's own push and read. A failing call writes one line
// to standard error (per rule the first, then at most one in 5 s saying how
// many were left out) and throws DelveRuleFailed. One thread at a time.

#include "modes/script/luau_vm.h"
#include "modes/server/scripted_mode.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct lua_State;

namespace qor::things {
class ThingDb;
}

namespace qor::server {

class DelveRuleFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A memory cap of 64 MiB, no instruction budget, a minute a call from the
// first check, no second limit.
inline constexpr qor::modes::script::LuauVm::Limits kDelveScriptLimits{67108864, ~std::uint64_t{0}, 60000, 0, 0};

struct DelveRules {
    using Push = std::function<int(lua_State*)>;
    using Read = std::function<void(lua_State*)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    struct Rule {
        std::int32_t index = -1;
        const char* name = "";
    };

    std::unique_ptr<qor::modes::script::ScriptedMode> mode;
    Rule more, toughens, health, elites, bossTraits, bossHealth, regenerate, champion, roll, fork, base, level,
        setObjective, setBotBoss, lobbyParams, beginLevel, carriers, keepers, barrels, bossDraw, hunt, championDraw,
        chat, difficultyAsked, blessingsAsked, record, runSeed, choiceInto, ahead, plan, swift, lobbyArrive, lobbySign,
        lobbyBoard, lobbyPortal, records, describe, objectiveText, levelBegun, gateSign, gateTaken, guardianFell,
        levelTold, partyFallen, makeElite, heat, objectiveDone, purgeHalf, tooSlow, atCampfire, campfireUpgrade,
        atAltar, blessed, shrine, blessingKept, unbless, sealBroken, barrelsBroken, clearBar, sendRevokes, wipe;

    // The time the failure lines are paced by (tests set their own).
    Clock clock = [] { return std::chrono::steady_clock::now(); };

    static constexpr std::size_t kRules = 61;
    // The rules in lookup order: name and member.
    static const std::array<std::pair<const char*, Rule DelveRules::*>, kRules>& table();

    // Each argument pushed as a number; out.size() results read as numbers
    // (a boolean 1 or 0, a numeric text its number, anything else 0).
    void call(const Rule& rule, std::initializer_list<double> args, std::span<double> out);
    // One result read as a list of numbers (nil, a number or a boolean: none).
    std::vector<double> numbers(const Rule& rule, std::initializer_list<double> args);
    // One result read as a list of texts (a number its text, else empty).
    std::vector<std::string> strings(const Rule& rule, std::initializer_list<double> args);
    // One result read as a text.
    std::string text(const Rule& rule, const Push& push);
    // The general call: the caller pushes and reads (results at -n to -1).
    void invoke(const Rule& rule, int results, const Push& push, const Read& read);

private:
    struct FailureLog {
        bool written = false;
        std::chrono::steady_clock::time_point last{};
        std::uint64_t leftOut = 0;
    };
    std::map<std::string, FailureLog, std::less<>> failures_; // by rule name

    [[noreturn]] void failed(const Rule& rule, std::size_t errorsBefore, const std::string* backBefore);
};

// Makes the rules object: the "delve" package as a built-in script (its own
// biome functions added before setUp), every rule looked up. Throws "the
// Vadov's script has no rule <name>" for the first one missing, and what
// making the script throws.
DelveRules makeScript(const qor::things::ThingDb* things,
                      const std::function<void(qor::modes::script::ScriptedMode&)>& setUp,
                      std::function<std::optional<std::string>(std::string_view)> findSource,
                      qor::modes::script::LuauVm::Limits limits = kDelveScriptLimits);

// A number as the engine keeps it: cut toward zero into an int's range
// (NaN 0, beyond the range its nearest end).
std::int32_t checkedInt32(double value) noexcept;
// `numbers`, each value through checkedInt32.
std::vector<int> integers(DelveRules& rules, const DelveRules::Rule& rule, std::initializer_list<double> args);

// The owner functions every Vadov script has: owner.biomes() and
// owner.biome(name).
void addBiomes(qor::modes::script::ScriptedMode& mode);
// A new Luau list of the bytes as numbers.
void pushByteList(lua_State* L, std::span<const std::uint8_t> bytes);

} // namespace qor::server
