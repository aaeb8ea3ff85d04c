// The map script's recording and its assembly into the compiled form.
#include "modes/mapgen/map_script.h"

#include "script/instruction_set.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qor::mapgen {
namespace {

using W = std::vector<std::uint32_t>;

std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "passes";
}

TEST(MapScript, GlobalsStringsAndTheTwoGlobalFunctions) {
    MapScript s;
    EXPECT_EQ(s.global("a"), 4);
    EXPECT_EQ(s.global("b"), 5);
    EXPECT_EQ(s.global("a"), 4);
    s.setGlobalAtLoad(4, 1);
    s.setGlobalAtLoad(4, 2);
    EXPECT_EQ(s.string(""), 0u);
    EXPECT_EQ(s.string("x"), 1u);
    EXPECT_EQ(s.string(""), 0u);
    const script::Program p = assembleScript(s);
    ASSERT_EQ(p.functions.size(), 2u);
    EXPECT_EQ(p.strings, (std::vector<std::string>{"", "x"}));
    EXPECT_EQ(p.functions[0].name, "GLOBAL");
    EXPECT_EQ(p.functions[0].symbolSizes, (W{0}));
    EXPECT_EQ(p.functions[0].code, (W{71}));
    EXPECT_EQ(p.functions[1].symbolSizes, (W{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(p.functions[1].symbolOffsets, (W{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(p.functions[1].localWords, 6u);
    // Both pairs run in order: the later value stays.
    EXPECT_EQ(p.functions[1].code, (W{2, 1, 4, 4, 1, 22, 2, 1, 4, 4, 2, 22, 71}));
    // Set-at-load pairs alone make no compiled script.
    MapScript pairsOnly;
    pairsOnly.setGlobalAtLoad(4, 1);
    EXPECT_FALSE(pairsOnly.holdsCode());
    EXPECT_TRUE(s.holdsCode());
}

TEST(MapScript, LabelsAndPatchesResolveAfterRecording) {
    MapScript s;
    ScriptFn& first = s.fn("First", 1, 0);
    first.loadLocal(0).jumpIf("end").pushFunction("Later").call("SecondTimer").label("end");
    first.callScript("Later");
    EXPECT_EQ(&s.fn("First", 7, 9), &first); // the counts given again are ignored
    s.fn("Later", 0, 2).pushInt(-2).pushString("hi").object("Door").call("ObjectOff");
    const script::Program p = assembleScript(s);
    ASSERT_EQ(p.functions.size(), 4u);
    const std::uint32_t timer = builtinNumber("SecondTimer");
    EXPECT_EQ(p.functions[2].code, (W{0, 0, 0, 20, 9, 4, 3, 69, timer, 70, 3, 71}));
    EXPECT_EQ(p.functions[2].argumentWords, 1u);
    EXPECT_EQ(p.functions[2].symbolSizes.size(), 1u);
    EXPECT_EQ(p.functions[3].symbolSizes.size(), 2u);
    EXPECT_EQ(p.functions[3].code, (W{4, static_cast<std::uint32_t>(-2), 6, 0, 6, 1, 69, builtinNumber("Object"), 69,
                                      builtinNumber("ObjectOff"), 71}));
    EXPECT_EQ(p.strings, (std::vector<std::string>{"hi", "Door"}));
    // A label after the last word lands on the closing return.
    MapScript tail;
    tail.fn("T", 0, 0).pushInt(1).jumpIf("out").label("out");
    EXPECT_EQ(assembleScript(tail).functions[2].code, (W{4, 1, 20, 4, 71}));
}

TEST(MapScript, Refusals) {
    MapScript s;
    EXPECT_EQ(failure([&] { s.fn("GLOBAL", 0, 0); }), "script: a function can't be named GLOBAL");
    EXPECT_EQ(failure([&] { s.fn("", 0, 0); }), "script: a function can't be named ");
    EXPECT_EQ(failure([&] { s.fn(std::string(1024, 'f'), 0, 0); }).substr(0, 36),
              "script: a function can't be named ff");
    EXPECT_EQ(failure([&] { s.fn(std::string(1023, 'f'), 0, 0); }), "passes");
    EXPECT_EQ(failure([&] { s.fn("Global", 0, 0); }), "passes");
    // A negative count is a huge unsigned one.
    EXPECT_EQ(failure([&] { s.fn("Huge", static_cast<std::uint32_t>(-1), 0); }),
              "script: a function can't have 4294967295 variables");
    EXPECT_FALSE(s.has("Huge"));
    EXPECT_EQ(failure([&] { s.fn("Max", 0, static_cast<std::uint32_t>(script::kMaxLocalWords)); }), "passes");
    ScriptFn& f = s.fn("F", 0, 0);
    f.label("a");
    EXPECT_EQ(failure([&] { f.label("a"); }), "script: label a twice");
    EXPECT_EQ(failure([&] { f.call("NoSuchBuiltin"); }), "script: no builtin NoSuchBuiltin");
    EXPECT_EQ(f.code().size(), 0u);

    MapScript jumps;
    jumps.fn("A", 0, 0).label("there");
    jumps.fn("B", 0, 0).jumpIf("there");
    EXPECT_EQ(failure([&] { assembleScript(jumps); }), "script: B: no label there");
    MapScript calls;
    calls.fn("A", 0, 0).callScript("GLOBAL");
    EXPECT_EQ(failure([&] { assembleScript(calls); }), "script: no function GLOBAL");
    MapScript bad;
    bad.fn("A", 0, 0).loadLocal(3);
    EXPECT_EQ(failure([&] { assembleScript(bad); }).substr(0, 11), "script: A: ");
    MapScript cut;
    cut.fn("C", 0, 0).emit(69).emit(999);
    EXPECT_NE(failure([&] { assembleScript(cut); }).find("no builtin"), std::string::npos);
}

TEST(MapScript, NameTables) {
    EXPECT_EQ(builtinNumber("Wall"), 0u);
    EXPECT_EQ(builtinNumber("GetScore"), 210u);
    EXPECT_EQ(opcodeNumber("IntAdd"), 7);
    EXPECT_EQ(opcodeNumber("StringAdd"), 73);
    EXPECT_EQ(opcodeNumber("intadd"), -1);
    EXPECT_EQ(opcodeNumber("Builtin3"), -1);
}

} // namespace
} // namespace qor::mapgen
