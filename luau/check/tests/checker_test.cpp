// The checker against small declarations of its own: lints, strict-mode
// errors, syntax errors, requires and their cycles, and the time limit.
#include "luau/check/checker.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace qor::luau::check;

constexpr const char* kDefs = R"(-- a test API
export type Point = { x: number, y: number }
declare function require(name: string): any
declare function spawn(kind: string, count: number?): Point
declare qor: {
    --- # Frames
    --- The frame.
    frame: () -> number,
    log: (text: string) -> (),
    move: (x: number, y: number) -> Point,
    api: number,
}
)";

Checker checker() {
    return Checker(makeGlobals(parseDefinitions(kDefs)));
}

std::string where(const qor::luau::Location& l) {
    return std::to_string(l.begin.line) + ":" + std::to_string(l.begin.column);
}

// Each finding as "line:column kind" (type errors) or "line:column code".
std::vector<std::string> findings(const std::string& source, const Resolver& resolver = {}) {
    const CheckResult r = checker().check("server/main.luau", source, resolver);
    std::vector<std::string> out;
    for (const TypeError& e : r.errors)
        out.push_back(where(e.location) + " " + e.kind);
    for (const Lint& l : r.lints)
        out.push_back(where(l.location) + " " + l.code);
    return out;
}

using Found = std::vector<std::string>;

TEST(Checker, DefinitionsRead) {
    const auto defs = parseDefinitions(kDefs);
    EXPECT_TRUE(defs->error.empty()) << defs->error;
    for (const char* name : {"require", "spawn", "qor"})
        EXPECT_TRUE(defs->globals.contains(name)) << name;
    EXPECT_TRUE(defs->aliases.contains("Point"));
    EXPECT_FALSE(parseDefinitions("declare qor: {\n  a: number\n")->error.empty());
}

TEST(Checker, TheCarriedDeclarationTextsRead) {
    for (const char* file : {"/server.d.luau", "/ui.d.luau"}) {
        std::ifstream in(std::string(QOR_DEFINITIONS_DIR) + file);
        std::stringstream text;
        text << in.rdbuf();
        const auto defs = parseDefinitions(text.str());
        EXPECT_TRUE(defs->error.empty()) << file << ": " << defs->error;
        ASSERT_TRUE(defs->globals.contains("qor")) << file;
        const Checker c(makeGlobals(defs));
        const CheckResult r = c.check("m", "--!strict\nqor.nosuch()\nlocal t = qor.now\nprint(t)\n", {});
        ASSERT_FALSE(r.errors.empty()) << file;
        EXPECT_EQ(r.errors[0].kind, "UnknownProperty");
        EXPECT_EQ(r.errors[0].location.begin.line, 2u);
    }
}

