// The compiled map-script format: reading and verifying a large script, and
// looking functions up by name through the index.
#include "script/instruction_set.h"
#include "script/object_file.h"
#include "script/verifier.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using qor::script::Opcode;
using qor::script::opcodeWord;

qor::script::ScriptFunction function(std::string name, std::vector<std::uint32_t> sizes,
                                     std::vector<std::uint32_t> code) {
    qor::script::ScriptFunction f;
    f.name = std::move(name);
    f.symbolSizes = std::move(sizes);
    f.code = std::move(code);
    return f;
}

// A script of about `bytes` bytes: the two GLOBAL functions, then functions of
// typical code (stores, loads of locals and globals, builtin and script calls,
// jumps, strings) with a string constant each.
qor::script::Program bigProgram(std::size_t bytes) {
    qor::script::Program p;
    p.functions.push_back(function("GLOBAL", {0, 1, 1}, {opcodeWord(Opcode::Return)}));
    p.functions.push_back(function("GLOBAL", std::vector<std::uint32_t>(16, 1), {opcodeWord(Opcode::Return)}));
    std::size_t size = 0;
    while (size < bytes) {
        const auto n = static_cast<std::uint32_t>(p.functions.size());
        const auto s = static_cast<std::uint32_t>(p.strings.size());
        p.strings.push_back("message number " + std::to_string(s));
        std::vector<std::uint32_t> code;
        for (std::uint32_t k = 0; k < 8; ++k) {
            const std::uint32_t start = static_cast<std::uint32_t>(code.size());
            code.insert(code.end(), {opcodeWord(Opcode::LoadVarPtr),
                                     0,
                                     k % 4,
                                     opcodeWord(Opcode::LoadVarInt),
                                     1,
                                     k,
                                     opcodeWord(Opcode::PushInt),
                                     k,
                                     opcodeWord(Opcode::IntAdd),
                                     opcodeWord(Opcode::StoreInt),
                                     opcodeWord(Opcode::LoadVarInt),
                                     0,
                                     0xFFFFFFFF,
                                     opcodeWord(Opcode::JumpIfNot),
                                     start,
                                     opcodeWord(Opcode::PushString),
                                     s,
                                     opcodeWord(Opcode::CallBuiltin),
                                     101,
                                     opcodeWord(Opcode::CallScript),
                                     n - 1});
        }
        code.push_back(opcodeWord(Opcode::Return));
        std::string name = "Function" + std::to_string(n);
        size += 40 + name.size() + 4 * 4 + code.size() * 4 + 4 + p.strings.back().size();
        p.functions.push_back(function(std::move(name), {1, 1, 1, 4}, std::move(code)));
    }
    return p;
}

void BM_ReadAndVerifyScript(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = qor::script::writeProgram(bigProgram(1 << 20));
    for (auto _ : state) {
        qor::script::Program p = qor::script::readProgram(bytes);
        for (std::size_t i = 0; i < p.functions.size(); ++i) {
            auto fault = qor::script::verify(p, i);
            if (fault)
                state.SkipWithError(fault->c_str());
        }
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ReadAndVerifyScript)->Unit(benchmark::kMillisecond);

void BM_FindFunctionByName(benchmark::State& state) {
    const qor::script::Program p = qor::script::readProgram(qor::script::writeProgram(bigProgram(1 << 20)));
    std::vector<std::string> names;
    for (const auto& f : p.functions)
        names.push_back(f.name);
    names.push_back("NoSuchFunction");
    for (auto _ : state)
        for (const std::string& name : names)
            benchmark::DoNotOptimize(p.findFunction(name));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
    state.counters["functions"] = static_cast<double>(p.functions.size());
}
BENCHMARK(BM_FindFunctionByName);

} // namespace
