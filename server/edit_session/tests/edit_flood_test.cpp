// Editors whose ops are as large as the session takes, beside an honest
// editor whose small ops must still come back committed at once, over links
// that carry what a real one does: a round trip a frame, the reliable
// channel's backlog as its bound.
#include "edit_flood_fixture.h"
#include "server/edit_session/tests/director_test_access.h"

#include "mapedit/session/change_tracking.h"

#include <cstdio>

namespace qor::server::testing {
namespace {

// Mal saves a script near the bound every second for 20 s while Ann moves
// an object every third frame: her moves come back within a few frames,
// none refused, and the host holds little of Mal's.
TEST_F(EditFloodTest, AScriptEverySecondLeavesAnHonestEditorsMovesPrompt) {
    addEditor(2, "Ann");
    mapedit::SessionClient& mal = addEditor(3, "Mal");
    int malSent = 0, malCommitted = 0;
    for (int n = 0; n < 600; ++n) {
        if (n % 30 == 0) {
            malSent += mal.submit(Edit{"Script", {mapedit::ScriptSourceOp{scriptOf(1040000, n)}}}) ? 1 : 0;
        }
        if (n % 3 == 0)
            annMoves();
        frame();
        for (const auto& e : mal.takeEvents())
            malCommitted += e.kind == SessionEventKind::OwnCommitted ? 1 : 0;
    }
    for (int n = 0; n < 30; ++n)
        frame();
    std::printf("Ann's moves: median %d frames, longest %d, %zu answered, %d refused, %d not sent\n", median(),
                longest(), latencies.size(), refused, unsent);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(unsent, 0);
    EXPECT_TRUE(sentAt.empty()) << sentAt.size() << " of Ann's moves never answered";
    // A frame on the host and a round trip on the link: two or three.
    EXPECT_LE(median(), 3) << "frames";
    EXPECT_LE(longest(), 6) << "frames";
    // Some of Mal's scripts go through, at the rate the session sends.
    EXPECT_GE(malCommitted, 2);
    EXPECT_LT(malCommitted, malSent / 2);
    // Her answers came ahead of Mal's scripts; once those are in, she holds
    // the host's map.
    EXPECT_TRUE(ann().inStep());
    EXPECT_TRUE(ann().pending().empty());
    EXPECT_TRUE(mapedit::sameDocument(ann().shown(), director->working(), things()));
    EXPECT_LE(EditSessionDirectorTestAccess::logBytes(*director), std::size_t{8} << 20);
}

// Four editors each add as many objects as one op takes, every second,
// beside Ann: every frame applies at most one op's worth, the rest waits its
// turn and comes back committed, and Ann's moves stay prompt.
TEST_F(EditFloodTest, EditorsAddingAllTheyMayAtOnceShareTheFrameAndLeaveMovesPrompt) {
    addEditor(2, "Ann");
    std::vector<mapedit::SessionClient*> crowd;
    for (std::uint8_t id = 3; id < 7; ++id)
        crowd.push_back(&addEditor(id, "Crowd" + std::to_string(id)));
    const mapedit::DocObject model = director->working().objects.at(object);
    int committed = 0, sent = 0;
    std::size_t mostInAFrame = 0;
    for (int n = 0; n < 90; ++n) {
        if (n % 30 == 0)
            for (mapedit::SessionClient* c : crowd) {
                mapedit::AddObjectsOp add;
                for (std::size_t i = 0; i < EditSessionDirector::opObjectLimit; ++i) {
                    mapedit::DocObject o = model;
                    o.header.x = 200.0f + static_cast<float>(i % 40) * 20.0f;
                    o.header.y = 200.0f + static_cast<float>(i / 40) * 20.0f;
                    add.objects.push_back({100000 + static_cast<std::uint32_t>(sent * 4096 + i), o});
                }
                std::string error;
                ASSERT_TRUE(c->submit(Edit{"Add", {std::move(add)}}, nullptr, &error)) << error;
                ++sent;
            }
        if (n % 3 == 0)
            annMoves();
        const std::size_t before = director->working().objects.size();
        frame();
        const std::size_t after = director->working().objects.size();
        mostInAFrame = std::max(mostInAFrame, after > before ? after - before : 0);
        for (mapedit::SessionClient* c : crowd)
            for (const auto& e : c->takeEvents())
                committed += e.kind == SessionEventKind::OwnCommitted ? 1 : 0;
    }
    EXPECT_LE(mostInAFrame, EditSessionDirector::frameObjectLimit);
    EXPECT_GT(committed, 0);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(unsent, 0);
    EXPECT_LE(median(), 3) << "frames";
    for (int n = 0; n < 300 && !ann().pending().empty(); ++n)
        frame();
    EXPECT_TRUE(ann().pending().empty());
    EXPECT_TRUE(mapedit::sameDocument(ann().shown(), director->working(), things()));
}

// Four editors each ask for a reload every second for 20 s, of a script
// whose every line is an error naming a long name (a full report of some
// 750 KB), while Ann moves an object every third frame: each asker gets
// its whole report, Ann hears of theirs in brief, and her moves stay prompt.
TEST_F(EditFloodTest, FourMembersReloadingLeaveAnHonestEditorsMovesPrompt) {
    std::string source = "void MapInitialize()\n{\n";
    for (int i = 0; i < 600; ++i) {
        std::string name = "u" + std::to_string(i) + "_";
        name.resize(1500, 'n');
        source += "    " + name + " = 1;\n";
    }
    source += "}\n";
    director->commit(host, Edit{"Script", {mapedit::ScriptSourceOp{source}}}, 0, 0);
    frame();
    addEditor(2, "Ann");
    std::vector<mapedit::SessionClient*> crowd;
    for (std::uint8_t id = 3; id < 7; ++id)
        crowd.push_back(&addEditor(id, "Crowd" + std::to_string(id)));
    const std::uint64_t annBefore = director->members().at(2).queuedBytes;
    std::size_t fullReports = 0, annReports = 0;
    for (int n = 0; n < 600; ++n) {
        // Once a second each, a little more than the spacing apart.
        for (std::size_t c = 0; c < crowd.size(); ++c)
            if (n % 31 == static_cast<int>(c) * 7)
                crowd[c]->reloadScript(true);
        if (n % 3 == 0)
            annMoves();
        frame();
        for (mapedit::SessionClient* c : crowd)
            for (const auto& e : c->takeEvents())
                if (e.kind == SessionEventKind::ScriptDiagnostics && e.diagnostics.size() > 100)
                    ++fullReports;
        if (ann().scriptDiagnostics().source == 1) {
            EXPECT_LE(ann().scriptDiagnostics().diagnostics.value_or(std::vector<mapedit::SessionDiagnostic>{}).size(),
                      EditSessionDirector::briefDiagnostics);
            ++annReports;
        }
    }
    for (int n = 0; n < 60; ++n)
        frame();
    const std::uint64_t annBytes = director->members().at(2).queuedBytes - annBefore;
    std::printf(
        "Ann's moves: median %d frames, longest %d, %zu answered; %llu bytes queued to her; %zu full reports "
        "to the askers\n",
        median(), longest(), latencies.size(), static_cast<unsigned long long>(annBytes), fullReports);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(unsent, 0);
    EXPECT_TRUE(sentAt.empty()) << sentAt.size() << " of Ann's moves never answered";
    EXPECT_LE(median(), 3) << "frames";
    EXPECT_LE(longest(), 6) << "frames";
    EXPECT_GT(annReports, 0u) << "she heard of the reloads";
    // The askers' reports came whole; Ann's share of them is a few KB each.
    EXPECT_GE(fullReports, 40u);
    EXPECT_LT(annBytes, std::uint64_t{2} << 20);
}

} // namespace
} // namespace qor::server::testing
