// Ops on the host: the reject table, renumbering, the touched sets, locks
// and their expiry, also across the clock's wrap.
#include "director_fixture.h"

#include "mapedit/edits/apply_edit.h"
#include "mapedit/session/change_tracking.h"

namespace qor::server::testing {
namespace {

using mapedit::Edit;
using mapedit::ElementKind;

mapedit::DocObject barrel(float x, float y, std::uint32_t extent = 0) {
    mapedit::DocObject o;
    o.typeName = "Barrel";
    o.header.detailsFlag = 0;
    o.header.extent = extent;
    o.header.x = x;
    o.header.y = y;
    return o;
}

class EditsTest : public DirectorTest {
protected:
    std::uint32_t someObject() const {
        for (const auto& [id, o] : director->working().objects)
            if (o.carrier == 0)
                return id;
        return 0;
    }
    mapedit::SessionRejected rejected(std::uint8_t id) {
        auto r = takeKind(id, SessionKind::Rejected);
        EXPECT_EQ(r.size(), 1u);
        if (r.empty())
            return {};
        return mapedit::decodeSessionRejected(r[0].payload.data(), r[0].payload.size());
    }
    std::vector<mapedit::SessionCommitted> committed(std::uint8_t id) {
        std::vector<mapedit::SessionCommitted> out;
        for (const auto& m : takeKind(id, SessionKind::Committed))
            out.push_back(mapedit::decodeSessionCommitted(m.payload.data(), m.payload.size()));
        return out;
    }
};

TEST_F(EditsTest, RejectTable) {
    joinAs(1, "Ann", EditSessionDirector::Editor);
    joinAs(2, "Ben", EditSessionDirector::Editor);
    joinAs(3, "Vic");
    const std::uint32_t id = someObject();
    const Edit move{"Move", {mapedit::MoveObjectsOp{{{id, 50, 60}}}}};
    const auto workingBefore = director->working();

    say(3, SessionKind::EditOp, op(7, move));
    step();
    auto r = rejected(3);
    EXPECT_EQ(r.token, 7u);
    EXPECT_EQ(r.reason, 2);
    EXPECT_EQ(r.text, "You can't edit in this session");
    EXPECT_TRUE(takeKind(1, SessionKind::Rejected).empty());

    say(1, SessionKind::EditOp, mapedit::encodeSessionOp({8, {1, 2, 3}, 0}));
    step();
    r = rejected(1);
    EXPECT_EQ(r.reason, 3);
    EXPECT_FALSE(r.text.empty());

    say(1, SessionKind::LockRequest,
        mapedit::encodeSessionLock({1, {mapedit::elementKey(ElementKind::Object, int(id))}}));
    say(2, SessionKind::EditOp, op(9, move));
    step();
    r = rejected(2);
    EXPECT_EQ(r.reason, 1);
    EXPECT_EQ(r.text, "object " + std::to_string(id) + " is being edited by Ann");
    EXPECT_TRUE(mapedit::sameDocument(director->working(), workingBefore, things()));
    EXPECT_TRUE(director->log().empty());

    // The holder's own edit goes through.
    say(1, SessionKind::EditOp, op(10, move));
    step();
    EXPECT_EQ(director->log().size(), 1u);

    // Leaving lets the locks go.
    host.remove(1);
    step();
    EXPECT_TRUE(director->locks().locks.empty());
}

TEST_F(EditsTest, ErrorsBeforeTheCommitAreAnswered) {
    joinAs(1, "Ann", EditSessionDirector::Editor);
    // Two new objects claiming the last extent: the second finds none free.
    mapedit::AddObjectsOp add;
    add.objects.push_back({60000, barrel(100, 100, 0xFFFFFFFFu)});
    add.objects.push_back({60001, barrel(120, 100, 0xFFFFFFFFu)});
    say(1, SessionKind::EditOp, op(5, Edit{"Place", {add}}));
    step();
    const auto r = rejected(1);
    EXPECT_EQ(r.token, 5u);
    EXPECT_EQ(r.reason, 3);
    EXPECT_EQ(r.text, "map editor session: no free extent");
    EXPECT_TRUE(director->log().empty());
    EXPECT_FALSE(logged(std::string("a message dropped: ") + r.text));
}

TEST_F(EditsTest, CommitsAreNumberedAndReachEveryone) {
    joinAs(1, "Ann", EditSessionDirector::Editor);
    joinAs(2, "Vic");
    const std::uint32_t id = someObject();
    say(1, SessionKind::EditOp, op(1, Edit{"Move", {mapedit::MoveObjectsOp{{{id, 50, 60}}}}}));
    say(1, SessionKind::EditOp, op(2, Edit{"Empty", {}}));
    step();
    for (std::uint8_t to : {1, 2}) {
        const auto c = committed(to);
        ASSERT_EQ(c.size(), 2u);
        EXPECT_EQ(c[0].sequence, 1u);
        EXPECT_EQ(c[1].sequence, 2u);
        EXPECT_EQ(c[1].token, 2u);
        EXPECT_FALSE(c[0].replayed);
    }
    EXPECT_TRUE(director->dirty());
    EXPECT_EQ(EditSessionDirectorTestAccess::firstChange(*director), clock);
    EXPECT_EQ(director->log().size(), 2u);
    EXPECT_EQ(EditSessionDirectorTestAccess::logBytes(*director),
              director->log()[0].edit.size() + director->log()[1].edit.size());
}

TEST_F(EditsTest, WallEditsLeaveTheDirtyFlag) {
    joinAs(1, "Ann", EditSessionDirector::Editor);
    mapedit::WallsOp walls;
    walls.changes.push_back({mapedit::Cell{10, 12}, std::nullopt});
    say(1, SessionKind::EditOp, op(1, Edit{"Walls", {walls}}));
    step();
    EXPECT_EQ(director->log().size(), 1u);
    EXPECT_FALSE(director->dirty());
}

TEST_F(EditsTest, NewIdsRenumberedAndLaterReferencesFollow) {
    joinAs(1, "Ann", EditSessionDirector::Editor);
    const std::uint32_t taken = someObject();
    mapedit::AddObjectsOp add;
    add.objects.push_back({taken, barrel(300, 300)});
    say(1, SessionKind::EditOp, op(1, Edit{"Place", {add}}));
    // Made before the client saw commit 1: still names its own id.
    say(1, SessionKind::EditOp, op(2, Edit{"Move", {mapedit::MoveObjectsOp{{{taken, 310, 320}}}}}, 0));
    step();
    const auto c = committed(1);
    ASSERT_EQ(c.size(), 2u);
    const Edit first = mapedit::decodeEdit(c[0].edit.data(), c[0].edit.size(), things());
    const std::uint32_t given = std::get<mapedit::AddObjectsOp>(first.ops[0]).objects[0].id;
    EXPECT_NE(given, taken);
    const Edit second = mapedit::decodeEdit(c[1].edit.data(), c[1].edit.size(), things());
    EXPECT_EQ(std::get<mapedit::MoveObjectsOp>(second.ops[0]).moves[0].id, given);
    ASSERT_EQ(director->members().at(1).renumberings.size(), 1u);
    EXPECT_EQ(director->members().at(1).renumberings[0].sequence, 1u);

    // Once its base covers commit 1, the renumbering is no longer applied.
    say(1, SessionKind::EditOp, op(3, Edit{"Move", {mapedit::MoveObjectsOp{{{taken, 1, 2}}}}}, 1));
    step();
    const auto third = committed(1);
    ASSERT_EQ(third.size(), 1u);
    const Edit moved = mapedit::decodeEdit(third[0].edit.data(), third[0].edit.size(), things());
    EXPECT_EQ(std::get<mapedit::MoveObjectsOp>(moved.ops[0]).moves[0].id, taken);
    EXPECT_TRUE(director->members().at(1).renumberings.empty());
}

TEST(EditSessionOutermost, HoldersAndDepth) {
    mapedit::MapDocument doc;
    doc.objects[1] = barrel(0, 0);
    doc.objects[2] = barrel(0, 0);
    doc.objects[2].carrier = 1;
    EXPECT_EQ(EditSessionDirector::outermostHolder(doc, 2), 1u);
    EXPECT_EQ(EditSessionDirector::outermostHolder(doc, 1), 1u);
    EXPECT_EQ(EditSessionDirector::outermostHolder(doc, 9), 0u);
    // A chain: object 100 on the map, 101 in it, ... 100 + n in 100 + n - 1.
    for (std::uint32_t i = 0; i <= 64; ++i) {
        doc.objects[100 + i] = barrel(0, 0);
        doc.objects[100 + i].carrier = i == 0 ? 0 : 99 + i;
    }
    EXPECT_EQ(EditSessionDirector::outermostHolder(doc, 163), 100u); // 64 looked up
    EXPECT_EQ(EditSessionDirector::outermostHolder(doc, 164), 0u);
}

TEST_F(EditsTest, LockRequestsClaimOnly) {
    joinAs(1, "Ann", EditSessionDirector::Editor);
    joinAs(2, "Ben", EditSessionDirector::Editor);
    joinAs(3, "Vic");
    const auto A = mapedit::elementKey(ElementKind::Wall, 1, 1);
    const auto B = mapedit::elementKey(ElementKind::Wall, 2, 2);
    const auto C = mapedit::elementKey(ElementKind::Wall, 3, 3);
    say(2, SessionKind::LockRequest, mapedit::encodeSessionLock({1, {B}}));
    say(1, SessionKind::LockRequest, mapedit::encodeSessionLock({2, {C}}));
    step();
    take(1);
    take(3);
    say(1, SessionKind::LockRequest, mapedit::encodeSessionLock({3, {A, B}}));
    step();
    const auto got = take(1);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0].kind, k(SessionKind::LockGrant));
    const auto reply = mapedit::decodeSessionLock(got[0].payload.data(), got[0].payload.size());
    EXPECT_EQ(reply.token, 3u);
    EXPECT_EQ(reply.keys, mapedit::ElementKeys{A});
    EXPECT_EQ(got[1].kind, k(SessionKind::LockList));
    EXPECT_EQ(director->locks().holder(C), std::nullopt);
    EXPECT_EQ(director->locks().holder(B), 2u);
    EXPECT_EQ(takeKind(3, SessionKind::LockList).size(), 1u);

