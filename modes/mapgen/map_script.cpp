#include "modes/mapgen/map_script.h"

#include "script/instruction_set.h"
#include "script/verifier.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace qor::mapgen {

namespace {

using script::Opcode;
using script::opcodeWord;

// Bytes a name or a string costs beside its text: its node or slot.
constexpr std::uint64_t kNameBytes = 48;

constexpr std::uint32_t kLastBuiltin = 210;

template <class Table>
struct NameTable {
    std::once_flag once;
    Table table;
};

} // namespace

std::uint32_t builtinNumber(std::string_view name) {
    static NameTable<std::unordered_map<std::string, std::uint32_t>> names;
    std::call_once(names.once, [] {
        for (std::uint32_t n = 0; n <= kLastBuiltin; ++n)
            names.table.emplace(script::builtinName(n), n); // a repeated name keeps the lower number
    });
    const auto found = names.table.find(std::string(name));
    if (found == names.table.end())
        throw std::runtime_error(fmt::format("script: no builtin {}", name));
    return found->second;
}

std::int64_t opcodeNumber(std::string_view name) {
    static NameTable<std::unordered_map<std::string, std::uint32_t>> names;
    std::call_once(names.once, [] {
        for (std::uint32_t n = 0; n <= 255; ++n)
            if (const auto op = script::opcodeName(n))
                names.table.emplace(std::string(*op), n);
    });
    const auto found = names.table.find(std::string(name));
    return found == names.table.end() ? std::int64_t{-1} : std::int64_t{found->second};
}

void ScriptFn::word(std::uint32_t w) {
    code_.push_back(w);
    script_.grow(4);
}

void ScriptFn::patch(std::vector<std::pair<std::uint32_t, std::string>>& patches, std::string_view name) {
    patches.emplace_back(static_cast<std::uint32_t>(code_.size()), std::string(name));
    script_.grow(kNameBytes + name.size());
    word(0);
}

ScriptFn& ScriptFn::pushInt(std::int32_t n) {
    word(opcodeWord(Opcode::PushInt));
    word(static_cast<std::uint32_t>(n));
    return *this;
}

ScriptFn& ScriptFn::pushString(std::string_view s) {
    const std::uint32_t number = script_.string(s);
    word(opcodeWord(Opcode::PushString));
    word(number);
    return *this;
}

ScriptFn& ScriptFn::pushFunction(std::string_view name) {
    word(opcodeWord(Opcode::PushInt));
    patch(calls_, name);
    return *this;
}

ScriptFn& ScriptFn::object(std::string_view name) {
    static const std::uint32_t objectBuiltin = builtinNumber("Object");
    pushString(name);
    word(opcodeWord(Opcode::CallBuiltin));
    word(objectBuiltin);
    return *this;
}

ScriptFn& ScriptFn::call(std::string_view name) {
    const std::uint32_t number = builtinNumber(name);
    word(opcodeWord(Opcode::CallBuiltin));
    word(number);
    return *this;
}

ScriptFn& ScriptFn::callScript(std::string_view name) {
    word(opcodeWord(Opcode::CallScript));
    patch(calls_, name);
    return *this;
}

ScriptFn& ScriptFn::emit(std::uint32_t w) {
    word(w);
    return *this;
}

ScriptFn& ScriptFn::loadGlobal(std::int32_t g) {
    word(opcodeWord(Opcode::LoadVarInt));
    word(1);
    word(static_cast<std::uint32_t>(g));
    return *this;
}

ScriptFn& ScriptFn::setGlobal(std::int32_t g, std::int32_t v) {
    storeGlobal(g);
    pushInt(v);
    return endStore();
}

ScriptFn& ScriptFn::storeGlobal(std::int32_t g) {
    word(opcodeWord(Opcode::LoadVarPtr));
    word(1);
    word(static_cast<std::uint32_t>(g));
    return *this;
}

ScriptFn& ScriptFn::endStore() {
    word(opcodeWord(Opcode::StoreInt));
    return *this;
}

ScriptFn& ScriptFn::loadLocal(std::int32_t n) {
    word(opcodeWord(Opcode::LoadVarInt));
    word(0);
    word(static_cast<std::uint32_t>(n));
    return *this;
}

ScriptFn& ScriptFn::label(std::string_view name) {
    if (labels_.contains(name))
        throw std::runtime_error(fmt::format("script: label {} twice", name));
    labels_.emplace(std::string(name), static_cast<std::uint32_t>(code_.size()));
    script_.grow(kNameBytes + name.size());
    return *this;
}

ScriptFn& ScriptFn::jumpIf(std::string_view name) {
    word(opcodeWord(Opcode::JumpIf));
    patch(jumps_, name);
    return *this;
}

