// Editors whose ops are as large as the session takes, beside an honest
// editor whose small ops must still come back committed at once, over links
// that carry what a real one does: a round trip a frame, the reliable
// channel's backlog as its bound.
#include "live_world_fixture.h"

#include "mapedit/session/change_tracking.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace qor::server::testing {
namespace {

using mapedit::Edit;
using mapedit::SessionEventKind;

constexpr std::uint32_t frameMs = 33;

// A script of `size` bytes that doesn't pack much smaller, different for
// each seed.
std::string scriptOf(std::size_t size, std::uint32_t seed) {
    std::string s(size, ' ');
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : s) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>('!' + (x >> 24) % 90);
    }
    return s;
}

// On the session's map in a real world: Hal at the host (1), the honest
// editor Ann (2) and the flooding editors from 3 on, each on a real
// session client behind a paced link.
class EditFloodTest : public LiveWorldTest {
protected:
    std::map<std::uint8_t, std::unique_ptr<mapedit::SessionClient>> clients;
    std::uint32_t object = 0;
    int frames = 0;
    // Ann's ops: the frame each was sent in, and how many frames each
    // took to come back committed.
    std::map<std::uint32_t, int> sentAt;
    std::vector<int> latencies;
    int refused = 0;
    int unsent = 0;

    void SetUp() override {
        LiveWorldTest::SetUp();
        loadSessionMap();
        host.localPlayer = 1;
        joinAs(1, "Hal");
        for (const auto& [id, o] : director->working().objects)
            if (o.carrier == 0) {
                object = id;
                break;
            }
    }
    mapedit::SessionClient& addEditor(std::uint8_t id, const std::string& name) {
        auto client = std::make_unique<mapedit::SessionClient>(
            things(), [this, id](Bytes b, bool) { director->queueIncoming(id, b); }, gameFolder() / "client-maps",
            keys());
        mapedit::SessionClient& c = *client;
        clients[id] = std::move(client);
        host.clients[id] = &c;
        host.paced.insert(id);
        host.add(id, name);
        step();
        c.join();
        for (int i = 0; i < 200 && !c.inStep(); ++i)
            frame();
        director->grant(host, id, false);
        for (int i = 0; i < 200 && c.role() != EditSessionDirector::Editor; ++i)
            frame();
        EXPECT_EQ(c.role(), EditSessionDirector::Editor) << name;
        c.takeEvents();
        return c;
    }
    mapedit::SessionClient& ann() { return *clients.at(2); }
    // One frame: what the links carried arrives, the host steps, Ann's
    // answers are read.
    void frame() {
        host.deliver();
        step(frameMs);
        ++frames;
        if (!clients.contains(2))
            return;
        for (const auto& e : ann().takeEvents()) {
            auto it = sentAt.find(e.a);
            if (it == sentAt.end())
                continue;
            if (e.kind == SessionEventKind::OwnCommitted)
                latencies.push_back(frames - it->second);
            else if (e.kind == SessionEventKind::Rejected)
                ++refused;
            else
                continue;
            sentAt.erase(it);
        }
    }
    void annMoves() {
        const float x = 100.0f + static_cast<float>(frames % 200);
        if (const auto token = ann().submit(Edit{"Move", {mapedit::MoveObjectsOp{{{object, x, 300}}}}}))
            sentAt[*token] = frames;
        else
            ++unsent;
    }
    int median() {
        std::vector<int> l = latencies;
        std::sort(l.begin(), l.end());
        return l.empty() ? 1 << 20 : l[l.size() / 2];
    }
    int longest() const { return latencies.empty() ? 1 << 20 : *std::max_element(latencies.begin(), latencies.end()); }
};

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
    EXPECT_LE(director->logBytes(), std::size_t{8} << 20);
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

} // namespace
} // namespace qor::server::testing
