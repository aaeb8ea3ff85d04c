#include "script/builtin_reference.h"

#include "qor/script/builtin_table.h"
#include "script/builtin_doc_texts.h"
#include "script/compile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace qor::script {
namespace {

constexpr std::string_view kWall = R"(# A comment
== Wall
proto: object Wall(int column, int row)
category: walls
related: WallOpen, WallClose, WallToggle, WallBreak, WallGroup
short: Looks up the wall at a wall-grid cell.
[description]
Line one
line two

- bullet one
  continued
- bullet two
[params]
- column: the wall's column
  on the grid.
- row: the wall's row.
[returns]
The wall's handle.
[edge]
[example]

object gateWall;

void MapInitialize()
{
    gateWall = Wall(102, 87);
}

)";

std::vector<std::string> entryProblems(const BuiltinReference& r) {
    std::vector<std::string> out;
    for (const std::string& p : r.problems)
        if (p.find("no entry for") == std::string::npos)
            out.push_back(p);
    return out;
}

TEST(BuiltinReference, ReadsAnEntryItsParagraphsParametersAndExample) {
    BuiltinReference r = readBuiltinReference(kWall, "scripts 7\nWall\t53\t627\tG_Mines,G_LOTD\n");
    EXPECT_EQ(entryProblems(r), std::vector<std::string>{});
    EXPECT_EQ(r.problems.size(), kBuiltinCount - 1);
    ASSERT_EQ(r.docs.size(), kBuiltinCount);
    const BuiltinDoc& d = r.docs[0];
    EXPECT_EQ(d.name, "Wall");
    EXPECT_EQ(d.related.size(), 5u);
    EXPECT_EQ(d.description, "Line one line two\n\n- bullet one continued\n- bullet two");
    ASSERT_EQ(d.params.size(), 2u);
    EXPECT_EQ(d.params[0].text, "the wall's column on the grid.");
    EXPECT_EQ(d.params[1].type, "int");
    EXPECT_EQ(d.example, "object gateWall;\n\nvoid MapInitialize()\n{\n    gateWall = Wall(102, 87);\n}");
    EXPECT_EQ(r.scripts, 7);
    EXPECT_EQ(d.usageMaps, 53);
    EXPECT_EQ(d.usageCalls, 627);
    EXPECT_EQ(d.usageTopMaps, (std::vector<std::string>{"G_Mines", "G_LOTD"}));

    std::string crlf;
    for (char c : kWall) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    BuiltinReference r2 = readBuiltinReference(crlf, "");
    EXPECT_EQ(r2.docs[0].description, d.description);
    EXPECT_EQ(r2.docs[0].example, d.example);
    EXPECT_EQ(entryProblems(r2), std::vector<std::string>{});
}

TEST(BuiltinReference, ProblemsNameFileLineAndWhat) {
    std::string docs =
        "stray\n== \n== Unknownb8\n== Wall\nproto: object Wall(int column, int)\ncategory: nowhere\n"
        "related: Wall, Nope\nshort:\nbogus: 1\nno colon here\n[]\nproto: x\n[weird]\n[params]\n"
        "before\n- col: a\n- bad line\n[params]\n";
    BuiltinReference r = readBuiltinReference(docs, "Unknownb8\t1\t2\nWallToggle\t0\t0\t\n");
    std::vector<std::string> expected = {
        "builtin_docs.txt:1: text before the first entry",
        "builtin_docs.txt:9: unknown key bogus",
        "builtin_docs.txt:10: expected key: value",
        "builtin_docs.txt:11: unknown section []",
        "builtin_docs.txt:13: unknown section [weird]",
        "builtin_docs.txt:18: [params] twice",
        "builtin_docs.txt:2: no builtin ",
        "builtin_docs.txt:3: no builtin Unknownb8",
        "builtin_docs.txt:4: Wall has no [description]",
        "builtin_docs.txt:4: Wall has no [returns]",
        "builtin_docs.txt:4: Wall has no [edge]",
        "builtin_docs.txt:4: Wall has no [example]",
        "builtin_docs.txt:4: Wall: bad proto \"x\"",
        "builtin_docs.txt:4: Wall: [params] text before the first \"- name:\"",
        "builtin_docs.txt:4: Wall: parameter line without a colon",
        "builtin_docs.txt:4: Wall has no short text",
        "builtin_docs.txt:4: Wall has an empty [description]",
        "builtin_docs.txt:4: Wall has an empty [returns]",
        "builtin_docs.txt:4: Wall has an empty [example]",
        "builtin_docs.txt:4: Wall: unknown category \"nowhere\"",
        "builtin_docs.txt:4: Wall: related Wall isn't another builtin",
        "builtin_docs.txt:4: Wall: related Nope isn't another builtin",
    };
    std::vector<std::string> got = entryProblems(r);
    ASSERT_GE(got.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
    EXPECT_EQ(got.back(), "builtin_usage.txt:1: bad line");
    EXPECT_EQ(r.docs[5].usageTopMaps, std::vector<std::string>{}); // WallToggle: trimmed to three fields
}

TEST(BuiltinReference, PrototypesAndParameterChecks) {
    ParsedProto p = parseProto("  object   Wall  (int column,int row )  ");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.name, "Wall");
    EXPECT_EQ(p.params, (std::vector<std::pair<std::string, std::string>>{{"int", "column"}, {"int", "row"}}));
    EXPECT_FALSE(parseProto("Wall(int column)").ok);
    EXPECT_FALSE(parseProto("object Wall(int column) x").ok);
    EXPECT_EQ(protoTypesOnly("object Wall(int column, int row)"), "object Wall(int, int)");
    EXPECT_EQ(compilerProto(0), "object Wall(int, int)");

    std::string docs =
        "== Wall\nproto: object Wall(int column, int)\ncategory: walls\nshort: s\n[description]\nd\n"
        "[params]\n- column: c\n- line: r\n[returns]\nr\n[edge]\n[example]\ne\n"
        "== WallOpen\nproto: void WallOpen(int wall)\ncategory: walls\nshort: s\n[description]\nd\n"
        "[params]\n- wall: w\n[returns]\nNothing.\n[edge]\n[example]\ne\n";
    BuiltinReference r = readBuiltinReference(docs, "");
    EXPECT_EQ(entryProblems(r),
              (std::vector<std::string>{"builtin_docs.txt:1: Wall: proto parameter 2 has no name",
                                        "builtin_docs.txt:1: Wall: parameter line isn't the proto's ",
                                        "builtin_docs.txt:15: WallOpen: proto \"void WallOpen(int wall)\" isn't the "
                                        "compiler's void WallOpen(object)"}));
}