std::int32_t MapScript::global(std::string_view name) {
    if (const auto found = globalIndex_.find(name); found != globalIndex_.end())
        return found->second;
    const auto number = static_cast<std::int32_t>(globals_.size() + 4);
    globals_.emplace_back(name);
    globalIndex_.emplace(std::string(name), number);
    grow(2 * (kNameBytes + name.size()));
    return number;
}

std::uint32_t MapScript::string(std::string_view text) {
    if (const auto found = stringIndex_.find(text); found != stringIndex_.end())
        return found->second;
    const auto number = static_cast<std::uint32_t>(strings_.size());
    strings_.emplace_back(text);
    stringIndex_.emplace(std::string(text), number);
    grow(2 * (kNameBytes + text.size()));
    return number;
}

void MapScript::setGlobalAtLoad(std::int32_t g, std::int32_t value) {
    setAtLoad_.emplace_back(g, value);
    grow(8);
}

bool MapScript::has(std::string_view name) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
}

ScriptFn& MapScript::fn(std::string_view name, std::uint32_t arguments, std::uint32_t locals) {
    for (Entry& e : entries_)
        if (e.name == name)
            return *e.fn;
    if (name.empty() || name.size() > 1023 || name == "GLOBAL")
        throw std::runtime_error(fmt::format("script: a function can't be named {}", name));
    const std::uint32_t variables = std::max(arguments, locals);
    if (variables > script::kMaxLocalWords)
        throw std::runtime_error(fmt::format("script: a function can't have {} variables", variables));
    entries_.push_back({std::string(name), arguments, variables, std::make_unique<ScriptFn>(*this)});
    // The assembled function's sizes and offsets, a word each per variable.
    grow(kNameBytes * 2 + name.size() + std::uint64_t{8} * variables);
    return *entries_.back().fn;
}

namespace {

script::ScriptFunction compiled(std::string name, std::uint32_t arguments, std::uint32_t variables,
                                std::uint32_t firstSize, std::vector<std::uint32_t> code) {
    script::ScriptFunction f;
    f.name = std::move(name);
    f.argumentWords = arguments;
    f.symbolSizes.assign(variables, 1);
    if (!f.symbolSizes.empty())
        f.symbolSizes[0] = firstSize;
    f.symbolOffsets.reserve(variables);
    std::uint32_t offset = 0;
    for (const std::uint32_t size : f.symbolSizes) {
        f.symbolOffsets.push_back(offset);
        offset += size;
    }
    f.localWords = offset;
    f.code = std::move(code);
    return f;
}

} // namespace

script::Program assembleScript(const MapScript& s) {
    const std::uint32_t ret = opcodeWord(Opcode::Return0);
    script::Program program;
    program.strings = s.strings();
    program.functions.push_back(compiled("GLOBAL", 0, 1, 0, {ret}));
    std::vector<std::uint32_t> init;
    init.reserve(s.setAtLoad().size() * 6 + 1);
    for (const auto& [g, value] : s.setAtLoad())
        init.insert(init.end(),
                    {opcodeWord(Opcode::LoadVarPtr), 1, static_cast<std::uint32_t>(g), opcodeWord(Opcode::PushInt),
                     static_cast<std::uint32_t>(value), opcodeWord(Opcode::StoreInt)});
    init.push_back(ret);
    program.functions.push_back(
        compiled("GLOBAL", 0, static_cast<std::uint32_t>(4 + s.globals().size()), 1, std::move(init)));

    const auto& entries = s.entries();
    for (const MapScript::Entry& e : entries) {
        std::vector<std::uint32_t> code = e.fn->code();
        for (const auto& [at, name] : e.fn->jumpPatches()) {
            const auto found = e.fn->labels().find(name);
            if (found == e.fn->labels().end())
                throw std::runtime_error(fmt::format("script: {}: no label {}", e.name, name));
            code[at] = found->second;
        }
        for (const auto& patch : e.fn->functionPatches()) {
            const std::string& name = patch.second;
            const auto found =
                std::find_if(entries.begin(), entries.end(), [&](const MapScript::Entry& o) { return o.name == name; });
            if (found == entries.end())
                throw std::runtime_error(fmt::format("script: no function {}", name));
            code[patch.first] = static_cast<std::uint32_t>(found - entries.begin() + 2);
        }
        code.push_back(ret);
        program.functions.push_back(compiled(e.name, e.arguments, e.variables, 1, std::move(code)));
    }
    for (std::size_t i = 0; i < program.functions.size(); ++i)
        if (const auto problem = script::verify(program, i))
            throw std::runtime_error(fmt::format("script: {}: {}", program.functions[i].name, *problem));
    return program;
}

} // namespace qor::mapgen
