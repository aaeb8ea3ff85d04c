// The director over a fake game host: construction and binding, members
// and joining, dispatch and sending, edits and locks, rights and settings.
#include "director_fixture.h"

#include "mapedit/edits/apply_edit.h"
#include "mapedit/session/change_tracking.h"
#include "mapedit/session/lock_table.h"

#include <stdexcept>

namespace qor::server::testing {
namespace {

using mapedit::Edit;
using mapedit::ElementKey;
using mapedit::ElementKind;

TEST(EditSessionConstruction, StockNamesRefusedInAnyCase) {
    for (const char* name : {"Estate", "ESTATE", "estate"}) {
        auto c = workshopConfig();
        c.mapName = name;
        try {
            EditSessionDirector d(things(), c);
            ADD_FAILURE() << name;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("an edit session never publishes under a stock map's name: ") + name);
        }
    }
}

TEST(EditSessionConstruction, MissingMapFails) {
    auto c = workshopConfig();
    c.mapName = "Nowhere";
    EXPECT_ANY_THROW(EditSessionDirector(things(), c));
}

TEST(EditSessionConstruction, GameModeFromTheMap) {
    struct Case {
        std::uint32_t gameTypes;
        std::uint32_t mode;
    };
    // Map bits: 0x4 deathmatch, 0x8 capture the flag, 0x10 king of the
    // realm, 0x20 elimination, 0x40 flagball, 0x2 quest, 0x1 chat.
    for (const Case c : {Case{0, 0x100}, Case{0x1, 0x100}, Case{0x2, 0x100}, Case{0x8, 0x20}, Case{0x8 | 0x20, 0x400},
                         Case{0x4 | 0x8, 0x100}, Case{0x10 | 0x40, 0x10}, Case{0x40, 0x40}})
        EXPECT_EQ(sessionGameMode(c.gameTypes), c.mode) << c.gameTypes;
}

TEST_F(DirectorTest, BindingIntoTheGameHost) {
    GameHost::Options o;
    o.gameFlags = 0x80000000u | 0x1000 | 0x3;
    o.defaultLessonLimits.fill(7);
    o.defaultTimeLimits.fill(7);
    o.modeMessages[0xF6] = [](GameHost&, std::uint8_t, std::span<const std::uint8_t>) { FAIL(); };
    const auto path = setUpEditSession(*director, o, "Bob's game");
    EXPECT_EQ(path, workshopConfig().mapsFolder / "Workshop" / "Workshop.map");
    EXPECT_EQ(o.gameName, "[EDIT] Bob's game");
    EXPECT_EQ(o.gameFlags, 0x80000000u | 0x3 | director->gameMode());
    EXPECT_TRUE(o.playersCantDie);
    EXPECT_TRUE(o.scoreless);
    EXPECT_EQ(o.mapsFolder, workshopConfig().mapsFolder);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(o.defaultLessonLimits[i], 0);
        EXPECT_EQ(o.defaultTimeLimits[i], 0);
    }
    // The hook only queues; the step reads.
    const Bytes raw{0xF6, 2, 0, 0};
    o.modeMessages.at(0xF6)(*static_cast<GameHost*>(nullptr), 3, raw);
    EXPECT_EQ(EditSessionDirectorTestAccess::incomingCount(*director), 1u);
}

TEST_F(DirectorTest, ColoursAreSmallestFreeAndKept) {
    for (std::uint8_t id = 1; id <= 8; ++id)
        host.add(id, "p" + std::to_string(id));
    step();
    host.add(20, "ninth");
    step();
    EXPECT_EQ(director->members().at(20).colour, 8);
    host.remove(4); // colour 3
    step();
    host.add(21, "tenth");
    step();
    EXPECT_EQ(director->members().at(21).colour, 3);
    EXPECT_EQ(director->members().at(20).colour, 8);
    for (std::uint8_t id = 30; id < 37; ++id)
        host.add(id, "more");
    step();
    ASSERT_EQ(director->members().size(), 16u);
    host.add(50, "seventeenth");
    step();
    EXPECT_EQ(director->members().at(50).colour, 15);
}

TEST_F(DirectorTest, GreetingNeedsOwnClientInGame) {
    host.add(1, "stock", false);
    host.add(2, "loading").inGame = false;
    host.add(3, "own");
    step();
    EXPECT_TRUE(takeKind(1, SessionKind::Hello).empty());
    EXPECT_TRUE(takeKind(2, SessionKind::Hello).empty());
    EXPECT_EQ(takeKind(3, SessionKind::Hello).size(), 1u);
    EXPECT_TRUE(director->members().at(1).stockClient);
    // A stock client's Join is ignored.
    say(1, SessionKind::Join, {});
    step();
    EXPECT_FALSE(director->members().at(1).joined);
    host.player(2).inGame = true;
    step();
    EXPECT_EQ(takeKind(2, SessionKind::Hello).size(), 1u);
}

