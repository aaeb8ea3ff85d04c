#include "script/carry_values.h"

#include "qor/script/script_types.h"

#include <unordered_map>

namespace qor::script {

namespace {

bool sameSymbol(const VariableDebugInfo& v, std::size_t symbol, const std::vector<std::uint32_t>& sizes) {
    return v.symbol == symbol && symbol < sizes.size() && v.size == sizes[symbol];
}

} // namespace

bool debugInfoMatches(const Program& program, const DebugInfo& info) {
    if (program.functions.size() <= 1)
        return info.functions.empty() && info.globals.empty();
    if (program.functions.size() != info.functions.size() + 2)
        return false;
    const std::vector<std::uint32_t>& globalSizes = program.functions[1].symbolSizes;
    if (info.globals.size() != globalSizes.size())
        return false;
    for (std::size_t i = 0; i < info.globals.size(); ++i)
        if (!sameSymbol(info.globals[i], i, globalSizes))
            return false;
    const std::vector<std::uint32_t>& objectSizes = program.functions[0].symbolSizes;
    if (info.objectVars.size() + 1 != std::max<std::size_t>(objectSizes.size(), 1))
        return false;
    for (std::size_t k = 0; k < info.objectVars.size(); ++k)
        if (!sameSymbol(info.objectVars[k], k + 1, objectSizes))
            return false;
    for (std::size_t j = 0; j < info.functions.size(); ++j) {
        const FunctionDebugInfo& described = info.functions[j];
        const ScriptFunction& f = program.functions[j + 2];
        if (described.index != j + 2 || described.name != f.name || described.symbols.size() != f.symbolSizes.size())
            return false;
        for (std::size_t k = 0; k < described.symbols.size(); ++k)
            if (!sameSymbol(described.symbols[k], k, f.symbolSizes))
                return false;
    }
    return true;
}

VmSnapshot snapshotVm(const Vm& vm) {
    VmSnapshot s;
    if (vm.storage.size() >= 2)
        s.globals = vm.storage[1];
    s.storage = vm.storage;
    s.strings = vm.strings;
    s.programStringCount = vm.programStringCount;
    s.stack = vm.stack;
    s.sp = vm.sp;
    return s;
}

StringRemap::StringRemap(const VmSnapshot& old, const Program& newProgram, Vm& vm) : snapshot(old), machine(vm) {
    newProgramStringCount = newProgram.strings.size();
    std::unordered_map<std::string_view, std::vector<std::int32_t>> byText;
    for (std::size_t i = 0; i < newProgram.strings.size(); ++i)
        byText[newProgram.strings[i]].push_back(static_cast<std::int32_t>(i));
    cache.assign(snapshot.programStringCount, -1);
    std::unordered_map<std::string_view, std::size_t> seen;
    for (std::size_t l = 0; l < snapshot.programStringCount && l < snapshot.strings.size(); ++l) {
        std::size_t k = seen[snapshot.strings[l]]++;
        auto it = byText.find(snapshot.strings[l]);
        if (it == byText.end())
            continue;
        cache[l] = k < it->second.size() ? it->second[k] : it->second.front();
    }
    for (std::size_t i = snapshot.programStringCount; i < snapshot.strings.size(); ++i) {
        if (machine.strings.size() >= kMaxStrings)
            break;
        machine.addString(snapshot.strings[i]);
        ++runtimeStored_;
    }
}

std::int32_t StringRemap::map(std::uint32_t c) {
    if (c < snapshot.programStringCount) {
        std::int32_t& e = cache[c];
        if (e == -1) {
            if (machine.strings.size() >= kMaxStrings) {
                ++valuesLost;
                return kLostString;
            }
            e = static_cast<std::int32_t>(machine.addString(c < snapshot.strings.size() ? snapshot.strings[c] : ""));
            ++keptAsRuntime;
        }
        return e;
    }
    if (c < snapshot.strings.size()) {
        std::uint64_t place = c - snapshot.programStringCount;
        if (place >= runtimeStored_) {
            // Renumbering it would point at another string.
            ++valuesLost;
            return kLostString;
        }
        return static_cast<std::int32_t>(place + newProgramStringCount);
    }
    return static_cast<std::int32_t>(c);
}

void copyScriptValues(std::span<const std::int32_t> source, std::uint64_t sourceOffset, std::span<std::int32_t> target,
                      std::uint64_t targetOffset, std::uint64_t count, bool strings, StringRemap& remap) {
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t from = sourceOffset + i;
        std::uint64_t to = targetOffset + i;
        if (from >= source.size() || to >= target.size())
            return;
        std::int32_t word = source[from];
        if (strings) {
            std::int32_t e = remap.map(static_cast<std::uint32_t>(word));
            if (e != word)
                ++remap.valuesRemapped;
            word = e;
        }
        target[to] = word;
    }
}

std::string variableTypeText(const VariableDebugInfo& symbol) {
    std::string text(typeName(static_cast<Type>(symbol.type)));
    if (symbol.size > 1)
        text += "[" + std::to_string(symbol.size) + "]";
    return text;
}

} // namespace qor::script
