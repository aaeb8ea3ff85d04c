// Reading the document's compiled script back, and the lock on a script that
// uses object variables.
#include "mapedit/script/document_script.h"
#include "mapedit/check/script_needs.h"
#include "mapedit/script/map_compile.h"
#include "script_doc_fixture.h"

#include <gtest/gtest.h>

namespace qor::mapedit {
namespace {

using namespace scripttest;

constexpr std::string_view kSource = R"(int count;

void MapInitialize()
{
    count = 3;
}

void Bump(int amountGiven)
{
    count = count + amountGiven;
}
)";

MapDocument withScript(std::vector<std::uint8_t> bytes) {
    MapDocument doc = MapDocument::blank();
    doc.scriptObject.bytes = std::move(bytes);
    return doc;
}

TEST(ReadDocumentScript, NothingToReadGivesNothing) {
    EXPECT_EQ(readDocumentScript(MapDocument{}), DecompiledScript{});
    script::Program stringsOnly;
    stringsOnly.strings = {"hello"};
    const std::vector<std::uint8_t> bytes = script::writeProgram(stringsOnly);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(readDocumentScript(withScript(bytes)), DecompiledScript{});
}

TEST(ReadDocumentScript, BytesThatAreNoScriptGiveOneNote) {
    const std::vector<std::uint8_t> good = compiled(kSource);
    for (const std::vector<std::uint8_t>& bytes :
         {std::vector<std::uint8_t>{1, 2, 3}, std::vector<std::uint8_t>(good.begin(), good.begin() + 40)}) {
        const DecompiledScript read = readDocumentScript(withScript(bytes));
        EXPECT_TRUE(read.text.empty());
        EXPECT_FALSE(read.exact);
        ASSERT_EQ(read.notes.size(), 1u);
        EXPECT_TRUE(read.notes[0].starts_with("the map's script can't be read: script: ")) << read.notes[0];
    }
}

TEST(ReadDocumentScript, TheTextCompilesBackToTheSameBytes) {
    const MapDocument doc = withScript(compiled(kSource));
    const DecompiledScript read = readDocumentScript(doc);
    EXPECT_TRUE(read.exact);
    const script::CompileResult again = compileMapScript(doc, read.text, false);
    ASSERT_TRUE(again.program) << read.text;
    EXPECT_EQ(script::writeProgram(*again.program), doc.scriptObject.bytes);
    EXPECT_TRUE(compiledScriptEdit(doc, *again.program).ops.empty());
}

TEST(ReadDocumentScript, PrefersTheEmbeddedSourceAndTheDebugNames) {
    script::CompileOptions embed;
    embed.embedSource = true;
    const script::CompileResult withSource = script::compile(kSource, embed);
    ASSERT_TRUE(withSource.program);
    EXPECT_EQ(readDocumentScript(withScript(script::writeProgram(*withSource.program))).text, kSource);

    const script::CompileResult plain = script::compile(kSource, {});
    ASSERT_TRUE(plain.program);
    const MapDocument doc = withScript(script::writeProgram(*plain.program));
    EXPECT_EQ(readDocumentScript(doc).text.find("amountGiven"), std::string::npos);
    const DecompiledScript named = readDocumentScript(doc, &plain.debugInfo);
    EXPECT_NE(named.text.find("Bump(int amountGiven)"), std::string::npos) << named.text;
    EXPECT_NE(named.text.find("count"), std::string::npos) << named.text;
}

TEST(ObjectVariableLock, OnlyWhileTheyAreOffAndTheScriptUsesThem) {
    const MapDocument uses = withScript(compiled("int object.mark;\nvoid MapInitialize()\n{\n}\n", true));
    const MapDocument plain = withScript(compiled(kSource));
    const MapDocument broken = withScript({1, 2, 3});
    const MapDocument none = withScript({});
    ASSERT_TRUE(needsQorCoreReason(uses));
    const struct {
        const MapDocument* doc;
        bool allowed;
        bool locked;
    } cases[] = {{&uses, false, true},
                 {&uses, true, false},
                 {&plain, false, false},
                 {&broken, false, false},
                 {&none, false, false}};
    for (const auto& c : cases)
        EXPECT_EQ(objectVariableLock(*c.doc, c.allowed).has_value(), c.locked);
    EXPECT_EQ(*objectVariableLock(uses, false),
              "This map's script uses object variables, a QoR Core-only feature: the original game crashes on them, "
              "and the map needs a QoR Core server. They are off in Editor Settings, so the source is shown "
              "read-only and the map's script is kept as it is. Turn on \"Allow QoR Core-only script features "
              "(object variables)\" to edit and compile it.");
}

TEST(CompileMapScript, ObjectVariablesFollowTheCallersFlag) {
    const std::string_view source = "int object.mark;\nvoid MapInitialize()\n{\n}\n";
    const script::CompileResult refused = compileMapScript(MapDocument{}, source, false);
    EXPECT_FALSE(refused.program);
    EXPECT_TRUE(refused.objectVariablesRefused);
    const script::CompileResult allowed = compileMapScript(MapDocument{}, source, true);
    ASSERT_TRUE(allowed.program);
    EXPECT_TRUE(needsQorCoreReason(withScript(script::writeProgram(*allowed.program))));
}

} // namespace
} // namespace qor::mapedit
