// The map's script in a session: the compile report after an edit, reload
// requests answered, refused or run hot or afresh on a real world's script.
#include "director_fixture.h"

#include "mapedit/script/map_compile.h"
#include "qor/strings/string_table.h"
#include "script/compile.h"
#include "script/name_lists.h"
#include "server/rules/seam_overrides.h"
#include "server/script/world_script.h"
#include "server/world/world.h"
#include "testdata/string_table_writer.h"

#include <chrono>
#include <thread>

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
        // Scripts at the bound go many a second here: the share of the
        // session's sending they take is the flood tests' concern.
        c.editBytesPerSecond = std::int64_t{1} << 40;
        make(std::move(c));
        world = std::make_unique<World>();
        world->seams = &seams;
        host.liveWorld = world.get();
        joinAs(1, "Ann", EditSessionDirector::Editor);
        joinAs(2, "Vic");
    }
    // The edit and, in a step of no time, its report.
    void setSource(std::optional<std::string> source) {
        director->commit(host, Edit{"Script", {mapedit::ScriptSourceOp{std::move(source)}}}, 1, ++opId);
        step(0);
    }
    void ask(std::uint8_t id, std::uint32_t restart = 0) {
        say(id, SessionKind::ReloadScripts, mapedit::encodeSessionU32(restart));
        step(1500);
    }
    // The reports so far, a compile still running included.
    std::vector<SessionScriptDiag> diags(std::uint8_t id) {
        step(0);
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

    // A script of thousands of problems: every member gets the first ones,
    // the summary counts them all.
    script::CompileResult many;
    for (std::uint32_t line = 1; line <= 52000; ++line)
        many.problems.push_back({script::Severity::Error, {line, 5}, "x is declared already"});
    d = compileReport(many, 0);
    ASSERT_EQ(d.diagnostics.size(), EditSessionDirector::reportedDiagnostics);
    EXPECT_EQ(d.diagnostics.front().line, 1u);
    EXPECT_EQ(d.summary, "The script has 52000 errors (the first 500 listed)");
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

// The report after an edit judges the script's names by the game's data,
// as the editor's own check of the same script does: a thing type the game
// lacks and a text the string table lacks are warnings in both, and the
// names both have are none.
TEST_F(ScriptReloadTest, TheReportCountsTheWarningsTheEditorsCheckGives) {
    qor::testdata::CsfWriter csf(3, 1, 1);
    csf.label("Map:Hello", 1).text(u"Hello");
    const qor::strings::StringTable strings(csf.out.b.data(), csf.out.b.size());
    EditSessionDirector::Config c = workshopConfig();
    c.liveView = false;
    c.strings = &strings;
    make(std::move(c));
    joinAs(1, "Ann", EditSessionDirector::Editor);
    const std::string thing = things().types.at(0).name;
    const std::string source =
        "object spot;\nvoid MapInitialize()\n{\n    CreateObject(\"NoSuchThing\", spot);\n"
        "    CreateObject(\"" +
        thing +
        "\", spot);\n"
        "    Print(\"Map:Nope\");\n    Print(\"Map:Hello\");\n}\n";
    take(1);
    setSource(source);
    const auto d = diags(1);
    ASSERT_EQ(d.size(), 1u);
    std::string listed;
    for (const auto& item : d[0].diagnostics)
        listed += std::to_string(item.line) + (item.error ? " error: " : " warning: ") + item.message + "\n";
    EXPECT_TRUE(d[0].success) << d[0].summary << "\n" << listed;

    // The editor's check: the game's sets made from the same data.
    qor::script::NameSources sources;
    sources.things = &things();
    sources.strings = &strings;
    qor::script::NameLists sets;
    qor::script::buildNameLists(sets, sources);
    const script::CompileResult editors = mapedit::compileMapScript(director->working(), source, true, &sets);
    ASSERT_TRUE(editors.program);
    const std::size_t n = editors.problems.size();
    EXPECT_EQ(d[0].summary, "The script compiles (" + std::to_string(n) + " warnings)");
    ASSERT_EQ(d[0].diagnostics.size(), n);
    std::string all;
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(d[0].diagnostics[i].message, editors.problems[i].message);
        EXPECT_EQ(d[0].diagnostics[i].line, editors.problems[i].pos.line);
        all += d[0].diagnostics[i].message + "\n";
    }
    EXPECT_NE(all.find("NoSuchThing"), std::string::npos) << all;
    EXPECT_NE(all.find("Map:Nope"), std::string::npos) << all;
    EXPECT_EQ(all.find(thing + "\""), std::string::npos) << all;
    EXPECT_EQ(all.find("Map:Hello"), std::string::npos) << all;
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
    EXPECT_TRUE(EditSessionDirectorTestAccess::baselineLookedUp(*director));
    ASSERT_TRUE(EditSessionDirectorTestAccess::heldDebugInfo(*director));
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
    EXPECT_EQ(d[0].summary, "Not reloaded: no map script is running");
    EXPECT_TRUE(logged("Ann tried to reload the script"));
}