TEST(BuiltinReference, TheCompiledInTextsRead) {
    const BuiltinReference& r = builtinReference();
    EXPECT_EQ(&r, &builtinReference());
    EXPECT_EQ(r.docs.size(), kBuiltinCount);
    EXPECT_EQ(r.scripts, 0); // no stock maps to survey here
    ASSERT_NE(builtinDoc(0), nullptr);
    EXPECT_EQ(builtinDoc(0)->proto, "object Wall(int column, int row)");
    EXPECT_EQ(builtinDoc(211), nullptr);
    ASSERT_NE(builtinDoc(10), nullptr);
    EXPECT_EQ(builtinDoc(10)->params.size(), 2u);
    // Every builtin has its entry, and the whole file reads cleanly.
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    for (unsigned id = 0; id < kBuiltinCount; ++id) {
        const BuiltinDoc* doc = builtinDoc(id);
        ASSERT_NE(doc, nullptr) << id;
        EXPECT_EQ(doc->id, id);
        EXPECT_EQ(doc->name, builtinAt(id).name);
        EXPECT_EQ(protoTypesOnly(doc->proto), compilerProto(id)) << doc->name;
        if (builtinAt(id).result == Type::Void) {
            EXPECT_EQ(doc->returns, "Nothing.") << doc->name;
        }
    }
    // Categories as the editor's builtin list groups them (a sample per family).
    const std::vector<std::pair<unsigned, std::string>> categories = {
        {189, "walls"},     {99, "timers"},     {205, "objects"},  {68, "waypoints"}, {113, "groups"}, {53, "movement"},
        {190, "creatures"}, {186, "inventory"}, {168, "combat"},   {85, "health"},    {192, "spells"}, {82, "enchants"},
        {184, "owners"},    {175, "sound"},     {194, "messages"}, {195, "dialog"},   {159, "quest"},  {210, "players"},
        {179, "triggers"},  {86, "math"},       {49, "strings"},   {100, "game"},     {94, "unused"}};
    for (const auto& [id, category] : categories)
        EXPECT_EQ(builtinDoc(id)->category, category) << builtinAt(id).name;
    // The stock game's odd result cases are written down where a script author looks.
    EXPECT_NE(builtinDoc(45)->edge.find("Random(1, 100000) never exceeds 32768"), std::string::npos);
    EXPECT_NE(builtinDoc(100)->edge.find("OB-055"), std::string::npos);
    EXPECT_NE(builtinDoc(50)->edge.find("no result"), std::string::npos);
    EXPECT_NE(builtinUsageText().find("\r\n"), std::string_view::npos);
}

// An example a script author copies must compile as it stands.
TEST(BuiltinReference, EveryExampleCompiles) {
    CompileOptions options;
    options.allowObjectVariables = true; // the stock entry of Wall stores a handle in one
    for (unsigned id = 0; id < kBuiltinCount; ++id) {
        const BuiltinDoc* doc = builtinDoc(id);
        ASSERT_NE(doc, nullptr) << id;
        CompileResult result = compile(doc->example, options);
        EXPECT_TRUE(result.program.has_value()) << doc->name << ":\n" << doc->example;
        EXPECT_NE(doc->example.find(doc->name + "("), std::string::npos) << doc->name;
    }
}

} // namespace
} // namespace qor::script
