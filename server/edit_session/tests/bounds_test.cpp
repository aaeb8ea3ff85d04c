// What one member's edits may cost the session: ops larger than the host
// applies in a frame, maps larger than the game holds and publishes larger
// than a joining member can be sent are refused with the reason, while an
// honest editor beside them goes on committing; and the commit log is cut
// where joiners get a snapshot, a late joiner still catching up whole.
#include "live_world_fixture.h"
#include "server/edit_session/tests/director_test_access.h"

#include "mapedit/document/read_document.h"
#include "mapedit/session/change_tracking.h"
#include "mapedit/session/session_document.h"
#include "qor/map/map_file.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <iterator>

namespace qor::server::testing {
namespace {

using mapedit::Edit;
using mapedit::SessionClient;

mapedit::DocObject barrel(float x, float y) {
    mapedit::DocObject o;
    o.typeName = "Barrel";
    o.header.detailsFlag = 0;
    o.header.x = x;
    o.header.y = y;
    return o;
}

Edit adding(std::uint32_t firstId, std::size_t n) {
    mapedit::AddObjectsOp add;
    for (std::uint32_t id = firstId; id < firstId + n; ++id)
        add.objects.push_back({id, barrel(100.0f + float(id % 250) * 20.0f, 100.0f + float(id / 250 % 250) * 20.0f)});
    return Edit{"Place", {add}};
}

// The op-codec bytes of one edit adding n barrels, written a thousand at a
// time (a whole op's objects would take the test hundreds of megabytes): the
// bytes of an empty one but its object count, then each thousand's objects.
Bytes addingBytes(std::uint32_t firstId, std::size_t n) {
    const Bytes empty = mapedit::encodeEdit(adding(firstId, 0), things());
    Bytes out(empty.begin(), empty.end() - 4);
    for (int b = 0; b < 4; ++b)
        out.push_back(static_cast<std::uint8_t>(n >> (8 * b)));
    for (std::size_t done = 0; done < n; done += 1000) {
        const Bytes part = mapedit::encodeEdit(
            adding(firstId + static_cast<std::uint32_t>(done), std::min<std::size_t>(1000, n - done)), things());
        out.insert(out.end(), part.begin() + static_cast<std::ptrdiff_t>(empty.size()), part.end());
    }
    return out;
}

// An attacker (2) beside an honest editor (1) who moves an object every frame.
class BoundsTest : public LiveWorldTest {
protected:
    void SetUp() override {
        LiveWorldTest::SetUp();
        const map::MapFile map = map::MapFile::load(director->mapPath(), keys());
        world->readMapSections(map, things(), 0x100, nullptr, nullptr, nullptr, 0, 100, {});
        for (const std::uint32_t id : world->mapPlacedIds)
            if (const ServerObject* o = world->objectById(id); o && o->linkId != 0)
                host.loaded.emplace_back(id, o->linkId);
        joinAs(1, "Honest", EditSessionDirector::Editor);
        joinAs(2, "Mallory", EditSessionDirector::Editor);
        for (const auto& [id, o] : director->working().objects)
            if (o.carrier == 0) {
                honestObject = id;
                break;
            }
    }

    // One frame: the honest editor's move, then as many of the attacker's
    // packets as a client gets through in a frame; true when the honest
    // move was committed in this frame.
    bool frame(std::deque<Bytes>& attack) {
        const std::uint32_t token = ++honestToken;
        say(1, SessionKind::EditOp,
            op(token, Edit{"Move", {mapedit::MoveObjectsOp{{{honestObject, 200.0f + float(token % 50), 300}}}}}));
        for (std::size_t n = 0; n < 3000 && !attack.empty(); ++n) {
            director->queueIncoming(2, attack.front());
            attack.pop_front();
        }
        step(33);
        bool answered = false;
        for (const auto& m : takeKind(1, SessionKind::Committed)) {
            const auto c = mapedit::decodeSessionCommitted(m.payload.data(), m.payload.size());
            answered = answered || (c.author == 1 && c.token == token);
        }
        return answered;
    }
    std::deque<Bytes> packets(SessionKind kind, const Bytes& payload) {
        const auto list = mapedit::sessionPackets(k(kind), payload.data(), payload.size(), counters[2]);
        return {list.begin(), list.end()};
    }
    // Frames until the attacker's message is through, the honest editor
    // answered in every one of them.
    void sendBeside(SessionKind kind, const Bytes& payload) {
        std::deque<Bytes> attack = packets(kind, payload);
        while (!attack.empty())
            ASSERT_TRUE(frame(attack)) << "the honest editor's move waited";
        ASSERT_TRUE(frame(attack));
    }
    std::vector<mapedit::SessionRejected> rejected(std::uint8_t id) {
        std::vector<mapedit::SessionRejected> out;
        for (const auto& m : takeKind(id, SessionKind::Rejected))
            out.push_back(mapedit::decodeSessionRejected(m.payload.data(), m.payload.size()));
        return out;
    }

