#pragma once
// The tools a hot reload carries the script's state with: whether debug
// information describes a program, a snapshot of the old machine, the mapping
// of string numbers from the old pool to the new one, the copy of variable
// words, and the type text of reload messages.

#include "script/debug_info.h"
#include "script/program.h"
#include "script/vm.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qor::script {

struct VmSnapshot {
    std::vector<std::int32_t> globals;
    std::vector<std::vector<std::int32_t>> storage; // per function of the old program
    std::vector<std::string> strings;
    std::uint64_t programStringCount = 0;
    std::array<std::int32_t, kMaxStack> stack{};
    std::uint64_t sp = 0;
};

// A string word whose text could not be kept (the new pool was full): it reads
// as empty text.
inline constexpr std::int32_t kLostString = -1;

class StringRemap {
public:
    const VmSnapshot& snapshot;
    Vm& machine;
    std::uint64_t newProgramStringCount = 0;
    std::vector<std::int32_t> cache; // per old program string; -1 while unmapped
    std::int32_t valuesRemapped = 0;
    std::int32_t keptAsRuntime = 0;
    // String words whose text the full pool couldn't take.
    std::int32_t valuesLost = 0;

    // `machine` is already bound to `newProgram`; the old run-time strings are
    // appended to its pool here.
    StringRemap(const VmSnapshot& snapshot, const Program& newProgram, Vm& machine);

    std::int32_t map(std::uint32_t c);

private:
    std::uint64_t runtimeStored_ = 0; // old run-time strings the new pool took
};

bool debugInfoMatches(const Program& program, const DebugInfo& info);
VmSnapshot snapshotVm(const Vm& vm);
void copyScriptValues(std::span<const std::int32_t> source, std::uint64_t sourceOffset, std::span<std::int32_t> target,
                      std::uint64_t targetOffset, std::uint64_t count, bool strings, StringRemap& remap);
// "int", or "string[4]" for an array.
std::string variableTypeText(const VariableDebugInfo& symbol);

} // namespace qor::script
