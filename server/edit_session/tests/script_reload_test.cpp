// The map's script in a session: the compile report after an edit, reload
// requests answered, refused or run hot or afresh on a real world's script.
#include "director_fixture.h"

#include "qorsdl/src/editor/script/map_compile.h"
#include "script/compile.h"
#include "server/rules/seam_overrides.h"
#include "server/script/world_script.h"
#include "server/world/world.h"

namespace qor::server::testing {
namespace {

using mapedit::Edit;
using mapedit::SessionScriptDiag;

constexpr const char* kGood = "int count;\nvoid MapInitialize()\n{\n    count = 3;\n}\n";
constexpr const char* kGoodToo = "int count;\nint added = 5;\nvoid MapInitialize()\n{\n    count = 4;\n}\n";

class ScriptReloadTest : public DirectorTest {
protected:
    SeamOverrides seams;
    std::unique_ptr<World> world;
    std::unique_ptr<WorldScript> running;

    void SetUp() override {
        // The live view would be heard too: these tests listen for replies.
        EditSessionDirector::Config c = workshopConfig();
        c.liveView = false;
        make(std::move(c));
        world = std::make_unique<World>();
        world->seams = &seams;
        host.liveWorld = world.get();
        joinAs(1, "Ann", EditSessionDirector::Editor);
        joinAs(2, "Vic");
    }
    void setSource(std::optional<std::string> source) {
        director->commit(host, Edit{"Script", {mapedit::ScriptSourceOp{std::move(source)}}}, 1, ++opId);
    }
    void ask(std::uint8_t id, std::uint32_t restart = 0) {
        say(id, SessionKind::ReloadScripts, mapedit::encodeSessionU32(restart));
        step(1500);
    }
    std::vector<SessionScriptDiag> diags(std::uint8_t id) {
        std::vector<SessionScriptDiag> out;
        for (const auto& m : takeKind(id, SessionKind::ScriptDiag))
            out.push_back(mapedit::decodeSessionScriptDiag(m.payload.data(), m.payload.size()));
        return out;
    }
    void run(const char* source) {
        auto compiled = mapedit::compileMapScript(director->working(), source, true);
        ASSERT_TRUE(compiled.program);
        running = std::make_unique<WorldScript>(*world, std::move(*compiled.program), 1);
        running->host().start();
    }
    std::uint32_t opId = 0;
};

TEST(CompileReport, Summaries) {
    script::CompileResult ok;
    ok.program = script::Program{};
    ok.problems.push_back({script::Severity::Warning, {3, 4}, "unused"});
    SessionScriptDiag d = compileReport(ok, 0);
    EXPECT_TRUE(d.success);
    EXPECT_EQ(d.summary, "The script compiles (1 warnings)");
    ASSERT_EQ(d.diagnostics.size(), 1u);
    EXPECT_EQ(d.diagnostics[0], (mapedit::SessionDiagnostic{3, 4, false, "unused"}));
    ok.problems.clear();
    EXPECT_EQ(compileReport(ok, 1).summary, "The script compiles (0 warnings)");
    EXPECT_EQ(compileReport(ok, 1).source, 1);

    script::CompileResult bad;
    bad.problems.push_back({script::Severity::Error, {1, 1}, "one"});
    EXPECT_EQ(compileReport(bad, 0).summary, "The script has 1 error");
    bad.problems.push_back({script::Severity::Warning, {1, 2}, "aside"});
    bad.problems.push_back({script::Severity::Error, {2, 1}, "two"});
    d = compileReport(bad, 0);
    EXPECT_FALSE(d.success);
    EXPECT_EQ(d.summary, "The script has 2 errors");
    EXPECT_EQ(d.diagnostics.size(), 3u);
}

TEST_F(ScriptReloadTest, NoSourceErrorsAndTheRequestPace) {
    setSource(std::nullopt);
    take(1);
    take(2);
    ask(1);
    auto d = diags(1);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0], (SessionScriptDiag{1, false, {}, "No script source to reload"}));
    EXPECT_TRUE(take(2).empty()) << "only the asker hears of it";
    // A viewer's request is dropped without a word.
    ask(2);
    EXPECT_TRUE(take(2).empty());

    // An edit setting a script with two errors: the report to editors only.
    setSource("void MapInitialize()\n{\n    x = 1;\n    y = 2;\n}\n");
    d = diags(1);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].source, 0);
    EXPECT_FALSE(d[0].success);
    EXPECT_TRUE(diags(2).empty());

    const std::size_t logBefore = director->log().size();
    ask(1);
    d = diags(1);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].source, 1);
    EXPECT_EQ(d[0].summary, "Not reloaded: The script has 2 errors");
    ASSERT_EQ(d[0].diagnostics.size(), 2u);
    EXPECT_TRUE(d[0].diagnostics[0].error && d[0].diagnostics[1].error);
    EXPECT_TRUE(take(2).empty()) << "no announcement";
    EXPECT_EQ(director->log().size(), logBefore) << "nothing committed";

    // Asked again at once: refused before any compile.
    say(1, SessionKind::ReloadScripts, mapedit::encodeSessionU32(0));
    step(10);
    const auto texts = takeKind(1, SessionKind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(mapedit::decodeSessionText(texts[0].payload.data(), texts[0].payload.size()),
              "Wait a moment before reloading again");
}

TEST_F(ScriptReloadTest, RestartFirstThenHotAndRestartOnRequest) {
    setSource(kGood);
    run(kGood);
    take(1);
    take(2);

    // No debug information held and none found for the base: a restart;
    // the compiled script is committed for everyone.
    ask(1);
    auto d = diags(1);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(d[0].success);
    EXPECT_TRUE(d[0].summary.starts_with("Restart scripts: ")) << d[0].summary;
    EXPECT_TRUE(director->baselineLookedUp());
    ASSERT_TRUE(director->heldDebugInfo());
    EXPECT_EQ(takeKind(2, SessionKind::Committed).size(), 1u);
    EXPECT_TRUE(logged("Ann reloaded the script for everyone"));

    // Held now and describing what runs: a hot reload, nothing to commit
    // for the same source.
    ask(1);
    d = diags(1);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(d[0].summary.starts_with("Hot reload: ")) << d[0].summary;
    EXPECT_TRUE(takeKind(2, SessionKind::Committed).empty());

    // A changed script, hot again; then a restart asked for.
    setSource(kGoodToo);
    take(1);
    ask(1);
    d = diags(1);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(d[0].summary.starts_with("Hot reload: ")) << d[0].summary;
    ask(1, 1);
    d = diags(1);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(d[0].summary.starts_with("Restart scripts: ")) << d[0].summary;

    // Without a running script the game refuses: the first item's text.
    running.reset();
    ask(1, 1);
    d = diags(1);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FALSE(d[0].success);
    EXPECT_EQ(d[0].summary, "Not reloaded: no map script runs");
    EXPECT_TRUE(logged("Ann tried to reload the script"));
}

} // namespace
} // namespace qor::server::testing
