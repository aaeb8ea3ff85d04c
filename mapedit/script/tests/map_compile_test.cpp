// The map's compile: the handler check's warnings (one per missing function,
// at its first binding, counting the others), the map's names offered to the
// name checks, the problems in source order; and the "Compile script" edit.
#include "mapedit/script/map_compile.h"
#include "mapedit/edits/apply_edit.h"
#include "mapedit/script/map_name_sets.h"
#include "script/name_lists.h"
#include "script/object_file.h"
#include "script_doc_fixture.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qor::mapedit {
namespace {

using namespace scripttest;

std::vector<std::string> warnings(const script::CompileResult& r) {
    std::vector<std::string> out;
    for (const auto& p : r.problems)
        if (p.severity == script::Severity::Warning)
            out.push_back(p.message);
    return out;
}

std::vector<std::string> lineZeroWarnings(const script::CompileResult& r) {
    std::vector<std::string> out;
    for (const auto& p : r.problems)
        if (p.severity == script::Severity::Warning && p.pos.line == 0)
            out.push_back(p.message);
    return out;
}

constexpr std::string_view kDefines = "void Defined()\n{\n}\nvoid MapInitialize()\n{\n}\n";

TEST(CompileMapScript, WarnsOncePerMissingFunctionAtItsFirstBinding) {
    const struct {
        const char* what;
        MapDocument doc;
        std::vector<std::string> expected;
    } cases[] = {
        {"two objects and a polygon name one missing function",
         [] {
             MapDocument d;
             d.objects[5] = object("Pit", 10, hole("Missing"));
             d.objects[2] = object("Trigger", 3, trigger("Missing"), 31);
             d.polygons.polygons = {polygon("Arena", "Missing")};
             return d;
         }(),
         {"Trigger (extent 3): Pressed names the function Missing, which the script doesn't define (and 2 more "
          "handlers)"}},
        {"one binding",
         [] {
             MapDocument d;
             d.polygons.polygons = {polygon("", ""), polygon("", ""), polygon("Arena", "Gone")};
             return d;
         }(),
         {"polygon 3 (Arena): Enter names the function Gone, which the script doesn't define"}},
        {"two bindings keep the plural",
         [] {
             MapDocument d;
             d.objects[1] = object("Grunt", 12, map::xfer::Monster{}, 64);
             auto& grunt = std::get<map::xfer::Monster>(d.objects[1].xfer);
             grunt.handlers.onDeath = calls("Fell");
             grunt.handlers.onHit = calls("Fell");
             return d;
         }(),
         {"Grunt (extent 12): Death names the function Fell, which the script doesn't define (and 1 more "
          "handlers)"}},
        {"a defined and an empty name",
         [] {
             MapDocument d;
             d.objects[1] = object("Pit", 1, hole("Defined"));
             d.objects[2] = object("Pit", 2, hole(""));
             return d;
         }(),
         {}},
        {"functions in byte order",
         [] {
             MapDocument d;
             d.objects[1] = object("Pit", 1, hole("b"));
             d.objects[2] = object("Pit", 2, hole("B"));
             return d;
         }(),
         {"Pit (extent 2): Stepped on names the function B, which the script doesn't define",
          "Pit (extent 1): Stepped on names the function b, which the script doesn't define"}},
    };
    for (const auto& c : cases) {
        const script::CompileResult r = compileMapScript(c.doc, kDefines, false);
        ASSERT_TRUE(r.program) << c.what;
        EXPECT_EQ(lineZeroWarnings(r), c.expected) << c.what;
    }
}

TEST(CompileMapScript, AFailedCompileGetsNoHandlerWarningsAndKeepsTheCompilersOrder) {
    MapDocument doc;
    doc.objects[1] = object("Pit", 1, hole("Missing"));
    const std::string_view source = "void A()\n{\n    int unused;\n    x = 1;\n}\nvoid B(\n";
    const script::CompileResult r = compileMapScript(doc, source, false);
    EXPECT_FALSE(r.program);
    script::CompileOptions plain;
    plain.checkMap = true;
    const script::CompileResult direct = script::compile(source, plain);
    EXPECT_EQ(r.problems, direct.problems);
    EXPECT_TRUE(lineZeroWarnings(r).empty());
}

TEST(CompileMapScript, ProblemsComeInSourceOrderTheMapsFirst) {
    MapDocument doc;
    doc.objects[1] = object("Pit", 1, hole("Missing"));
    const script::CompileResult r = compileMapScript(doc, "void MapInitialize()\n{\n    int unused;\n}\n", false);
    ASSERT_TRUE(r.program);
    ASSERT_GE(r.problems.size(), 2u);
    EXPECT_EQ(r.problems.front().pos.line, 0u);
    EXPECT_EQ(r.problems.front().message,
              "Pit (extent 1): Stepped on names the function Missing, which the script doesn't define");
    EXPECT_TRUE(std::is_sorted(r.problems.begin(), r.problems.end(),
                               [](const script::Problem& a, const script::Problem& b) { return a.pos < b.pos; }));
}

TEST(CompileMapScript, HandlerFunctionsCountAsCalled) {
    const std::string_view source = "void OnPit()\n{\n}\nvoid Lonely()\n{\n}\n";
    MapDocument doc;
    doc.objects[1] = object("Pit", 1, hole("OnPit"));
    const std::vector<std::string> w = warnings(compileMapScript(doc, source, false));
    const auto mentions = [&](std::string_view name) {
        return std::any_of(w.begin(), w.end(), [&](const std::string& m) {
            return m.find(std::string(name) + " is never called") != std::string::npos;
        });
    };
    EXPECT_FALSE(mentions("OnPit"));
    EXPECT_TRUE(mentions("Lonely"));
}

TEST(CompileMapScript, TheMapsNamesAreChecked) {
    MapDocument doc;
    doc.objects[1] = named("Chest", 11, "Workshop:Strongbox");
    const auto nameWarnings = [&](std::string_view call, const script::NameLists* sets = nullptr) {
        const std::string source = "void MapInitialize()\n{\n    " + std::string(call) + ";\n}\n";
        std::vector<std::string> out;
        for (const std::string& m : warnings(compileMapScript(doc, source, false, sets)))
            if (m.find("(\"") != std::string::npos)
                out.push_back(m);
        return out;
    };
    EXPECT_TRUE(nameWarnings("Object(\"Strongbox\")").empty());
    EXPECT_TRUE(nameWarnings("Object(\"Workshop:Strongbox\")").empty());
    const std::vector<std::string> typo = nameWarnings("Object(\"Strongbx\")");
    ASSERT_EQ(typo.size(), 1u);
    EXPECT_NE(typo[0].find("did you mean Strongbox?"), std::string::npos) << typo[0];

    // Game names are checked only against sets the caller gives.
    EXPECT_TRUE(nameWarnings("CreateObject(\"Nonsense\", Object(\"Strongbox\"))").empty());
    testdata::ThingDbBuilder b;
    b.addType("Crate");
    const things::ThingDb things = b.parsed();
    script::NameLists game;
    script::buildNameLists(game, {&things});
    addMapNames(game, MapDocument{}, nullptr); // an old map's names, replaced by the compile's
    EXPECT_EQ(nameWarnings("CreateObject(\"Nonsense\", Object(\"Strongbox\"))", &game).size(), 1u);
    EXPECT_TRUE(game[12]->entries.empty()); // the caller's sets stay as they were
}

TEST(CompiledScriptEdit, EmptyOnlyForTheSameBytesInAListedSection) {
    const script::CompileResult r = compileMapScript(MapDocument{}, kDefines, false);
    ASSERT_TRUE(r.program);
    const std::vector<std::uint8_t> bytes = script::writeProgram(*r.program);

    MapDocument listed = MapDocument::blank();
    listed.scriptObject = {7, bytes};
    const Edit same = compiledScriptEdit(listed, *r.program);
    EXPECT_TRUE(same.label.empty());
    EXPECT_TRUE(same.ops.empty());

    MapDocument unlisted = listed;
    unlisted.sections.erase(std::find(unlisted.sections.begin(), unlisted.sections.end(), "ScriptObject"));
    EXPECT_EQ(compiledScriptEdit(unlisted, *r.program),
              (Edit{"Compile script", {ScriptObjectOp{map::ScriptObject{7, bytes}}}}));

    // New bytes keep the section's version word; applied, the next compile changes nothing.
    MapDocument old = MapDocument::blank();
    old.scriptObject = {7, {1, 2, 3}};
    const Edit store = compiledScriptEdit(old, *r.program);
    EXPECT_EQ(store, (Edit{"Compile script", {ScriptObjectOp{map::ScriptObject{7, bytes}}}}));
    apply(old, store);
    EXPECT_EQ(old.scriptObject.bytes, bytes);
    EXPECT_TRUE(compiledScriptEdit(old, *r.program).ops.empty());
}

// A map known only by its compiled script (no source yet) is judged by the
// functions that program defines, not by an empty source.
TEST(CheckCompiledScript, JudgesTheHandlersByTheProgramsFunctions) {
    MapDocument doc;
    doc.objects[10] = object("Pit", 10, hole("OnPit"));
    const script::CompileResult compiled = compileMapScript(doc, "void OnPit()\n{\n}\n", false);
    ASSERT_TRUE(compiled.program);
    doc.scriptObject.bytes = script::writeProgram(*compiled.program);
    EXPECT_TRUE(checkCompiledScript(doc).problems.empty());
    EXPECT_EQ(lineZeroWarnings(compileMapScript(doc, "", false)),
              std::vector<std::string>{
                  "Pit (extent 10): Stepped on names the function OnPit, which the script doesn't define"});

    doc.objects[11] = object("Pit", 11, hole("Gone"));
    EXPECT_EQ(lineZeroWarnings(checkCompiledScript(doc)),
              std::vector<std::string>{
                  "Pit (extent 11): Stepped on names the function Gone, which the script doesn't define"});

    doc.scriptObject.bytes.resize(doc.scriptObject.bytes.size() / 2);
    const script::CompileResult cut = checkCompiledScript(doc);
    EXPECT_FALSE(cut.program);
    ASSERT_EQ(cut.problems.size(), 1u);
    EXPECT_EQ(cut.problems[0].severity, script::Severity::Error);
    EXPECT_EQ(cut.problems[0].message.rfind("the map's compiled script can't be read: ", 0), 0u);
}

} // namespace
} // namespace qor::mapedit
