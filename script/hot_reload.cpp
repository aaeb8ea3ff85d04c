#include "script/hot_reload.h"

#include "script/carry_values.h"
#include "script/script_host.h"
#include "script/script_rebind.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace qor::script {

namespace {

std::uint64_t positionOf(const VariableDebugInfo& v) {
    return sourcePosition(v.line, v.column);
}

bool sameShape(const VariableDebugInfo& a, const VariableDebugInfo& b) {
    return a.type == b.type && a.size == b.size;
}

std::uint64_t offsetOf(const ScriptFunction& f, std::uint32_t symbol) {
    return symbol < f.symbolOffsets.size() ? f.symbolOffsets[symbol] : ~std::uint64_t{0};
}

std::string changed(const VariableDebugInfo& from, const VariableDebugInfo& to) {
    return " changed from " + variableTypeText(from) + " to " + variableTypeText(to);
}

struct ObjectCopy {
    std::uint64_t from;
    std::uint64_t to;
    std::uint64_t size;
    bool strings;
};

void carryGlobals(ScriptHost& host, const Program& oldProgram, const Program& newProgram, const DebugInfo& oldInfo,
                  const DebugInfo& newInfo, const VmSnapshot& snapshot, StringRemap& remap, ReloadReport& report) {
    std::unordered_map<std::string_view, const VariableDebugInfo*> old;
    for (const VariableDebugInfo& g : oldInfo.globals)
        if (g.symbol > 3)
            old.emplace(g.name, &g);
    std::set<std::string_view> noted;
    std::set<std::uint32_t> fresh;
    for (const VariableDebugInfo& g : newInfo.globals) {
        if (g.symbol <= 3)
            continue;
        noted.insert(g.name);
        auto it = old.find(g.name);
        if (it != old.end() && sameShape(*it->second, g)) {
            copyScriptValues(snapshot.globals, offsetOf(oldProgram.functions[1], it->second->symbol), host.vm.globals(),
                             offsetOf(newProgram.functions[1], g.symbol), g.size, g.type == 3, remap);
            ++report.globalsKept;
            continue;
        }
        fresh.insert(g.symbol);
        ++report.globalsNew;
        if (it != old.end())
            report.add(0, "the global " + g.name + changed(*it->second, g) + ": initialised afresh", positionOf(g));
    }
    for (const VariableDebugInfo& g : oldInfo.globals) {
        if (g.symbol <= 3 || noted.contains(g.name))
            continue;
        ++report.globalsDropped;
        report.add(0, "the global " + g.name + " was removed: its value is dropped", 0);
    }
    std::vector<GlobalInit> inits;
    for (const GlobalInit& init : newInfo.globalInits)
        if (fresh.contains(init.symbol))
            inits.push_back(init);
    std::stable_sort(inits.begin(), inits.end(),
                     [](const GlobalInit& a, const GlobalInit& b) { return a.codeStart < b.codeStart; });
    for (const GlobalInit& init : inits) {
        host.vm.callRange(1, init.codeStart, init.codeEnd);
        ++report.globalsInitialised;
    }
}

void carryLocals(ScriptHost& host, const Program& oldProgram, const Program& newProgram, const DebugInfo& oldInfo,
                 const DebugInfo& newInfo, const VmSnapshot& snapshot, StringRemap& remap, ReloadReport& report) {
    for (const FunctionDebugInfo& nf : newInfo.functions) {
        const FunctionDebugInfo* of = oldInfo.findFunction(nf.name);
        if (of == nullptr || nf.index >= host.vm.storage.size() || of->index >= snapshot.storage.size())
            continue;
        std::span<std::int32_t> target = host.vm.storage[nf.index];
        std::span<const std::int32_t> source = snapshot.storage[of->index];
        std::unordered_map<std::string_view, std::size_t> seen;
        for (const VariableDebugInfo& ns : nf.symbols) {
            if (ns.name.empty())
                continue;
            std::size_t k = seen[ns.name]++;
            const VariableDebugInfo* partner = nullptr;
            std::size_t count = 0;
            for (const VariableDebugInfo& os : of->symbols)
                if (os.name == ns.name && count++ == k) {
                    partner = &os;
                    break;
                }
            if (partner == nullptr)
                continue;
            if (sameShape(*partner, ns)) {
                copyScriptValues(source, offsetOf(oldProgram.functions[of->index], partner->symbol), target,
                                 offsetOf(newProgram.functions[nf.index], ns.symbol), ns.size, ns.type == 3, remap);
                ++report.localsKept;
            } else {
                ++report.localsReset;
                report.add(0, nf.name + "'s local " + ns.name + changed(*partner, ns) + ": reset", positionOf(ns));
            }
        }
    }
}

void carryObjectVariables(ScriptHost& host, const Program& oldProgram, const Program& newProgram,
                          const DebugInfo& oldInfo, const DebugInfo& newInfo, StringRemap& remap,
                          ReloadReport& report) {
    std::size_t n = host.objectVariables.size();
    std::string countText = std::to_string(n) + (n == 1 ? " object" : " objects");
    std::map<std::string_view, const VariableDebugInfo*> old;
    for (const VariableDebugInfo& v : oldInfo.objectVars)
        if (!v.name.empty())
            old.emplace(v.name, &v);
    std::set<std::string_view> noted;
    std::vector<ObjectCopy> copies;
    for (const VariableDebugInfo& v : newInfo.objectVars) {
        if (v.name.empty())
            continue;
        noted.insert(v.name);
        auto it = old.find(v.name);
        if (it == old.end()) {
            ++report.objectVariablesNew;
        } else if (!sameShape(*it->second, v)) {
            ++report.objectVariablesReset;
            report.add(0, "object." + v.name + changed(*it->second, v) + ": 0 again on " + countText, positionOf(v));
        } else {
            copies.push_back({offsetOf(oldProgram.functions[0], it->second->symbol),
                              offsetOf(newProgram.functions[0], v.symbol), v.size, v.type == 3});
            ++report.objectVariablesKept;
        }
    }
    for (const auto& [name, v] : old) {
        if (noted.contains(name))
            continue;
        ++report.objectVariablesDropped;
        report.add(0, "object." + std::string(name) + " was removed: its values on " + countText + " are dropped", 0);
    }
    report.objectsWithVariables = static_cast<std::int32_t>(n);
    std::uint64_t words = newProgram.functions.empty() ? 0 : newProgram.functions[0].localWords;
    std::uint64_t total = 0;
    std::int32_t cut = 0;
    for (auto& [id, values] : host.objectVariables) {
        std::vector<std::int32_t> fresh(words, 0);
        for (const ObjectCopy& c : copies)
            copyScriptValues(values, c.from, fresh, c.to, c.size, c.strings, remap);
        // Words past the last non-zero one read as 0 anyway; keep the store
        // within its bound however the variables moved.
        std::size_t used = fresh.size();
        while (used > 0 && fresh[used - 1] == 0)
            --used;
        if (total + used > kMaxObjectVariableWords) {
            used = static_cast<std::size_t>(kMaxObjectVariableWords - total);
            ++cut;
        }
        fresh.resize(used);
        total += used;
        values = std::move(fresh);
    }
    host.recountObjectVariables();
    if (cut != 0)
        report.add(1,
                   std::to_string(cut) + " objects' object variables didn't fit in " +
                       std::to_string(kMaxObjectVariableWords) + " words: the rest read as 0",
                   0);
}

void carryTimers(ScriptHost& host, const Program& oldProgram, const Program& newProgram, ReloadReport& report) {
    for (auto it = host.timers.begin(); it != host.timers.end();) {
        std::optional<std::uint32_t> mapped = oldProgram.mapFunction(newProgram, it->function);
        if (mapped) {
            if (*mapped != it->function) {
                it->function = *mapped;
                ++report.timersRemapped;
            }
            ++it;
            continue;
        }
        const std::string& name = oldProgram.functions[it->function].name;
        std::uint32_t frames = it->due > host.now ? it->due - host.now : 0;
        report.add(1,
                   "timer " + std::to_string(it->id) + " (to call " + name + " in " + std::to_string(frames) +
                       " frames) is cancelled: " + name + " was deleted",
                   0);
        it = host.timers.erase(it);
        ++report.timersCancelled;
    }
}

} // namespace