    std::uint32_t honestObject = 0;
    std::uint32_t honestToken = 0;
};

TEST_F(BoundsTest, AnOpOfTwoHundredThousandObjectsIsRefusedWhileTheHonestEditorCommits) {
    const std::size_t before = director->working().objects.size();
    const std::uint32_t first = director->working().nextObjectId;
    const Bytes small = addingBytes(first, 2500);
    ASSERT_EQ(small, mapedit::encodeEdit(adding(first, 2500), things()));
    const Bytes edit = addingBytes(first, 200000);
    sendBeside(SessionKind::EditOp, mapedit::encodeSessionOp({7, edit, 0}));
    const auto r = rejected(2);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].token, 7u);
    EXPECT_EQ(r[0].reason, 3);
    EXPECT_EQ(r[0].text, "an edit of " + std::to_string(edit.size()) +
                             " bytes is more than the session takes at once (4194304 at most): make it in parts");
    EXPECT_EQ(director->working().objects.size(), before);
    EXPECT_TRUE(director->members().at(1).joined);
    EXPECT_EQ(director->members().at(1).role, EditSessionDirector::Editor);
    EXPECT_EQ(director->working().objects.at(honestObject).header.y, 300);
    EXPECT_TRUE(rejected(1).empty());
}

TEST_F(BoundsTest, OpsPastAFrameOrPastWhatTheGameHoldsAreRefused) {
    // Small in bytes, too many objects for one op.
    sendBeside(SessionKind::EditOp, op(1, adding(director->working().nextObjectId, 2049)));
    auto r = rejected(2);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text,
              "an edit of 2049 objects is more than the session takes at once (2048 at most): make it in parts");

    // A full op takes the frame's share: another in the same frame waits.
    const std::size_t before = director->working().objects.size();
    say(2, SessionKind::EditOp, op(2, adding(director->working().nextObjectId, 2048)));
    say(2, SessionKind::EditOp, op(3, adding(director->working().nextObjectId + 5000, 1)));
    step(33);
    r = rejected(2);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].token, 3u);
    EXPECT_EQ(r[0].text, "the session is still busy with your last edits: try again in a moment");
    EXPECT_EQ(director->working().objects.size(), before + 2048);

    // Up to the map's bound, an op as the attacker's share of the session's
    // sending comes back; the op past it changes nothing.
    std::uint32_t token = 10;
    while (director->working().objects.size() + 2048 <= EditSessionDirector::mapObjectLimit) {
        step(1000);
        std::deque<Bytes> attack =
            packets(SessionKind::EditOp, op(++token, adding(director->working().nextObjectId, 2048)));
        ASSERT_TRUE(frame(attack));
        ASSERT_TRUE(rejected(2).empty());
    }
    step(1000);
    const mapedit::MapDocument full = director->working();
    const std::size_t past = full.objects.size() + 2048;
    std::deque<Bytes> attack = packets(SessionKind::EditOp, op(99, adding(full.nextObjectId, 2048)));
    ASSERT_TRUE(frame(attack));
    r = rejected(2);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text,
              "the map would hold " + std::to_string(past) + " objects: the game holds 16383 of a map's own at most");
    // Nothing of it stayed, the id counters included; the honest editor's
    // moves went on.
    mapedit::MapDocument expected = full;
    expected.objects.at(honestObject) = director->working().objects.at(honestObject);
    EXPECT_TRUE(mapedit::sameDocument(director->working(), expected, things()));
    EXPECT_TRUE(director->members().at(1).joined);
}