TEST_F(ScriptReloadTest, TheReloadAnnouncementCleansTheAskersName) {
    // A peer names itself: its control bytes reach neither the session log
    // nor the other members' chat lines.
    joinAs(3, "Eve\x07\nX", EditSessionDirector::Editor);
    setSource(kGood);
    run(kGood);
    take(2);
    ask(3);
    diags(3);
    EXPECT_TRUE(logged("Eve??X reloaded the script for everyone"));
    const auto texts = takeKind(2, SessionKind::Text);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(mapedit::decodeSessionText(texts.back().payload.data(), texts.back().payload.size()),
              "Eve??X reloaded the script for everyone");
}

// A script of `errors` assignments to names never declared, each name
// `nameBytes` long: as many errors, each text naming its name.
std::string undeclaredNames(std::size_t errors, std::size_t nameBytes) {
    std::string s = "void MapInitialize()\n{\n";
    for (std::size_t i = 0; i < errors; ++i) {
        std::string name = "u" + std::to_string(i) + "_";
        name.resize(nameBytes, 'n');
        s += "    " + name + " = 1;\n";
    }
    return s + "}\n";
}

// A reload's report goes whole to the member who asked; the other editors
// get its summary and first items, cut short, and the viewers nothing.
TEST_F(ScriptReloadTest, AReloadsReportGoesWholeToTheAskerAndInBriefToTheOthers) {
    joinAs(3, "Bob", EditSessionDirector::Editor);
    setSource(undeclaredNames(600, 400));
    run(kGood);
    for (std::uint8_t id : {1, 2, 3})
        take(id);

    ask(3);
    auto asker = diags(3);
    ASSERT_EQ(asker.size(), 1u);
    EXPECT_EQ(asker[0].diagnostics.size(), EditSessionDirector::reportedDiagnostics);
    EXPECT_EQ(asker[0].summary, "Not reloaded: The script has 600 errors (the first 500 listed)");
    EXPECT_GT(asker[0].diagnostics[0].message.size(), 400u);
    auto other = diags(1);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].source, 1);
    EXPECT_FALSE(other[0].success);
    EXPECT_EQ(other[0].summary, "Not reloaded: The script has 600 errors (the first 8 listed)");
    ASSERT_EQ(other[0].diagnostics.size(), EditSessionDirector::briefDiagnostics);
    for (std::size_t i = 0; i < other[0].diagnostics.size(); ++i) {
        EXPECT_EQ(other[0].diagnostics[i].line, asker[0].diagnostics[i].line);
        EXPECT_LE(other[0].diagnostics[i].message.size(), EditSessionDirector::briefTextBytes);
        EXPECT_TRUE(asker[0].diagnostics[i].message.starts_with(other[0].diagnostics[i].message));
    }
    EXPECT_LT(mapedit::encodeSessionScriptDiag(other[0]).size(), std::size_t{2200});
    EXPECT_TRUE(diags(2).empty()) << "a viewer hears nothing of it";

    // A reload the game takes: the asker and the others alike in short.
    setSource(kGood);
    for (std::uint8_t id : {1, 2, 3})
        take(id);
    ask(3);
    asker = diags(3);
    other = diags(1);
    ASSERT_EQ(asker.size(), 1u);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_TRUE(asker[0].success);
    EXPECT_EQ(other[0], asker[0]);
    EXPECT_TRUE(asker[0].summary.starts_with("Restart scripts: ")) << asker[0].summary;
}

