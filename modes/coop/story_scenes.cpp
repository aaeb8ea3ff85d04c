// The walk behind playsStoryScene: each reachable function once (a visited
// set, so calls in a cycle end), each instruction stepped by its operand
// words and never past its function's code.

#include "modes/coop/story_scenes.h"

#include "qor/script/builtin_table.h"
#include "qor/script/script_types.h"
#include "script/instruction_set.h"
#include "script/program.h"

#include <array>
#include <mutex>
#include <string_view>
#include <vector>

namespace qor::coop {

namespace {

using qor::script::Opcode;

constexpr std::array<std::string_view, 5> kSceneBuiltins{"WideScreen", "Blind", "ImmediateBlind", "StartupScreen",
                                                         "EndGame"};
constexpr std::uint32_t kLastBuiltin = 210;

const std::array<std::int64_t, 5>& sceneBuiltins() {
    static std::array<std::int64_t, 5> ids{};
    static std::once_flag once;
    std::call_once(once, [] {
        for (std::size_t i = 0; i < kSceneBuiltins.size(); ++i) {
            const auto n = qor::script::builtinIndex(kSceneBuiltins[i]);
            ids[i] = n ? static_cast<std::int64_t>(*n) : -1;
        }
    });
    return ids;
}

bool isConstantPush(std::uint32_t op) {
    switch (static_cast<Opcode>(op)) {
        case Opcode::LoadVarInt:
        case Opcode::LoadVarFloat:
        case Opcode::LoadVarString:
        case Opcode::PushInt:
        case Opcode::PushFloat:
        case Opcode::PushString:
            return true;
        default:
            return false;
    }
}

} // namespace

bool playsStoryScene(const qor::script::Program& script, std::int32_t function) {
    if (function < 0)
        return false;
    const std::array<std::int64_t, 5>& scenes = sceneBuiltins();
    std::vector<std::uint32_t> stack{static_cast<std::uint32_t>(function)};
    std::vector<bool> visited(script.functions.size(), false);
    std::vector<std::size_t> walked;
    while (!stack.empty()) {
        const std::uint32_t index = stack.back();
        stack.pop_back();
        if (index >= script.functions.size() || visited[index])
            continue;
        visited[index] = true;
        const std::vector<std::uint32_t>& code = script.functions[index].code;
        walked.clear();
        for (std::size_t at = 0; at < code.size();) {
            const std::uint32_t op = code[at];
            if (op >= qor::script::kOpcodeCount)
                break;
            const std::size_t operands = qor::script::operandWords(op);
            if (operands > code.size() - at - 1)
                break;
            if (op == static_cast<std::uint32_t>(Opcode::CallScript)) {
                stack.push_back(code[at + 1]);
            } else if (op == static_cast<std::uint32_t>(Opcode::CallBuiltin)) {
                const std::uint32_t b = code[at + 1];
                for (std::int64_t s : scenes)
                    if (s >= 0 && static_cast<std::uint32_t>(s) == b)
                        return true;
                if (b <= kLastBuiltin) {
                    const qor::script::TypeList& args = qor::script::builtinAt(b).arguments;
                    const std::size_t n = args.size();
                    for (std::size_t i = 0; i < n; ++i) {
                        if (args[i] != qor::script::Type::Function || n - i > walked.size())
                            continue;
                        // The argument's push is the (n - i)-th instruction
                        // back; only constants may follow it, or the value
                        // handed over was computed and is not followed.
                        const std::size_t from = walked.size() - (n - i);
                        bool constant = code[walked[from]] == static_cast<std::uint32_t>(Opcode::PushInt);
                        for (std::size_t k = from; constant && k < walked.size(); ++k)
                            constant = isConstantPush(code[walked[k]]);
                        if (constant)
                            stack.push_back(code[walked[from] + 1]);
                    }
                }
            }
            walked.push_back(at);
            at += 1 + operands;
        }
    }
    return false;
}

} // namespace qor::coop
