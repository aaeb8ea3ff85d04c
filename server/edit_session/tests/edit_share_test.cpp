// What editors commit is shared out by member and across members: an
// editor's share stays with it when it leaves and joins again, under its
// name or another from the same address, a new editor's first op is bounded
// by its share, and editors past theirs at once take turns, while the honest
// editor's moves stay prompt.
#include "edit_flood_fixture.h"

#include <chrono>
#include <cstdio>
#include <set>

namespace qor::server::testing {
namespace {

constexpr std::size_t kScriptBytes = 1040000;

class EditShareTest : public EditFloodTest {
protected:
    // An always-editor that leaves the game and comes back every 3 s, each
    // time on a new client that sends a script near the bound once it may
    // edit again.
    struct Rejoiner {
        std::uint8_t id = 0;
        std::string name;
        int offset = 0;    // where in its cycle it starts
        int committed = 0; // as the others hear of them
        int sent = 0;
        bool renames = false; // each join under a new name
        int waits = 0;        // frames into its cycle before it sends
        int joins = 0;
        int moves = 0; // its small ops committed
    };
    // The steady clock after each frame, by the fixture's frame count.
    std::map<int, std::chrono::steady_clock::time_point> frameEnds;
    // The longest of Ann's ops in real time, in ms, by the 5-s window it was
    // sent in (of the run's frames).
    std::vector<double> windowLongestMs() const {
        std::map<int, double> by;
        for (std::size_t i = 0; i < latencies.size(); ++i) {
            const auto from = frameEnds.find(latencySentAt[i]);
            const auto to = frameEnds.find(latencySentAt[i] + latencies[i]);
            if (from == frameEnds.end() || to == frameEnds.end())
                continue;
            const double ms = std::chrono::duration<double, std::milli>(to->second - from->second).count();
            double& w = by[latencySentAt[i] / 150];
            w = std::max(w, ms);
        }
        std::vector<double> out;
        for (auto& [w, ms] : by)
            out.push_back(ms);
        return out;
    }

