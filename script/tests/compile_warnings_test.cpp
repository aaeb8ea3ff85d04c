// The map checks: stock-game pitfalls and dead parts, on with checkMap only.

#include "compile_helpers.h"
#include "qor/script/builtin_table.h"
#include "script/name_references.h"
#include "script/reference_checks.h"
#include "script/tests/reference_check_calls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include <string>
#include <vector>

namespace qor::script {
namespace {

using test::problemsOf;

struct WarningCase {
    std::string_view name;
    std::string_view source;
    std::string warnings; // with checkMap on; with it off there are none
};

const std::string kBuiltStringTail =
    ": locals keep their values between calls, and the game drops a built string at the end of the next handler and "
    "gives its id to the next string made, so s then reads another string (OB-201)";

TEST(CompileWarningsTest, MapChecksAppearOnlyWithCheckMap) {
    const WarningCase cases[] = {
        {"OB-201 on one branch", "void f() { string s; if (Random(0, 1)) s = IntToString(3); Print(s); }",
         "1:66 warning: the local s in f is given a built string and can be read before this call sets it" +
             kBuiltStringTail},
        {"OB-201 set on every path", "void f() { string s; s = IntToString(3); Print(s); }", ""},
        {"OB-201 stored after the read in a loop",
         "void f() { string s; int i; while (i) { Print(s); s = IntToString(i); } }",
         "1:47 warning: the local s in f is given a built string and can be read before this call sets it" +
             kBuiltStringTail},
        {"OB-201 across a Wait", "void Test1() { string s; s = IntToString(1); Wait(1); Print(s); }",
         "1:61 warning: the local s in Test1 is given a built string and can be read before this call sets it (a "
         "Wait ends the call)" +
             kBuiltStringTail},
        {"OB-201 of a += store", "void f() { string s; s += \"x\"; }",
         "1:19 warning: the local s in f is never read\n1:22 warning: the local s in f is given a built string and can "
         "be read before this call sets it" +
             kBuiltStringTail},
        {"a parameter is never tracked", "void f(string s) { Print(s); s = IntToString(1); }", ""},
        {"OB-201 in a global", "string g; void MapInitialize() { g = IntToString(1); Print(g); g = \"lit\"; }",
         "1:36 warning: a built string kept in the global g: the game drops it at the end of the next handler and "
         "gives its id to the next string made, so g then reads another string (OB-201)"},
        {"OB-201 in an object variable", "string object.t; void f() { object.t = \"a\" + \"b\"; Print(object.t); }",
         "1:15 warning: object variables work only in QoR Core: GAME.EXE never gives objects their storage, so a "
         "script that reads or writes one crashes the game there (docs/original_bugs.md)\n"
         "1:38 warning: a built string kept in the object variable object.t: the game drops it at the end of the "
         "next handler and gives its id to the next string made, so object.t then reads another string (OB-201)"},
        {"OB-201 in a global's initialiser", "string g = IntToString(2); void MapInitialize() { Print(g); }",
         "1:12 warning: a built string kept in the global g: the game drops it at the end of the next handler and "
         "gives its id to the next string made, so g then reads another string (OB-201)"},
        {"OB-204 entry point", "int MapEntry() { return 0; }",
         "1:5 warning: the entry point MapEntry returns a value: the game calls it without taking the value, which "
         "stays on the stack and holds up every handler after it (OB-204); declare it void"},
        {"OB-204 of a longer entry name", "int MapInitializeExtra() { return 0; }",
         "1:5 warning: the entry point MapInitializeExtra returns a value: the game calls it without taking the "
         "value, which stays on the stack and holds up every handler after it (OB-204); declare it void"},
        {"timer with parameters and a result",
         "int T(int a, int b, int c) { return a; } void MapInitialize() { FrameTimer(1, T); }",
         "1:79 warning: T takes 3 arguments, but FrameTimer gives it none: a reads 0 and the rest whatever is on "
         "the stack (use FrameTimerWithArg)\n"
         "1:79 warning: the function T returns a value: the game calls a timer's or a dialog's function without "
         "taking the value, which stays on the stack and holds up every handler after it (OB-204); declare it void"},
        {"timer with one parameter", "void T(int a) { } void MapInitialize() { SecondTimer(1, T); }",
         "1:57 warning: T takes an argument, but SecondTimer gives it none: a reads 0 (use SecondTimerWithArg)"},
        {"WithArg timer to a function without parameters",
         "void T() { } void MapInitialize() { SecondTimerWithArg(1, 5, T); }",
         "1:62 warning: SecondTimerWithArg gives T an argument, but T takes none: the game passes a timer's argument "
         "only to a function that has one, so the value is lost (use SecondTimer, or give T a parameter)"},
        {"WithArg timer to one parameter", "void T(int a) { } void MapInitialize() { FrameTimerWithArg(1, 5, T); }",
         ""},
        {"WithArg timer to two parameters",
         "void T(int a, int b) { } void MapInitialize() { FrameTimerWithArg(1, 5, T); }",
         "1:73 warning: T takes 2 arguments, but FrameTimerWithArg gives it one: the rest read whatever is on the "
         "stack"},
        {"a callback may return a value", "int Cb() { return 1; } void MapInitialize() { SetCallback(self, 3, Cb); }",
         ""},
        {"never read", "int g; int object.o; void MapInitialize() { int l; g = 1; l = 2; }",
         "1:5 warning: the global g is never read\n"
         "1:19 warning: object variables work only in QoR Core: GAME.EXE never gives objects their storage, so a "
         "script that reads or writes one crashes the game there (docs/original_bugs.md)\n"
         "1:19 warning: the object variable object.o is never read\n"
         "1:49 warning: the local l in MapInitialize is never read"},
        {"an entry point reaching an object variable",
         "int object.hp; void B() { object.hp = 1; } void A() { B(); } void MapEntry() { A(); }",
         "1:12 warning: object variables work only in QoR Core: GAME.EXE never gives objects their storage, so a "
         "script that reads or writes one crashes the game there (docs/original_bugs.md)\n"
         "1:12 warning: the object variable object.hp is never read\n"
         "1:67 warning: MapEntry uses object.hp (in B), but the game calls the entry point MapEntry with no object "
         "(self): there object variables read 0 and their stores are lost, and GAME.EXE crashes"},
        {"a call cycle ends", "int object.hp; void A() { B(); } void B() { A(); } void MapExit() { A(); }",
         "1:12 warning: object variables work only in QoR Core: GAME.EXE never gives objects their storage, so a "
         "script that reads or writes one crashes the game there (docs/original_bugs.md)\n"
         "1:12 warning: the object variable object.hp is never read"},
        {"a timer's function reaching an object variable",
         "int object.hp; void T() { int x; x = object.hp; Print(IntToString(x)); } void MapInitialize() { "
         "SecondTimer(1, T); }",
         "1:12 warning: object variables work only in QoR Core: GAME.EXE never gives objects their storage, so a "
         "script that reads or writes one crashes the game there (docs/original_bugs.md)\n"
         "1:112 warning: T uses object.hp, but SecondTimer calls T with no object (self): there object variables read "
         "0 and their stores are lost, and GAME.EXE crashes"},
    };
    for (const WarningCase& c : cases) {
        CompileResult on = compile(c.source, test::mapChecks());
        EXPECT_EQ(problemsOf(on), c.warnings) << c.name;
        CompileResult off = compile(c.source, test::objectVarsAllowed());
        std::string offProblems = problemsOf(off);
        // Without map checks only the object-variable notice and errors stay.
        for (const Problem& p : off.problems)
            EXPECT_TRUE(p.severity == Severity::Error || p.message.starts_with("object variables work only"))
                << c.name << ": " << p.message;
    }
}

TEST(CompileWarningsTest, TimerCallsAreRecordedEvenWithoutMapChecks) {
    // Recorded, not reported: the function counts as referenced either way.
    CompileOptions options = test::mapChecks();
    std::vector<std::string> mapNames{"OnDoor"};
    options.mapFunctionNames = &mapNames;
    CompileResult r = compile(
        "void T() { } void OnDoor() { } void Lonely() { } void TestX() { } void MapInitialize() { FrameTimer(1, T); }",
        options);
    EXPECT_EQ(problemsOf(r),
              "1:37 warning: the function Lonely is never called, given to a builtin or named by the map");
    options.mapFunctionNames = nullptr;
    EXPECT_EQ(problemsOf(compile("void Lonely() { }", options)), "");
}

TEST(CompileWarningsTest, UnusedLocalsAndParametersAndHiddenLocals) {
    CompileResult r =
        compile("void f(int unusedParam) { int v; switch (Random(1, 2)) { case 1: } }", test::mapChecks());
    EXPECT_EQ(problemsOf(r), "1:31 warning: the local v in f is never read");
}

TEST(CompileWarningsTest, NameArgumentsAreCheckedAgainstTheMapsLists) {
    const char* source =
        "void f() { Print(\"Known\"); Print(\"Nope\"); Waypoint(\"Gone\"); Waypoint(\"Spot\"); }\n"
        "void \"g%Spot\"() { Print(\"Nope2\"); Waypoint(\"Gone2\"); }";
    MapNameReferences names;
    ValueSet keys(9, MatchMode::exact, {ValueSet::Entry{"Known", "", -1, {}}});
    publishList(names.lists, keys);
    ValueSet waypoints(13, MatchMode::qualified, {ValueSet::Entry{"Spot", "", -1, {}}});
    publishList(names.lists, waypoints);
    CompileOptions options;
    options.checkMap = true;
    options.mapNames = &names;
    // Each text of the reference check becomes a warning word for word, at
    // the literal; a function bound to a map element skips the element kinds.
    const unsigned print = *builtinIndex("Print");
    const unsigned waypoint = *builtinIndex("Waypoint");
    EXPECT_EQ(problemsOf(compile(source, options)),
              "1:34 warning: " + *checkReference(names.lists, print, 0, "Nope") + "\n" +
                  "1:52 warning: " + *checkReference(names.lists, waypoint, 0, "Gone") + "\n" +
                  "2:25 warning: " + *checkReference(names.lists, print, 0, "Nope2"));
    EXPECT_EQ(checkReference(names.lists, waypoint, 0, "Gone").value_or(""),
              "Waypoint(\"Gone\"): no waypoint on the map is named Gone");
    CompileOptions off = options;
    off.checkMap = false;
    EXPECT_EQ(problemsOf(compile(source, off)), "");
    options.mapNames = nullptr;
    EXPECT_EQ(problemsOf(compile(source, options)), "");
}

// A member's map of 2,000 objects under 255-byte names that share their
// first 251 bytes, and scripts whose every line names an object one byte off
// one of them: each name is unknown, each search compares it with names that
// keep the distance's early stop from firing. A compile stays within a
// bounded work (a fraction of a second; the whole tables took 37 to 45
// seconds), every name is still reported, and the first ones, as an honest
// script's few would be, get their suggestions. (The larger script holds
// more strings than the game's table: it fails, after every check ran.)
std::int64_t threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

TEST(CompileWarningsTest, LongAlikeObjectNamesKeepACompileBounded) {
    const std::string shared(251, 'k');
    std::vector<ValueSet::Entry> entries;
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i) {
        names.push_back(shared + std::to_string(1000 + i));
        entries.push_back(ValueSet::Entry{names.back(), "", -1, {}});
    }
    MapNameReferences refs;
    ValueSet objects(12, MatchMode::qualified, std::move(entries));
    publishList(refs.lists, objects);
    CompileOptions options;
    options.checkMap = true;
    options.mapNames = &refs;
    const auto scriptOf = [&](std::size_t bytes) {
        std::string s = "void Lookups()\n{\n";
        std::size_t lines = 0;
        for (std::size_t n = 0; s.size() < bytes; ++n, ++lines) {
            std::string name = names[n % names.size()];
            name[100 + n / names.size() % 150] = 'x';
            s += "    ObjectOn(Object(\"" + name + "\"));\n";
        }
        s += "}\n";
        return std::pair{s, lines};
    };
    for (const std::size_t bytes : {std::size_t{546} * 1024, std::size_t{32} * 1024}) {
        const auto [source, lines] = scriptOf(bytes);
        const std::int64_t before = threadCpuNs();
        const CompileResult result = compile(source, options);
        const double seconds = static_cast<double>(threadCpuNs() - before) / 1e9;
        EXPECT_LT(seconds, 5.0) << bytes << " bytes";
        std::size_t unknown = 0, suggested = 0;
        for (const Problem& p : result.problems) {
            unknown += p.message.find("no object on the map is named") != std::string::npos ? 1 : 0;
            suggested += p.message.find("; did you mean ") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(unknown, lines) << bytes;
        EXPECT_GE(suggested, 10u) << bytes;
        const auto first = std::find_if(result.problems.begin(), result.problems.end(), [](const Problem& p) {
            return p.message.find("no object on the map is named") != std::string::npos;
        });
        ASSERT_NE(first, result.problems.end());
        EXPECT_NE(first->message.find("; did you mean " + names[0] + ", "), std::string::npos) << first->message;
    }
}

} // namespace
} // namespace qor::script