// An edit of the script that lands while a reload compiles: the reload's
// program is of the old source, and is neither stored in the map nor run;
// the asker is told, and a reload asked again takes the new source.
TEST_F(ScriptReloadTest, AReloadOvertakenByAnEditOfTheScriptIsDropped) {
    joinAs(3, "Bob", EditSessionDirector::Editor);
    setSource(kGood);
    run(kGood);
    const map::ScriptObject storedBefore = director->working().scriptObject;
    for (std::uint8_t id : {1, 2, 3})
        take(id);
    step(1500);

    // Ann asks, and Bob's edit comes in the same frame, after her request.
    say(1, SessionKind::ReloadScripts, mapedit::encodeSessionU32(1));
    say(3, SessionKind::EditOp, op(1, Edit{"Script", {mapedit::ScriptSourceOp{std::string(kGoodToo)}}}));
    step(10);
    step(10);
    EXPECT_EQ(director->working().scriptSource, std::optional<std::string>(kGoodToo));
    EXPECT_EQ(director->working().scriptObject, storedBefore) << "the old source's program is not stored";
    EXPECT_FALSE(EditSessionDirectorTestAccess::heldDebugInfo(*director)) << "nor run";
    const auto ann = diags(1);
    ASSERT_FALSE(ann.empty());
    EXPECT_EQ(ann[0],
              (SessionScriptDiag{1, false, {}, std::string("Not reloaded: ") + EditSessionDirector::reloadOvertaken}));
    for (const auto& m : take(3)) {
        if (m.kind == k(SessionKind::Committed)) {
            const auto c = mapedit::decodeSessionCommitted(m.payload.data(), m.payload.size());
            EXPECT_NE(c.author, 0u) << "nothing of the host's committed";
        }
        if (m.kind == k(SessionKind::ScriptDiag)) {
            EXPECT_EQ(mapedit::decodeSessionScriptDiag(m.payload.data(), m.payload.size()).source, 0)
                << "only the check of Bob's edit";
        }
        EXPECT_NE(m.kind, k(SessionKind::Text)) << "nothing announced";
    }
    EXPECT_FALSE(logged("Ann reloaded the script for everyone"));

    // Asked again: the new source is compiled, stored and run.
    ask(1, 1);
    const auto again = diags(1);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(again[0].success) << again[0].summary;
    EXPECT_NE(director->working().scriptObject, storedBefore);
    EXPECT_TRUE(EditSessionDirectorTestAccess::heldDebugInfo(*director));
    EXPECT_TRUE(logged("Ann reloaded the script for everyone"));
}

// A script of exactly `bytes` bytes that compiles at once: a function and
// a comment running to the size; `broken` gives it one error.
std::string scriptOf(std::size_t bytes, bool broken = false) {
    std::string s = broken ? "void MapInitialize()\n{\n    x = 1;\n}\n//" : "void MapInitialize()\n{\n}\n//";
    s.resize(bytes, 'x');
    return s;
}

