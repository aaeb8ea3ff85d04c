// Members that flood the host, beside an honest editor whose moves must
// still come back committed in their frame: repeated Joins, a queue that
// is never taken, dropped messages in the log, locks past their bound.
#include "live_world_fixture.h"

#include <fmt/format.h>

#include <algorithm>
#include <regex>

namespace qor::server::testing {
namespace {

using mapedit::Edit;
using mapedit::ElementKind;
using mapedit::SessionEventKind;

// On the session's map in a real world: Hal at the host (1), the honest
// editor Ann (2) on a real session client, and Mal (3), a member of this
// system's own client who sends what he likes.
class HostileMemberTest : public LiveWorldTest {
protected:
    std::unique_ptr<mapedit::SessionClient> ann;
    std::uint32_t object = 0;
    int moves = 0;
    int answered = 0;

    void SetUp() override {
        LiveWorldTest::SetUp();
        loadSessionMap();
        host.localPlayer = 1;
        joinAs(1, "Hal");
        ann = std::make_unique<mapedit::SessionClient>(
            things(), [this](Bytes b, bool) { director->queueIncoming(2, b); }, gameFolder() / "client-maps", keys());
        host.clients[2] = ann.get();
        host.add(2, "Ann");
        step();
        ann->join();
        step();
        director->grant(host, 2, false);
        ASSERT_EQ(ann->role(), EditSessionDirector::Editor);
        joinAs(3, "Mal");
        for (const auto& [id, o] : director->working().objects)
            if (o.carrier == 0) {
                object = id;
                break;
            }
        ann->takeEvents();
    }
    // One frame of 33 ms, in which Ann moves the object every third frame:
    // each move comes back committed in its own frame.
    void frame(int n) {
        if (n % 3 == 0) {
            const float x = 100.0f + static_cast<float>(n % 200);
            ASSERT_TRUE(ann->submit(Edit{"Move", {mapedit::MoveObjectsOp{{{object, x, 300}}}}}));
            ++moves;
        }
        step(33);
        for (const auto& e : ann->takeEvents())
            if (e.kind == SessionEventKind::OwnCommitted)
                ++answered;
        ASSERT_EQ(answered, moves) << "frame " << n;
        ASSERT_TRUE(ann->inStep());
    }
    const EditSessionDirector::Member& mal() const { return director->members().at(3); }
};

TEST_F(HostileMemberTest, RepeatedJoinsAreAnsweredOnceASecondAndToTheJoinerAlone) {
    take(2);
    const std::uint32_t start = clock;
    std::size_t bases = 0, rostersToAnn = 0;
    for (int n = 0; n < 300; ++n) {
        for (int i = 0; i < 100; ++i)
            say(3, SessionKind::Join, mapedit::encodeSessionJoin({1}));
        frame(n);
        bases += takeKind(3, SessionKind::Base).size();
        rostersToAnn += takeKind(2, SessionKind::Roster).size();
        ASSERT_TRUE(mal().outgoing.empty());
    }
    // The Joins of each second ask for one catch-up, answered in its turn.
    const std::uint32_t seconds = (clock - start) / 1000;
    EXPECT_GE(bases, seconds);
    EXPECT_LE(bases, seconds + 1);
    EXPECT_EQ(rostersToAnn, 0u);
    EXPECT_EQ(mal().role, EditSessionDirector::Viewer);
    EXPECT_EQ(std::count(logLines.begin(), logLines.end(), "Mal joined the session as viewer"), 1);
}

TEST_F(HostileMemberTest, AQueueNeverTakenStaysBoundedAndStartsAgainFromACatchUp) {
    // Mal never acknowledges what he is sent; the session talks on.
    host.backlogs[3] = EditSessionDirector::backlogStop;
    const Bytes text = mapedit::encodeSessionText(std::string(880, 't'));
    for (int n = 0; n < 300; ++n) {
        for (int i = 0; i < 100; ++i)
            say(3, SessionKind::Join, mapedit::encodeSessionJoin({1}));
        for (int i = 0; i < 200; ++i)
            director->sendTo(host, 3, SessionKind::Text, text);
        frame(n);
        ASSERT_LE(mal().outgoingBytes, mal().catchUpBytes + EditSessionDirector::outgoingRoomBytes) << n;
    }
    EXPECT_GT(mal().catchUpBytes, 0u);
    EXPECT_TRUE(logged("Mal fell too far behind the session: caught up afresh"));
    EXPECT_TRUE(take(3).empty());
    // Once he takes his messages, he hears the session from the start.
    host.backlogs[3] = 0;
    step();
    const auto got = take(3);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0].kind, k(SessionKind::Hello));
    EXPECT_EQ(got[1].kind, k(SessionKind::Base));
}

