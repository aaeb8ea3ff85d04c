// The static walk that finds story scenes in a map script: calls, callbacks
// handed as constants, malformed code and indices past the end.

#include "modes/coop/story_scenes.h"

#include "qor/script/builtin_table.h"
#include "script/instruction_set.h"
#include "script/program.h"

#include <gtest/gtest.h>

namespace qor::coop {
namespace {

using qor::script::Opcode;
using Code = std::vector<std::uint32_t>;

std::uint32_t op(Opcode o) {
    return static_cast<std::uint32_t>(o);
}
std::uint32_t builtin(std::string_view name) {
    return *qor::script::builtinIndex(name);
}
qor::script::Program program(std::vector<Code> functions) {
    qor::script::Program p;
    for (Code& c : functions) {
        qor::script::ScriptFunction f;
        f.code = std::move(c);
        p.functions.push_back(std::move(f));
    }
    return p;
}

const Code kReturn{op(Opcode::Return)};

TEST(PlaysStoryScene, CallsCallbacksAndWhatIsNotFollowed) {
    const std::uint32_t wide = builtin("WideScreen");
    // (seconds, function)
    const std::uint32_t timer = builtin("SecondTimer");
    const Code scene{op(Opcode::PushInt), 1, op(Opcode::CallBuiltin), wide, op(Opcode::Return)};
    struct Case {
        const char* what;
        Code start;
        bool plays;
    };
    const Case cases[] = {
        {"a direct call", scene, true},
        {"CallScript into a scene", {op(Opcode::CallScript), 1, op(Opcode::Return)}, true},
        {"a timer's callback pushed as a constant",
         {op(Opcode::PushFloat), 0, op(Opcode::PushInt), 1, op(Opcode::CallBuiltin), timer},
         true},
        {"the arguments the wrong way round",
         {op(Opcode::PushInt), 1, op(Opcode::PushFloat), 0, op(Opcode::CallBuiltin), timer},
         false},
        {"a callback through LoadVarPtr",
         {op(Opcode::PushInt), 8, op(Opcode::LoadVarPtr), 0, 1, op(Opcode::CallBuiltin), timer},
         false},
        {"a computed callback",
         {op(Opcode::PushInt), 8, op(Opcode::PushInt), 1, op(Opcode::PushInt), 0, op(Opcode::IntAdd),
          op(Opcode::CallBuiltin), timer},
         false},
        {"a call with no push walked", {op(Opcode::CallBuiltin), timer}, false},
        {"CallScript to index = count", {op(Opcode::CallScript), 3, op(Opcode::Return)}, false},
        {"a call cut off by the end", {op(Opcode::CallBuiltin)}, false},
        {"an invalid opcode before the call", {74, op(Opcode::CallScript), 1}, false},
        {"a cycle back to itself", {op(Opcode::CallScript), 0, op(Opcode::CallScript), 2}, false},
    };
    for (const Case& c : cases) {
        const qor::script::Program p = program({c.start, scene, kReturn});
        EXPECT_EQ(playsStoryScene(p, 0), c.plays) << c.what;
    }
    const qor::script::Program p = program({kReturn, scene, kReturn});
    EXPECT_FALSE(playsStoryScene(p, -1));
    EXPECT_FALSE(playsStoryScene(p, 3));
    EXPECT_TRUE(playsStoryScene(p, 1));
}

TEST(PlaysStoryScene, EachOfTheFiveScenesCounts) {
    for (std::string_view name : {"WideScreen", "Blind", "ImmediateBlind", "StartupScreen", "EndGame"}) {
        const auto n = qor::script::builtinIndex(name);
        if (!n)
            continue; // a table without it still finds the others
        const qor::script::Program p = program({{op(Opcode::CallBuiltin), *n}});
        EXPECT_TRUE(playsStoryScene(p, 0)) << name;
    }
    const qor::script::Program quiet = program({{op(Opcode::CallBuiltin), builtin("GetHost")}});
    EXPECT_FALSE(playsStoryScene(quiet, 0));
}

} // namespace
} // namespace qor::coop