TEST_F(DirectorTest, JoinOrderAndRoles) {
    host.localPlayer = 1;
    host.add(1, "Me");
    host.add(2, "viewer");
    step();
    take(1);
    take(2);
    say(2, SessionKind::Join, {});
    step();
    auto got = kinds(take(2));
    // Hello, Base, (empty log), lock table, sequence, role, roster, park.
    const std::vector<std::uint8_t> expected{k(SessionKind::Hello),    k(SessionKind::Base), k(SessionKind::LockList),
                                             k(SessionKind::Sequence), k(SessionKind::Role), k(SessionKind::Roster),
                                             k(SessionKind::Park)};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(director->members().at(2).role, EditSessionDirector::Viewer);
    EXPECT_TRUE(logged("viewer joined the session as viewer"));

    say(2, SessionKind::AskToEdit, mapedit::encodeSessionText("please"));
    step();
    say(1, SessionKind::Join, {});
    step();
    EXPECT_EQ(director->members().at(1).role, EditSessionDirector::Host);
    auto requests = takeKind(1, SessionKind::EditRequest);
    ASSERT_EQ(requests.size(), 1u);
    const auto r = mapedit::decodeSessionEditRequest(requests[0].payload.data(), requests[0].payload.size());
    EXPECT_EQ(r.memberId, 2u);
    EXPECT_EQ(r.note, "please");
    EXPECT_TRUE(r.active);

    // Joining again (in its turn) neither logs again nor changes the role.
    const auto lines = logLines.size();
    say(2, SessionKind::Join, {});
    step(1000);
    EXPECT_EQ(logLines.size(), lines);
    EXPECT_EQ(director->members().at(2).role, EditSessionDirector::Viewer);
}

TEST_F(DirectorTest, LeaveOrderWithinTheFrame) {
    joinAs(1, "editor", EditSessionDirector::Editor);
    joinAs(2, "viewer");
    joinAs(3, "other", EditSessionDirector::Editor);
    say(1, SessionKind::LockRequest, mapedit::encodeSessionLock({3, {mapedit::elementKey(ElementKind::Wall, 5, 6)}}));
    say(2, SessionKind::AskToEdit, mapedit::encodeSessionText("again"));
    step();
    take(3);
    host.remove(1);
    host.remove(2);
    step();
    std::vector<std::uint8_t> seen;
    for (const auto& m : take(3))
        if (m.kind != k(SessionKind::Editors))
            seen.push_back(m.kind);
    const std::vector<std::uint8_t> expected{k(SessionKind::LockList), k(SessionKind::EditRequest),
                                             k(SessionKind::Roster)};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(director->locks().locks.empty());
    EXPECT_TRUE(logged("editor left the session"));
    EXPECT_TRUE(logged("viewer left the session"));
}

// The host may hand a leaving player's id to a player who joins in the
// same frame: the newcomer is a new member, greeted, with none of the
// editor's rights or locks.
TEST_F(DirectorTest, APlayerWhoTakesALeavingPlayersIdIsANewMember) {
    host.add(1, "editor").joinNumber = 1;
    step();
    say(1, SessionKind::Join, mapedit::encodeSessionJoin({0}));
    step();
    director->grant(host, 1, false);
    joinAs(2, "watcher");
    say(1, SessionKind::LockRequest, mapedit::encodeSessionLock({3, {mapedit::elementKey(ElementKind::Wall, 5, 6)}}));
    step();
    ASSERT_FALSE(director->locks().locks.empty());
    take(1);
    take(2);

    host.remove(1);
    host.add(1, "newcomer").joinNumber = 2;
    step();
    EXPECT_TRUE(logged("editor left the session"));
    EXPECT_TRUE(director->locks().locks.empty());
    const auto& m = director->members().at(1);
    EXPECT_EQ(m.name, "newcomer");
    EXPECT_FALSE(m.joined);
    EXPECT_NE(m.role, EditSessionDirector::Editor);
    EXPECT_EQ(takeKind(1, SessionKind::Hello).size(), 1u);
    // The same player seen again is the same member.
    say(1, SessionKind::Join, mapedit::encodeSessionJoin({0}));
    step();
    step();
    EXPECT_TRUE(director->members().at(1).joined);
    EXPECT_EQ(director->members().at(1).role, EditSessionDirector::Viewer);
    EXPECT_FALSE(logged("newcomer left the session"));
}