// A member's lost messages in the log: the first at once, then one line a
// second with what was held back, and what is still held once it is quiet;
// every lost message counted once.
TEST_F(HostileMemberTest, DroppedMessagesAreLoggedOnceASecondWithACount) {
    const Bytes junk{mapedit::sessionMessageCode, 40, 0, 0};
    const std::size_t flood = EditSessionDirector::inMessagesPerFrame + 900;
    logLines.clear();
    for (int n = 0; n < 100; ++n) {
        for (std::size_t i = 0; i < flood; ++i)
            director->queueIncoming(3, junk);
        frame(n);
    }
    const std::size_t floodLines = logLines.size();
    for (int n = 100; n < 140; ++n)
        frame(n);
    ASSERT_GE(floodLines, 3u);
    EXPECT_LE(floodLines, 5u); // 3.3 s of it
    EXPECT_EQ(logLines.front(), "messages of Mal dropped: too many");
    const std::regex paced(R"(messages of Mal dropped: too many \(and (\d+) more of Mal's dropped before it\))");
    const std::regex quiet(R"((\d+) more messages of Mal dropped)");
    std::uint64_t counted = 1;
    for (std::size_t i = 1; i < logLines.size(); ++i) {
        std::smatch m;
        if (std::regex_match(logLines[i], m, paced))
            counted += std::stoull(m[1]) + 1;
        else if (std::regex_match(logLines[i], m, quiet))
            counted += std::stoull(m[1]);
        else
            ADD_FAILURE() << logLines[i];
    }
    EXPECT_EQ(counted, 100 * 900u);

    // Messages that can't be read, likewise.
    step(1000);
    logLines.clear();
    for (int n = 0; n < 60; ++n) {
        for (int i = 0; i < 1000; ++i)
            say(3, SessionKind::AskToEdit, {1}); // a text cut short
        frame(n);
    }
    EXPECT_GE(logLines.size(), 2u);
    EXPECT_LE(logLines.size(), 3u);
    EXPECT_EQ(logLines.front().rfind("a message dropped: ", 0), 0u) << logLines.front();
}

TEST_F(HostileMemberTest, LocksAreBoundedAndTheirTableSentAFewTimesASecond) {
    director->grant(host, 3, false);
    // One request for more than a member may hold: the first in key order.
    mapedit::ElementKeys many;
    for (int i = 0; i < 3000; ++i)
        many.insert(mapedit::elementKey(ElementKind::Wall, i / 100, i % 100));
    say(3, SessionKind::LockRequest, mapedit::encodeSessionLock({1, many}));
    frame(0);
    const auto held = director->locks().heldBy(3);
    ASSERT_EQ(held.size(), EditSessionDirector::locksPerMember);
    EXPECT_EQ(*held.rbegin(), *std::next(many.begin(), EditSessionDirector::locksPerMember - 1));
    const auto grants = takeKind(3, SessionKind::LockGrant);
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(mapedit::decodeSessionLock(grants[0].payload.data(), grants[0].payload.size()).keys, held);

    // Keys with long names: as many as their bytes allow.
    mapedit::ElementKeys named;
    for (char c : {'a', 'b', 'c'})
        named.insert(mapedit::elementKey(ElementKind::Script, 0, 0, std::string(30000, c)));
    say(3, SessionKind::LockRequest, mapedit::encodeSessionLock({2, named}));
    frame(1);
    EXPECT_EQ(director->locks().heldBy(3).size(), 2u);

    // A flood of requests, each changing the table: a few tables a second.
    take(2);
    const std::uint32_t start = clock;
    for (int n = 2; n < 62; ++n) {
        for (int i = 0; i < 200; ++i)
            say(3, SessionKind::LockRequest,
                mapedit::encodeSessionLock({3, {mapedit::elementKey(ElementKind::Tile, n, i)}}));
        frame(n);
    }
    const std::size_t tables = takeKind(2, SessionKind::LockList).size();
    const std::uint32_t ms = clock - start;
    EXPECT_GE(tables, ms * EditSessionDirector::lockTablesPerSecond / 1000);
    EXPECT_LE(tables, EditSessionDirector::lockTablesAtOnce + ms * EditSessionDirector::lockTablesPerSecond / 1000 + 1);
    // The last change still reaches everyone.
    for (int n = 62; n < 70; ++n)
        frame(n);
    EXPECT_EQ(ann->locks(), director->locks());
    EXPECT_EQ(director->locks().heldBy(3), mapedit::ElementKeys{mapedit::elementKey(ElementKind::Tile, 61, 199)});
}

} // namespace
} // namespace qor::server::testing