TEST_F(BoundsTest, WaypointsPastAFrameOrPastTheMapsBoundAreRefused) {
    const auto waypoints = [](std::uint32_t first, std::size_t n) {
        mapedit::WaypointsOp w;
        for (std::uint32_t id = first; id < first + n; ++id) {
            mapedit::WaypointChange c;
            c.id = id;
            map::Waypoint p;
            p.id = id;
            p.x = 100.0f + float(id % 200) * 10.0f;
            p.y = 100.0f + float(id / 200) * 10.0f;
            c.waypoint = p;
            w.changes.push_back(c);
        }
        return Edit{"Waypoints", {w}};
    };
    sendBeside(SessionKind::EditOp, op(1, waypoints(50000, 2049)));
    auto r = rejected(2);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text,
              "an edit of 2049 waypoints is more than the session takes at once (2048 at most): make it in parts");

    std::uint32_t first = 50000, token = 10;
    while (director->working().wayPoints.waypoints.size() + 2048 <= EditSessionDirector::mapWaypointLimit) {
        step(1000);
        std::deque<Bytes> attack = packets(SessionKind::EditOp, op(++token, waypoints(first, 2048)));
        first += 2048;
        ASSERT_TRUE(frame(attack));
        ASSERT_TRUE(rejected(2).empty());
    }
    step(1000);
    const std::size_t before = director->working().wayPoints.waypoints.size();
    std::deque<Bytes> attack = packets(SessionKind::EditOp, op(99, waypoints(first, 2048)));
    ASSERT_TRUE(frame(attack));
    r = rejected(2);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text,
              "the map would hold " + std::to_string(before + 2048) + " waypoints: the session takes 16383 at most");
    EXPECT_EQ(director->working().wayPoints.waypoints.size(), before);
}

TEST_F(BoundsTest, TheCommitLogStaysBoundedUnderAFloodOfMovesAndALateJoinerCatchesUp) {
    auto c = workshopConfig();
    c.snapshotLogEntries = 50;
    c.liveView = false;
    make(c);
    host.table.clear();
    host.clients.clear();
    joinAs(1, "Honest", EditSessionDirector::Editor);
    std::size_t longest = 0;
    for (std::uint32_t i = 1; i <= 1000; ++i) {
        say(1, SessionKind::EditOp,
            op(i, Edit{"Move", {mapedit::MoveObjectsOp{{{honestObject, 100.0f + float(i % 300), 200}}}}}));
        if (i % 10 == 0)
            step();
        longest = std::max(longest, director->log().size());
    }
    step();
    EXPECT_EQ(director->newestSequence(), 1000u);
    EXPECT_LE(longest, 51u);
    EXPECT_GE(EditSessionDirectorTestAccess::logOffset(*director), 900u);
    EXPECT_EQ(EditSessionDirectorTestAccess::logOffset(*director) + director->log().size(), 1000u);

    // A real client joining now is given the snapshot, not what was cut.
    SessionClient late(
        things(), [this](Bytes b, bool) { director->queueIncoming(3, b); }, gameFolder() / "client-maps", keys());
    host.clients[3] = &late;
    host.add(3, "Late");
    step();
    late.join();
    step();
    step();
    EXPECT_TRUE(late.inStep());
    EXPECT_EQ(late.sequence(), 1000u);
    EXPECT_TRUE(mapedit::sameDocument(late.working(), director->working(), things()));

    // And stays in step with what comes after.
    say(1, SessionKind::EditOp, op(1001, Edit{"Move", {mapedit::MoveObjectsOp{{{honestObject, 7, 8}}}}}));
    step();
    EXPECT_EQ(late.sequence(), 1001u);
    EXPECT_TRUE(mapedit::sameDocument(late.working(), director->working(), things()));
}