TEST_F(DirectorTest, LogReplayUpToTheEntryLimit) {
    auto c = workshopConfig();
    c.snapshotLogEntries = 20;
    make(c);
    joinAs(1, "editor", EditSessionDirector::Editor);
    const std::uint32_t id = director->working().objects.begin()->first;
    for (std::uint32_t i = 0; i < 20; ++i)
        say(1, SessionKind::EditOp, op(i + 1, Edit{"Move", {mapedit::MoveObjectsOp{{{id, 100.0f + i, 200}}}}}));
    step();
    ASSERT_EQ(director->log().size(), 20u);
    joinAs(2, "late");
    say(2, SessionKind::Join, {});
    step(1000);
    auto committed = takeKind(2, SessionKind::Committed);
    ASSERT_EQ(committed.size(), 20u);
    for (std::uint32_t i = 0; i < 20; ++i) {
        const auto m = mapedit::decodeSessionCommitted(committed[i].payload.data(), committed[i].payload.size());
        EXPECT_EQ(m.sequence, i + 1);
        EXPECT_EQ(m.author, 1u);
        EXPECT_EQ(m.token, i + 1);
        EXPECT_TRUE(m.replayed);
    }
    // One edit past the limit: a single Snapshot, and the same cached one
    // for the next member joining before another edit.
    say(1, SessionKind::EditOp, op(99, Edit{"Move", {mapedit::MoveObjectsOp{{{id, 5, 5}}}}}));
    step();
    take(2);
    say(2, SessionKind::Join, {});
    step(1000);
    const auto got = take(2);
    std::vector<mapedit::SessionMessage> snapshots;
    for (const auto& m : got) {
        EXPECT_NE(m.kind, k(SessionKind::Committed));
        if (m.kind == k(SessionKind::Snapshot))
            snapshots.push_back(m);
    }
    ASSERT_EQ(snapshots.size(), 1u);
    const auto snap = mapedit::decodeSessionSnapshot(snapshots[0].payload.data(), snapshots[0].payload.size());
    EXPECT_EQ(snap.sequence, 21u);
    EXPECT_EQ(snap.baseVersion, 1u);
    mapedit::MapDocument copy = director->base();
    mapedit::apply(copy, mapedit::decodeEdit(snap.edit.data(), snap.edit.size(), things()));
    copy.nextObjectId = snap.nextObjectId;
    copy.nextPolygonId = snap.nextPolygonKey;
    copy.nextGroupId = snap.nextGroupKey;
    EXPECT_TRUE(mapedit::sameDocument(copy, director->working(), things()));
    joinAs(3, "later");
    say(3, SessionKind::Join, {});
    step(1000);
    const auto again = takeKind(3, SessionKind::Snapshot);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].payload, snapshots[0].payload);
}

TEST_F(DirectorTest, ObjectMapAfterAMapLoad) {
    std::uint32_t workingId = 0, extent = 0;
    for (const auto& [id, o] : director->working().objects)
        if (o.carrier == 0 && o.header.extent != 0) {
            workingId = id;
            extent = o.header.extent;
            break;
        }
    ASSERT_NE(workingId, 0u);
    host.loaded = {{900, 0}, {901, extent}, {902, extent}, {903, 0xFFFFFFF0u}};
    step(); // built after construction
    EXPECT_EQ(EditSessionDirectorTestAccess::objectMap(*director).size(), 1u);
    EXPECT_EQ(EditSessionDirectorTestAccess::objectMap(*director).at(workingId), 901u);
    host.loaded = {{950, extent}};
    step(); // no map load: kept
    EXPECT_EQ(EditSessionDirectorTestAccess::objectMap(*director).at(workingId), 901u);
    director->mapLoadedHook();
    step();
    EXPECT_EQ(EditSessionDirectorTestAccess::objectMap(*director).at(workingId), 950u);
}

TEST_F(DirectorTest, EmptyLogJoinSendsTheSequence) {
    joinAs(1, "a");
    say(1, SessionKind::Join, {});
    step(1000);
    const auto got = take(1);
    ASSERT_FALSE(got.empty());
    for (const auto& m : got) {
        EXPECT_NE(m.kind, k(SessionKind::Committed));
        EXPECT_NE(m.kind, k(SessionKind::Snapshot));
        if (m.kind == k(SessionKind::Sequence)) {
            EXPECT_EQ(mapedit::decodeSessionU32(m.payload.data(), m.payload.size()), 0u);
        }
        if (m.kind == k(SessionKind::Base)) {
            const auto b = mapedit::decodeSessionBase(m.payload.data(), m.payload.size());
            EXPECT_EQ(b.baseVersion, 1u);
            EXPECT_TRUE(
                mapedit::sameDocument(mapedit::decodeSessionDocument(b.document.data(), b.document.size(), things()),
                                      director->base(), things()));
        }
    }
}

} // namespace
} // namespace qor::server::testing
