// The sidecar's script fields: set and removed, read back through the
// sidecar's file text, and what an unreadable field gives.
#include "mapedit/script/script_sidecar.h"
#include "mapedit/check/script_needs.h"
#include "script_doc_fixture.h"

#include <gtest/gtest.h>

namespace qor::mapedit {
namespace {

using namespace scripttest;

Sidecar throughFile(const Sidecar& s) {
    return readSidecar(writeSidecar(s));
}

TEST(ScriptSidecar, FieldsAreSetReadBackAndRemoved) {
    const script::CompileResult compiledScript = script::compile("int count;\nvoid MapInitialize()\n{\n}\n", {});
    ASSERT_TRUE(compiledScript.program);
    std::string source = "// \"quoted\" \\ tab\t and Caf\xE9 \xC3\xA9\r\n";
    for (int b = 0; b < 256; ++b)
        source += static_cast<char>(b);

    Sidecar sidecar;
    sidecar.extra["other"] = "[1, 2]";
    writeScriptToSidecar(sidecar, source, &compiledScript.debugInfo);
    const Sidecar read = throughFile(sidecar);
    EXPECT_EQ(sidecarScriptSource(read), source);
    EXPECT_EQ(sidecarScriptDebug(read), compiledScript.debugInfo);
    EXPECT_EQ(read.extra.at("other"), "[1, 2]");

    Sidecar cleared = read;
    writeScriptToSidecar(cleared, std::nullopt, nullptr);
    EXPECT_FALSE(cleared.extra.contains("scriptSource"));
    EXPECT_FALSE(cleared.extra.contains("scriptDebug"));
    EXPECT_EQ(cleared.extra.size(), 1u);
    EXPECT_FALSE(sidecarScriptSource(cleared));
    EXPECT_FALSE(sidecarScriptDebug(cleared));

    // An empty source is a source.
    writeScriptToSidecar(cleared, std::string_view(), nullptr);
    EXPECT_EQ(sidecarScriptSource(throughFile(cleared)), "");
}

TEST(ScriptSidecar, UnreadableFieldsGiveNothing) {
    const struct {
        const char* raw;
        std::optional<std::string> source;
        bool debug;
    } cases[] = {
        {R"("text")", "text", false},
        {R"(  "lead" and more)", "lead", false},
        {"42", std::nullopt, false},
        {R"("open)", std::nullopt, false},
        {R"("short \u12 escape")", std::nullopt, false},
        {R"("\q stands for itself")", "q stands for itself", false},
        {R"({"version":1})", std::nullopt, true},
        {"{", std::nullopt, false},
        {"", std::nullopt, false},
    };
    for (const auto& c : cases) {
        Sidecar s;
        s.extra["scriptSource"] = c.raw;
        s.extra["scriptDebug"] = c.raw;
        EXPECT_EQ(sidecarScriptSource(s), c.source) << c.raw;
        EXPECT_EQ(sidecarScriptDebug(s).has_value(), c.debug) << c.raw;
    }
    EXPECT_FALSE(sidecarScriptSource(Sidecar{}));
    EXPECT_FALSE(sidecarScriptDebug(Sidecar{}));
}

TEST(ScriptSidecar, TheNoticeFollowsTheScript) {
    MapDocument doc = MapDocument::blank();
    doc.scriptObject.bytes = compiled("int object.mark;\nvoid MapInitialize()\n{\n}\n", true);
    Sidecar s;
    noteScriptNeeds(s, doc);
    EXPECT_EQ(throughFile(s).text("needsQorCore"),
              "the script uses object variables, a QoR Core-only feature: the original game crashes when it runs, so "
              "the map needs a QoR Core server");
    doc.scriptObject.bytes = compiled("void MapInitialize()\n{\n}\n");
    noteScriptNeeds(s, doc);
    EXPECT_FALSE(s.text("needsQorCore"));
    EXPECT_FALSE(s.extra.contains("needsQorCore"));
}

} // namespace
} // namespace qor::mapedit