TEST(MapBytesBound, OpsThatWouldMakeTheMapTooLargeToSendAreRefused) {
    // A session whose map may take 40,000 bytes more than it does.
    FakeHost host;
    EditSessionDirector::Config c = workshopConfig();
    const std::size_t base =
        mapedit::encodeSessionDocument(
            mapedit::copyThroughSessionDocument(
                mapedit::loadDocument(c.mapsFolder / "Workshop" / "Workshop.map", things(), keys()), things()),
            things())
            .size();
    c.publishByteLimit = base + 40000;
    EditSessionDirector director(things(), c);
    host.add(1, "Ann");
    director.step(host, 1000);
    std::uint32_t counter = 0;
    const auto say = [&](SessionKind kind, const Bytes& payload) {
        for (const Bytes& p : mapedit::sessionPackets(k(kind), payload.data(), payload.size(), counter))
            director.queueIncoming(1, p);
    };
    say(SessionKind::Join, mapedit::encodeSessionJoin({0}));
    std::uint32_t now = 1033;
    director.step(host, now);
    director.grant(host, 1, false);
    host.reliable.clear();

    // Ops of 100 barrels, a frame apart, until one is refused.
    std::vector<std::string> refusals;
    std::uint32_t token = 0;
    while (refusals.empty() && token < 20) {
        say(SessionKind::EditOp,
            mapedit::encodeSessionOp({++token,
                                      mapedit::encodeEdit(adding(director.working().nextObjectId, 100), things()),
                                      director.newestSequence()}));
        director.step(host, now += 33);
        for (const auto& m : assemble(host.reliable[1]))
            if (m.kind == k(SessionKind::Rejected))
                refusals.push_back(mapedit::decodeSessionRejected(m.payload.data(), m.payload.size()).text);
        host.reliable.clear();
    }
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0], "the map would take more than " + std::to_string(base + 40000) +
                               " bytes, more than the session can send a member who joins");
    EXPECT_LE(mapedit::encodeSessionDocument(director.working(), things()).size(), base + 40000);
    // Moving and removing still go through.
    const std::uint32_t last = director.working().objects.rbegin()->first;
    const auto committed = [&](const Edit& edit) {
        say(SessionKind::EditOp, mapedit::encodeSessionOp({++token, mapedit::encodeEdit(edit, things()), 0}));
        director.step(host, now += 33);
        bool got = false;
        for (const auto& m : assemble(host.reliable[1]))
            got = got || m.kind == k(SessionKind::Committed);
        host.reliable.clear();
        return got;
    };
    EXPECT_TRUE(committed(Edit{"Move", {mapedit::MoveObjectsOp{{{last, 50, 50}}}}}));
    EXPECT_TRUE(committed(Edit{"Delete", {mapedit::RemoveObjectsOp{{last}}}}));
}

class PublishBudgetTest : public OwnMapsTest {
protected:
    PublishBudgetTest() : OwnMapsTest("qor-publish-budget") {}
};

TEST_F(PublishBudgetTest, AFullPublishPastItsBudgetIsRefusedWithTheReason) {
    auto c = workshopConfig();
    c.mapsFolder = folder / "maps";
    c.publishByteLimit = 1000;
    make(c);
    host.table.clear();
    joinAs(1, "Hal");
    joinAs(2, "Ann", EditSessionDirector::Editor);
    const std::uint32_t id = director->working().objects.begin()->first;
    say(2, SessionKind::EditOp, op(1, Edit{"Move", {mapedit::MoveObjectsOp{{{id, 400, 400}}}}}));
    step();
    take(1);
    take(2);
    const auto mapBytes = [&] {
        std::ifstream in(director->mapPath(), std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const Bytes before = mapBytes();
    const std::size_t size = mapedit::encodeSessionDocument(director->working(), things()).size();

    say(1, SessionKind::Publish, mapedit::encodeSessionU32(0));
    step();
    const std::string text = "Publish failed: the map takes " + std::to_string(size) +
                             " bytes, more than the session can send a member who joins (1000 at most)";
    for (const std::uint8_t member : {1, 2}) {
        const auto texts = takeKind(member, SessionKind::Text);
        ASSERT_EQ(texts.size(), 1u) << int(member);
        EXPECT_EQ(mapedit::decodeSessionText(texts[0].payload.data(), texts[0].payload.size()), text);
    }
    EXPECT_EQ(director->version(), 1u);
    EXPECT_EQ(director->log().size(), 1u);
    EXPECT_TRUE(host.mapChanges.empty());
    EXPECT_EQ(mapBytes(), before);

    // The session goes on.
    say(2, SessionKind::EditOp, op(2, Edit{"Move", {mapedit::MoveObjectsOp{{{id, 410, 400}}}}}));
    step();
    EXPECT_EQ(takeKind(2, SessionKind::Committed).size(), 1u);
}

} // namespace
} // namespace qor::server::testing