TEST(Checker, LintsAndNonStrictFindings) {
    struct Case {
        const char* source;
        Found found;
    };
    const Case cases[] = {
        {"print(nosuch)\n", {"1:7 UnknownGlobal"}},
        {"known = 1\nprint(known, qor.frame(), math.pi)\n", {}},
        {"local a = 1\nprint(a)\ndo\n  local a = 2\n  print(a)\nend\n", {"4:9 LocalShadow"}},
        {"local unused = 1\nlocal _skip = 2\n", {"1:7 LocalUnused"}},
        {"local a, a = 1, 2\nprint(a)\n", {"1:10 DuplicateLocal", "1:7 LocalUnused"}},
        {"local function f(x, x) return x end\nprint(f)\n", {"1:21 DuplicateLocal"}},
        {"local function f()\n  error('x')\n  print(1)\nend\nprint(f)\n", {"3:3 UnreachableCode"}},
        {"local function f(b)\n  if b then return 1 else return 2 end\n  print(3)\nend\nprint(f)\n",
         {"3:3 UnreachableCode"}},
        // Non-strict: members, arity and literals go unchecked.
        {"qor.nosuch(1)\nqor.move(1)\nspawn(1)\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findings(c.source), c.found) << c.source;
}

TEST(Checker, StrictModeChecksAgainstTheDeclarations) {
    struct Case {
        const char* source;
        Found found;
    };
    const Case cases[] = {
        {"--!strict\nqor.fram()\n", {"2:5 UnknownProperty"}},
        {"-- header\n--!strict\nlocal p = qor.move(1, 2)\nprint(p.x, p.z)\n", {}}, // a local's type is not followed
        {"--!strict\nqor.move(1)\nqor.move(1, 2, 3)\nqor.move(1, 2)\nspawn('a')\n",
         {"2:1 CountMismatch", "3:1 CountMismatch"}},
        {"--!strict\nqor.log(5)\nspawn('a', 'b')\nspawn('a', nil)\nqor.log(...)\n",
         {"2:9 TypeMismatch", "3:12 TypeMismatch"}},
        {"--!strict\nlocal qor = {}\nprint(qor.anything)\n", {}},
        {"print(1)\n--!strict\nqor.fram()\n", {}}, // only the opening comments set the mode
    };
    for (const Case& c : cases)
        EXPECT_EQ(findings(c.source), c.found) << c.source;
}

TEST(Checker, ASyntaxErrorIsReportedAtItsPosition) {
    const CheckResult r = checker().check("m", "local x = 1\nlocal = 2\n", {});
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].kind, "SyntaxError");
    EXPECT_EQ(r.errors[0].location.begin.line, 2u);
    EXPECT_EQ(r.errors[0].location.begin.column, 7u);
}

TEST(Checker, RequiresGiveMembersAndCyclesAreReportedOnce) {
    const std::map<std::string, std::string> files = {
        {"server/util.luau", "local M = {}\nfunction M.add(a, b) return a + b end\nM.zero = 0\nreturn M\n"},
        {"server/a.luau", "local b = require('b')\nreturn { b = b }\n"},
        {"server/b.luau", "local a = require('a')\nreturn { a = a }\n"},
    };
    const Resolver resolver = [&](std::string_view, std::string_view arg) -> std::optional<ResolvedModule> {
        const std::string name = "server/" + std::string(arg) + ".luau";
        const auto found = files.find(name);
        if (found == files.end())
            return std::nullopt;
        return ResolvedModule{name, found->second};
    };
    EXPECT_EQ(findings("--!strict\nlocal u = require('util')\nprint(u.add(1, 2), u.zero, u.sub)\n", resolver),
              Found{"3:30 UnknownProperty"});
    EXPECT_EQ(findings("local u = require('util')\nprint(u.sub)\n", resolver), Found{});
    const CheckResult r = checker().check("server/a.luau", files.at("server/a.luau"), resolver);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].kind, "RequireCycle");
    EXPECT_EQ(r.errors[0].text, "a require cycle: server/a.luau \xE2\x86\x92 server/b.luau \xE2\x86\x92 server/a.luau");
    // A chain of requires longer than the cap stops resolving without harm.
    const Resolver endless = [](std::string_view, std::string_view arg) -> std::optional<ResolvedModule> {
        return ResolvedModule{std::string(arg) + "x", "return require('" + std::string(arg) + "x')\n"};
    };
    EXPECT_TRUE(checker().check("m", "local x = require('a')\nprint(x)\n", endless).errors.empty());
}

TEST(Checker, ASlowModuleIsStoppedAndDeepTreesAreNotFollowed) {
    std::string big;
    for (int i = 0; i < 20000; ++i)
        big += "local v" + std::to_string(i) + " = " + std::to_string(i) + "\nprint(v" + std::to_string(i) + ")\n";
    CheckOptions stopAtOnce;
    stopAtOnce.stop = [] { return true; };
    const CheckResult r = checker().check("m", big, {}, stopAtOnce);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].kind, "TimeLimit");
    EXPECT_TRUE(r.lints.empty());
    std::string chain = "print(1";
    for (int i = 0; i < 100000; ++i)
        chain += " + 1";
    chain += ")\n";
    const CheckResult deep = checker().check("m", chain, {});
    ASSERT_FALSE(deep.errors.empty());
    EXPECT_EQ(deep.errors[0].kind, "TooComplex");
}

} // namespace