TEST_F(ScriptReloadTest, ScriptsPastTheBoundsAreRefusedBeforeAnyCompile) {
    setSource(kGood);
    take(1);
    take(2);
    step(1500);
    const auto scriptOp = [&](std::uint32_t token, std::string source) {
        return op(token, Edit{"Script", {mapedit::ScriptSourceOp{std::move(source)}}});
    };
    const auto refusal = [&](const Bytes& payload) {
        // Sent as a client sends it, as many packets a frame as get through.
        const auto list = mapedit::sessionPackets(k(SessionKind::EditOp), payload.data(), payload.size(), counters[1]);
        for (std::size_t i = 0; i < list.size(); ++i) {
            director->queueIncoming(1, list[i]);
            if (i % 3000 == 2999)
                step(33);
        }
        step(33);
        const auto r = takeKind(1, SessionKind::Rejected);
        EXPECT_EQ(r.size(), 1u);
        EXPECT_TRUE(diags(1).empty()) << "nothing compiled";
        EXPECT_EQ(director->working().scriptSource, std::optional<std::string>(kGood));
        return r.empty() ? std::string()
                         : mapedit::decodeSessionRejected(r[0].payload.data(), r[0].payload.size()).text;
    };
    // One byte past the script's bound; then 30 MB, past an op's too.
    EXPECT_EQ(refusal(scriptOp(1, scriptOf(EditSessionDirector::scriptSourceLimit + 1))),
              "the map's script is 1048577 bytes: a map's script may have 1048576 at most");
    const Edit huge{"Script", {mapedit::ScriptSourceOp{scriptOf(30u << 20)}}};
    EXPECT_EQ(refusal(op(2, huge)),
              "an edit of " + std::to_string(mapedit::encodeEdit(huge, things()).size()) +
                  " bytes is more than the session takes at once (4194304 at most): make it in parts");
    // A compiled script past its bound, as an import brings one.
    map::ScriptObject compiled;
    compiled.bytes.assign(EditSessionDirector::compiledScriptLimit + 1, 0);
    EXPECT_EQ(refusal(op(3, Edit{"Import script", {mapedit::ScriptObjectOp{compiled}}})),
              "the map's compiled script is 2097153 bytes: a map's compiled script may have 2097152 at most");
    // At the bound it is taken.
    say(1, SessionKind::EditOp, scriptOp(4, scriptOf(EditSessionDirector::scriptSourceLimit)));
    step(33);
    EXPECT_EQ(takeKind(1, SessionKind::Rejected).size(), 0u);
    EXPECT_EQ(director->working().scriptSource->size(), EditSessionDirector::scriptSourceLimit);
}

TEST_F(ScriptReloadTest, AFloodOfScriptEditsIsCompiledOnceASpacingBesideAnHonestEditor) {
    host.add(3, "Mal");
    step();
    say(3, SessionKind::Join, mapedit::encodeSessionJoin({0}));
    step();
    director->grant(host, 3, false);
    std::uint32_t object = 0;
    for (const auto& [id, o] : director->working().objects)
        if (o.carrier == 0)
            object = id;
    for (std::uint8_t id : {1, 2, 3})
        take(id);

    // Two just-under-bound script edits a frame for 40 frames (1.3 s), the
    // honest editor moving an object in each of them.
    std::size_t reports = 0;
    std::uint32_t token = 0;
    for (int f = 0; f < 40; ++f) {
        const std::uint32_t honest = 1000 + f;
        say(1, SessionKind::EditOp, op(honest, Edit{"Move", {mapedit::MoveObjectsOp{{{object, 100.0f + f, 100}}}}}));
        for (int n = 0; n < 2; ++n)
            say(3, SessionKind::EditOp,
                op(++token, Edit{"Script",
                                 {mapedit::ScriptSourceOp{
                                     scriptOf(EditSessionDirector::scriptSourceLimit - 1, f == 39 && n == 1)}}}));
        step(33);
        bool answered = false;
        for (const auto& m : take(1)) {
            if (m.kind == k(SessionKind::ScriptDiag))
                ++reports;
            if (m.kind == k(SessionKind::Committed)) {
                const auto c = mapedit::decodeSessionCommitted(m.payload.data(), m.payload.size());
                answered = answered || (c.author == 1 && c.token == honest);
            }
        }
        EXPECT_TRUE(answered) << "frame " << f;
        take(2);
        EXPECT_TRUE(takeKind(3, SessionKind::Rejected).empty());
    }
    EXPECT_EQ(director->working().scriptSource->size(), EditSessionDirector::scriptSourceLimit - 1);
    // At once, then once a second: 80 edits, two compiles.
    EXPECT_EQ(reports, 2u);
    // The last edits are reported once the spacing has passed, in one report
    // on the script as it stands.
    step(33);
    EXPECT_TRUE(diags(1).empty());
    step(1000);
    const auto d = diags(1);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].summary, "The script has 1 error");
    step(1000);
    EXPECT_TRUE(diags(1).empty());
}