    // The medians of Ann's moves sent in each window of `window` frames.
    std::vector<int> windowMedians(int window) const {
        std::map<int, std::vector<int>> by;
        for (std::size_t i = 0; i < latencies.size(); ++i)
            by[latencySentAt[i] / window].push_back(latencies[i]);
        std::vector<int> out;
        for (auto& [w, l] : by) {
            std::sort(l.begin(), l.end());
            out.push_back(l[l.size() / 2]);
        }
        return out;
    }
    void run(std::vector<Rejoiner>& rejoiners, int seconds) {
        constexpr int cycle = 90;
        std::map<std::uint8_t, bool> scriptSent, granted, moved;
        std::set<std::uint32_t> moveTokens;
        for (int n = 0; n < seconds * 30; ++n) {
            for (Rejoiner& r : rejoiners) {
                const int phase = (n + r.offset) % cycle;
                if (auto it = clients.find(r.id); it != clients.end())
                    for (const auto& e : it->second->takeEvents())
                        if (e.kind == SessionEventKind::OwnCommitted && moveTokens.erase(e.a) > 0)
                            ++r.moves;
                if (phase == 0) {
                    clients.erase(r.id);
                    host.clients.erase(r.id);
                    host.inFlight.erase(r.id);
                    host.remove(r.id);
                } else if (phase == 1) {
                    auto client = std::make_unique<mapedit::SessionClient>(
                        things(), [this, id = r.id](Bytes b, bool) { director->queueIncoming(id, b); },
                        gameFolder() / "client-maps", keys());
                    host.clients[r.id] = client.get();
                    clients[r.id] = std::move(client);
                    ++r.joins;
                    host.add(r.id, r.renames ? r.name + "-" + std::to_string(r.joins) : r.name).address =
                        0x0A000000u + r.id;
                    scriptSent[r.id] = false;
                    granted[r.id] = false;
                    moved[r.id] = false;
                } else if (phase == 2) {
                    clients.at(r.id)->join();
                } else if (clients.contains(r.id) && !scriptSent[r.id]) {
                    mapedit::SessionClient& c = *clients.at(r.id);
                    // Under a new name it is let edit again each time.
                    if (r.renames && c.inStep() && !granted[r.id]) {
                        granted[r.id] = true;
                        director->grant(host, r.id, false);
                    }
                    // A waiting one starts its share with a small op first.
                    if (r.waits > 0 && c.inStep() && c.role() == EditSessionDirector::Editor && !moved[r.id]) {
                        moved[r.id] = true;
                        if (const auto token = c.submit(Edit{"Move", {mapedit::MoveObjectsOp{{{object, 120, 300}}}}}))
                            moveTokens.insert(*token);
                    }
                    if (c.inStep() && c.role() == EditSessionDirector::Editor && phase >= r.waits) {
                        scriptSent[r.id] = true;
                        const Edit script{"Script", {mapedit::ScriptSourceOp{scriptOf(kScriptBytes, n + r.id)}}};
                        r.sent += c.submit(script) ? 1 : 0;
                    }
                }
            }
            if (n % 3 == 0)
                annMoves();
            frameEnds[frames] = std::chrono::steady_clock::now();
            frame();
            frameEnds[frames] = std::chrono::steady_clock::now();
        }
        for (int n = 0; n < 300 && !ann().pending().empty(); ++n) {
            frame();
            frameEnds[frames] = std::chrono::steady_clock::now();
        }
        for (int n = 0; n < 90; ++n)
            frame();
        for (Rejoiner& r : rejoiners)
            r.committed = othersCommitted[r.id] - r.moves; // its scripts
    }
    void check(std::vector<Rejoiner>& rejoiners, int seconds) {
        run(rejoiners, seconds);
        const std::int64_t perSecond = director->config().editBytesPerSecond;
        int total = 0;
        for (const Rejoiner& r : rejoiners) {
            std::printf("%s: %d of %d scripts committed\n", r.name.c_str(), r.committed, r.sent);
            // Never more than its share as if it had stayed, a share among
            // three editors at the most.
            EXPECT_LE(r.committed, 1 + seconds * (perSecond / 3) / static_cast<std::int64_t>(kScriptBytes)) << r.name;
            total += r.committed;
        }
        EXPECT_GE(total, 1);
        // All of them together: the session's bytes a second and one op.
        EXPECT_LE(static_cast<std::int64_t>(total) * static_cast<std::int64_t>(kScriptBytes),
                  seconds * perSecond + static_cast<std::int64_t>(kScriptBytes));
        std::string medians;
        for (int m : windowMedians(150))
            medians += std::to_string(m) + " ";
        std::printf("Ann's medians by 5-s window: %s(frames), longest %d\n", medians.c_str(), longest());
        EXPECT_EQ(refused, 0);
        EXPECT_EQ(unsent, 0);
        for (int m : windowMedians(150))
            EXPECT_LE(m, 3) << "frames, in a window of 5 s: " << medians;
        std::string longest;
        for (double ms : windowLongestMs())
            longest += std::to_string(static_cast<int>(ms)) + " ";
        std::printf("Ann's longest op by 5-s window: %s(ms)\n", longest.c_str());
        for (double ms : windowLongestMs())
            EXPECT_LT(ms, 500) << "ms, Ann's longest op in a window of 5 s: " << longest;
        EXPECT_TRUE(ann().pending().empty());
    }
};

// An always-editor leaves and joins again every 3 s with a script near the
// bound each time: joining again renews nothing of its share, and Ann's
// moves stay prompt in every 5-s window.
TEST_F(EditShareTest, AnEditorJoiningAgainWithLargeScriptsKeepsToItsShare) {
    addEditor(2, "Ann");
    addEditor(3, "Mal");
    director->grant(host, 3, true);
    std::vector<Rejoiner> mal = {{3, "Mal", 0}};
    check(mal, 30);
}

// The same member joins again under a new name each time, from the same
// address, and is let edit each time: a new name renews nothing either.
TEST_F(EditShareTest, AnEditorJoiningAgainUnderNewNamesWithLargeScriptsKeepsToItsShare) {
    addEditor(2, "Ann");
    addEditor(3, "Mal");
    director->grant(host, 3, true);
    std::vector<Rejoiner> mal = {{3, "Mal", 0}};
    mal[0].renames = true;
    mal[0].waits = 40; // a second after it may edit: its share has stood that long
    check(mal, 30);
}

TEST_F(EditShareTest, ThreeEditorsJoiningAgainWithLargeScriptsKeepToTheSessionsBound) {
    addEditor(2, "Ann");
    std::vector<Rejoiner> mals;
    for (std::uint8_t id = 3; id < 6; ++id) {
        const std::string name = "Mal" + std::to_string(id);
        addEditor(id, name);
        director->grant(host, id, true);
        mals.push_back({id, name, 11 * id});
    }
    check(mals, 30);
}

// A new editor's first op past its share is refused, not let through
// whole; the same op goes once the editor has had its share a second. Two
// editors past their shares at once take turns.
TEST_F(EditShareTest, ANewEditorsFirstOpIsBoundedByItsShareAndEditorsPastTheirsTakeTurns) {
    addEditor(2, "Ann");
    mapedit::SessionClient& neo = addEditor(3, "Neo");
    mapedit::SessionClient& max = addEditor(4, "Max");
    const auto outcome = [this](mapedit::SessionClient& c, std::uint32_t token) {
        for (int n = 0; n < 60; ++n) {
            frame();
            for (const auto& e : c.takeEvents()) {
                if (e.a == token && e.kind == SessionEventKind::OwnCommitted)
                    return std::string("committed");
                if (e.a == token && e.kind == SessionEventKind::Rejected)
                    return e.text;
            }
        }
        return std::string("no answer");
    };
    const auto script = [](std::uint32_t seed) {
        return Edit{"Script", {mapedit::ScriptSourceOp{scriptOf(300000, seed)}}};
    };
    const auto move = [this](mapedit::SessionClient& c) {
        return c.submit(Edit{"Move", {mapedit::MoveObjectsOp{{{object, 150, 300}}}}});
    };
    const auto first = neo.submit(script(1));
    ASSERT_TRUE(first);
    EXPECT_EQ(outcome(neo, *first), EditSessionDirector::editBytesRefused);
    // Small ops fit in the share.
    const auto small = move(neo);
    const auto maxSmall = move(max);
    ASSERT_TRUE(small && maxSmall);
    EXPECT_EQ(outcome(neo, *small), "committed");
    EXPECT_EQ(outcome(max, *maxSmall), "committed");
    for (int n = 0; n < 35; ++n)
        frame();
    // Both past their shares in one frame, each from a full share it has
    // had a while: one goes, the other waits for the session's turn.
    const auto neoAgain = neo.submit(script(2));
    const auto maxBig = max.submit(script(3));
    ASSERT_TRUE(neoAgain && maxBig);
    EXPECT_EQ(outcome(neo, *neoAgain), "committed");
    EXPECT_EQ(outcome(max, *maxBig), EditSessionDirector::editBytesRefused);
}

// Four editors each add as many objects as one op takes in the same
// second, six rounds over: the bound across members holds in every round,
// and Ann's moves stay prompt in each.
TEST_F(EditShareTest, FourEditorsAddingAllTheyMayInTheSameSecondSixRoundsOver) {
    addEditor(2, "Ann");
    std::vector<mapedit::SessionClient*> crowd;
    for (std::uint8_t id = 3; id < 7; ++id)
        crowd.push_back(&addEditor(id, "Crowd" + std::to_string(id)));
    const mapedit::DocObject model = director->working().objects.at(object);
    std::set<std::uint32_t> own;
    for (const auto& [id, o] : director->working().objects)
        own.insert(id);
    const std::int64_t perSecond = director->config().editBytesPerSecond;
    // Each has had its share a while before the first round.
    for (mapedit::SessionClient* c : crowd)
        ASSERT_TRUE(c->submit(Edit{"Move", {mapedit::MoveObjectsOp{{{object, 150, 300}}}}}));
    for (int n = 0; n < 35; ++n) {
        frame();
        for (mapedit::SessionClient* c : crowd)
            c->takeEvents();
    }
    std::uint32_t next = 100000;
    for (int round = 0; round < 6; ++round) {
        std::uint64_t committedBytes = 0, opBytes = 0;
        std::map<mapedit::SessionClient*, std::map<std::uint32_t, std::uint64_t>> tokens;
        const std::size_t latenciesBefore = latencies.size();
        for (int n = 0; n < 90; ++n) {
            // Each tries again every few frames in the round's first second,
            // one op of each in flight.
            if (n < 30 && n % 6 == 0)
                for (mapedit::SessionClient* c : crowd) {
                    if (!tokens[c].empty())
                        continue;
                    mapedit::AddObjectsOp add;
                    for (std::size_t i = 0; i < EditSessionDirector::opObjectLimit; ++i) {
                        mapedit::DocObject o = model;
                        o.header.x = 200.0f + static_cast<float>(i % 40) * 20.0f;
                        o.header.y = 200.0f + static_cast<float>(i / 40) * 20.0f;
                        add.objects.push_back({next++, o});
                    }
                    const Edit edit{"Add", {std::move(add)}};
                    const std::uint64_t bytes = mapedit::encodeEdit(edit, things()).size();
                    opBytes = std::max(opBytes, bytes);
                    std::string error;
                    const auto token = c->submit(edit, nullptr, &error);
                    ASSERT_TRUE(token) << error;
                    tokens[c][*token] = bytes;
                }
            if (n % 3 == 0)
                annMoves();
            frame();
            for (mapedit::SessionClient* c : crowd)
                for (const auto& e : c->takeEvents()) {
                    auto it = tokens[c].find(e.a);
                    if (it == tokens[c].end())
                        continue;
                    if (e.kind == SessionEventKind::OwnCommitted)
                        committedBytes += it->second;
                    if (e.kind == SessionEventKind::OwnCommitted || e.kind == SessionEventKind::Rejected)
                        tokens[c].erase(it);
                }
        }
        std::printf("round %d: %llu bytes committed, ops of %llu\n", round,
                    static_cast<unsigned long long>(committedBytes), static_cast<unsigned long long>(opBytes));
        // The ops were all sent within a second: a second of the session's
        // rate and one op at once, whoever sends them.
        EXPECT_LE(committedBytes, static_cast<std::uint64_t>(perSecond) + opBytes) << "round " << round;
        EXPECT_GT(committedBytes, 0u) << "round " << round;
        std::vector<int> l(latencies.begin() + static_cast<std::ptrdiff_t>(latenciesBefore), latencies.end());
        std::sort(l.begin(), l.end());
        ASSERT_FALSE(l.empty()) << "round " << round;
        EXPECT_LE(l[l.size() / 2], 3) << "frames, round " << round;
        EXPECT_LE(l.back(), 15) << "frames, round " << round;
        // The host takes the round's objects away again, so the map never
        // fills.
        mapedit::RemoveObjectsOp remove;
        for (const auto& [id, o] : director->working().objects)
            if (!own.contains(id) && o.carrier == 0)
                remove.ids.push_back(id);
        director->commit(host, Edit{"Clear", {std::move(remove)}}, 0, 0);
        for (int n = 0; n < 30; ++n)
            frame();
    }
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(unsent, 0);
}

// A member sends a script near the bound whenever the last one is through:
// one of plain lines that each declare the same global again, or one whose
// every line looks up an object the map lacks, each under a name of its
// own. Each is compiled on the host's thread, and its report goes to every
// member; Ann's moves stay prompt in real time, and every report is short.
TEST_F(EditShareTest, AMembersLargeScriptsThatCompileToThousandsOfProblemsLeaveMovesPrompt) {
    addEditor(2, "Ann");
    mapedit::SessionClient& mal = addEditor(3, "Mal");
    const auto scriptOfKind = [](int kind, int n) {
        std::string s;
        if (kind == 0) {
            while (s.size() + 20 < kScriptBytes)
                s += "int x = 1 + 2 * 3;\n";
            return s;
        }
        s = "void Lookups()\n{\n";
        for (int k = 0; s.size() + 60 < kScriptBytes; ++k)
            s += "    ObjectOn(Object(\"Nobody" + std::to_string(n) + "_" + std::to_string(k) + "\"));\n";
        return s + "}\n";
    };
    for (const int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        latencies.clear();
        latencySentAt.clear();
        frameEnds.clear();
        std::size_t widestReport = 0;
        int sent = 0, committed = 0;
        bool waiting = false;
        for (int n = 0; n < 300; ++n) {
            for (const auto& e : mal.takeEvents())
                if (e.kind == SessionEventKind::OwnCommitted || e.kind == SessionEventKind::Rejected) {
                    committed += e.kind == SessionEventKind::OwnCommitted ? 1 : 0;
                    waiting = false;
                }
            if (!waiting && mal.inStep()) {
                waiting = mal.submit(Edit{"Script", {mapedit::ScriptSourceOp{scriptOfKind(kind, n)}}}).has_value();
                sent += waiting ? 1 : 0;
            }
            if (const auto& d = ann().scriptDiagnostics().diagnostics)
                widestReport = std::max(widestReport, d->size());
            if (n % 3 == 0)
                annMoves();
            frameEnds[frames] = std::chrono::steady_clock::now();
            frame();
            frameEnds[frames] = std::chrono::steady_clock::now();
        }
        for (int n = 0; n < 300 && !ann().pending().empty(); ++n) {
            frame();
            frameEnds[frames] = std::chrono::steady_clock::now();
        }
        std::string longest;
        for (double ms : windowLongestMs())
            longest += std::to_string(static_cast<int>(ms)) + " ";
        std::printf(
            "kind %d: %d of %d scripts committed, reports of up to %zu problems; Ann's longest op by 5-s "
            "window: %s(ms)\n",
            kind, committed, sent, widestReport, longest.c_str());
        EXPECT_GE(committed, 1);
        for (double ms : windowLongestMs())
            EXPECT_LT(ms, 500) << "ms, Ann's longest op in a window of 5 s: " << longest;
        // The host compiled what came through and told everyone, briefly.
        EXPECT_GT(widestReport, 0u);
        EXPECT_LE(widestReport, EditSessionDirector::reportedDiagnostics);
        EXPECT_TRUE(ann().pending().empty());
    }
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(unsent, 0);
}

} // namespace
} // namespace qor::server::testing