ReloadReport hotReloadScripts(ScriptWorld& world, Program program, const DebugInfo& oldInfo, const DebugInfo& newInfo) {
    ReloadReport report;
    ScriptHost* host = world.scriptHost();
    if (host == nullptr) {
        report.add(1, "no map script is running", 0);
        return report;
    }
    if (!debugInfoMatches(world.program(), oldInfo)) {
        report.add(1, "the running script isn't the one its names came from: use Restart scripts or Restart map", 0);
        return report;
    }
    if (!debugInfoMatches(program, newInfo)) {
        report.add(1, "the new script and its debug info disagree (an internal error): nothing reloaded", 0);
        return report;
    }
    if (std::optional<std::string> problem = verifyProgram(program)) {
        report.add(1, "the new script is damaged and was not put in place: " + *problem, 0);
        return report;
    }

    VmSnapshot snapshot = snapshotVm(host->vm);
    Program old = std::move(world.program());
    world.program() = std::move(program);
    const Program& current = world.program();
    host->vm.reset(current, *host);
    host->refused = false;
    StringRemap remap(snapshot, current, host->vm);
    host->vm.stack = snapshot.stack;
    host->vm.sp = std::min<std::uint64_t>(snapshot.sp, kMaxStack);
    host->setPredefinedGlobals();
    report.ok = true;

    carryGlobals(*host, old, current, oldInfo, newInfo, snapshot, remap, report);
    carryLocals(*host, old, current, oldInfo, newInfo, snapshot, remap, report);
    carryObjectVariables(*host, old, current, oldInfo, newInfo, remap, report);

    report.stringValuesRemapped = remap.valuesRemapped;
    if (remap.keptAsRuntime != 0)
        report.add(0,
                   std::to_string(remap.keptAsRuntime) +
                       " string values held text the new script no longer has: kept as run-time strings",
                   0);
    if (remap.valuesLost != 0)
        report.add(1,
                   std::to_string(remap.valuesLost) +
                       " string values lost their text: the string pool is full, so they read as empty text",
                   0);

    carryTimers(*host, old, current, report);
    remapDialogs(world, old, current, report);
    checkHandlers(world, current, report);
    refreshScriptObjectSection(world, report);
    return report;
}

} // namespace qor::script