// A member's 2,000 objects under 255-byte names alike in their first 251,
// then a script whose every line names one of them one byte off, and
// reloads asked for: each name's search for close names is the costly kind.
// The compiles run beside the host's thread: every step meanwhile answers
// the honest editor's move in that step, and the reports come once the
// compiles are done.
TEST_F(ScriptReloadTest, AMembersCostlyScriptNeverHoldsTheHostsThread) {
    host.add(3, "Mal");
    step();
    say(3, SessionKind::Join, mapedit::encodeSessionJoin({0}));
    step();
    director->grant(host, 3, false);
    std::uint32_t object = 0;
    for (const auto& [id, o] : director->working().objects)
        if (o.carrier == 0)
            object = id;
    const std::string shared(251, 'n');
    mapedit::AddObjectsOp add;
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < 2000; ++i) {
        mapedit::DocObject o;
        o.typeName = "Barrel";
        o.header.x = 100.0f + float(i % 200) * 20.0f;
        o.header.y = 100.0f + float(i / 200) * 20.0f;
        o.header.version = 62; // details without the later fields
        o.header.detailsFlag = 1;
        o.header.details.emplace();
        names.push_back(shared + std::to_string(1000 + i));
        o.header.details->scriptName = names.back();
        add.objects.push_back({20000 + i, std::move(o)});
    }
    say(3, SessionKind::EditOp, op(1, Edit{"Place", {add}}));
    step(33);
    ASSERT_EQ(takeKind(3, SessionKind::Rejected).size(), 0u);
    std::string source = "void Lookups()\n{\n";
    for (std::size_t n = 0; source.size() < 32 * 1024; ++n) {
        std::string name = names[n * 17 % names.size()];
        name[120] = 'x';
        source += "    ObjectOn(Object(\"" + name + "\"));\n";
    }
    source += "}\n";
    for (std::uint8_t id : {1, 2, 3})
        take(id);

    awaitCompiles = false;
    say(3, SessionKind::EditOp, op(2, Edit{"Script", {mapedit::ScriptSourceOp{source}}}));
    say(3, SessionKind::ReloadScripts, mapedit::encodeSessionU32(1));
    std::size_t stepsWhileCompiling = 0, reports = 0;
    for (int f = 0; f < 2000 && (reports < 2 || f < 60); ++f) {
        const std::uint32_t honest = 1000 + f;
        say(1, SessionKind::EditOp,
            op(honest, Edit{"Move", {mapedit::MoveObjectsOp{{{object, 100.0f + f % 50, 100}}}}}));
        if (f == 40)
            say(3, SessionKind::ReloadScripts, mapedit::encodeSessionU32(1));
        step(33);
        stepsWhileCompiling += EditSessionDirectorTestAccess::compilingScript(*director) ? 1 : 0;
        bool answered = false;
        for (const auto& m : take(1)) {
            if (m.kind == k(SessionKind::Committed)) {
                const auto c = mapedit::decodeSessionCommitted(m.payload.data(), m.payload.size());
                answered = answered || (c.author == 1 && c.token == honest);
            }
        }
        ASSERT_TRUE(answered) << "frame " << f;
        reports += takeKind(3, SessionKind::ScriptDiag).size();
        take(2);
        if (reports < 2 && f >= 60)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(stepsWhileCompiling, 0u) << "the compiles ran inside the steps";
    EXPECT_GE(reports, 2u) << "the edit's report and the reload's";
}

} // namespace
} // namespace qor::server::testing