    // A viewer gets an empty answer and nobody a table.
    say(3, SessionKind::LockRequest, mapedit::encodeSessionLock({4, {C}}));
    step();
    const auto v = take(3);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_TRUE(mapedit::decodeSessionLock(v[0].payload.data(), v[0].payload.size()).keys.empty());
    EXPECT_TRUE(takeKind(1, SessionKind::LockList).empty());

    // An empty set lets everything go.
    say(1, SessionKind::LockRequest, mapedit::encodeSessionLock({5, {}}));
    step();
    EXPECT_TRUE(director->locks().heldBy(1).empty());

    // The host's forced unlock drops any holder's lock and always broadcasts.
    host.localPlayer = 4;
    joinAs(4, "Host");
    take(1);
    say(4, SessionKind::ForceRelease, mapedit::encodeSessionElement(B));
    say(4, SessionKind::ForceRelease, mapedit::encodeSessionElement(C));
    step();
    EXPECT_TRUE(director->locks().locks.empty());
    EXPECT_EQ(takeKind(1, SessionKind::LockList).size(), 2u);
}

TEST_F(EditsTest, LocksExpireAfterTheTimeoutAlsoAcrossTheWrap) {
    struct Case {
        std::uint32_t start;
        const char* what;
    };
    for (const Case c : {Case{5000, "plain"}, Case{0xFFFFFFFFu - 10, "across the wrap"}}) {
        SCOPED_TRACE(c.what);
        make();
        host = FakeHost();
        stepAt(c.start - 40);
        joinAs(1, "Ann", EditSessionDirector::Editor);
        const auto A = mapedit::elementKey(ElementKind::Wall, 1, 1);
        say(1, SessionKind::LockRequest, mapedit::encodeSessionLock({1, {A}}));
        stepAt(c.start);
        ASSERT_EQ(director->locks().holder(A), 1u);
        take(1);
        stepAt(c.start + 30000);
        stepAt(c.start + 60000);
        EXPECT_EQ(director->locks().holder(A), 1u);
        EXPECT_TRUE(takeKind(1, SessionKind::LockList).empty());
        stepAt(c.start + 60001);
        EXPECT_EQ(director->locks().holder(A), std::nullopt);
        EXPECT_EQ(takeKind(1, SessionKind::LockList).size(), 1u);
    }
}

} // namespace
} // namespace qor::server::testing
