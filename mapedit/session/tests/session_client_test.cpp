// A scripted host drives a real session client: joining, submitting,
// commits of its own and of others, rejections, catching up, presence,
// holding, notices.
#include "client_fixture.h"
#include "mapedit/edits/apply_edit.h"
#include "mapedit/session/id_remap.h"
#include "mapedit/session/tests/session_client_test_access.h"

#include <filesystem>
#include <functional>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;

TEST_F(ClientTest, JoinsOnHelloAndComesInStepAfterTheLog) {
    EXPECT_FALSE(client.helloReceived());
    EXPECT_EQ(client.myId(), 0u);
    hello(7, 2, "mymap");
    ASSERT_TRUE(client.helloReceived());
    EXPECT_EQ(client.myId(), 7u);
    EXPECT_EQ(client.hello()->mapName, "mymap");
    EXPECT_FALSE(client.joinSent());
    client.join();
    EXPECT_TRUE(client.joinSent());
    auto sent = wire.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message.kind, static_cast<std::uint8_t>(SessionKind::Join));
    EXPECT_EQ(decodeSessionJoin(sent[0].message.payload.data(), sent[0].message.payload.size()).flags, 1u);
    EXPECT_TRUE(sent[0].reliable);

    const MapDocument doc = fiveBarrels();
    base(doc);
    EXPECT_TRUE(client.baseReceived());
    EXPECT_FALSE(client.inStep());
    EXPECT_EQ(client.shown(), doc);
    EXPECT_EQ(client.published(), doc);
    // The log: another member's commit, replayed.
    commit(1, 3, 1, moveObject(41, 999), true);
    LockTable table;
    table.take(3, {elementKey(ElementKind::Wall, 3, 4)}, 5);
    locks(table);
    sequence(1);
    EXPECT_TRUE(client.inStep());
    role(2, "You may edit");
    EXPECT_EQ(client.role(), 2);
    EXPECT_EQ(client.sequence(), 1u);
    EXPECT_EQ(client.shown().objects.at(41).header.x, 999.0f);
    EXPECT_EQ(client.published(), doc);
    EXPECT_EQ(client.locks(), table);
    EXPECT_EQ(eventKinds(),
              (std::vector<SessionEventKind>{SessionEventKind::OtherCommitted, SessionEventKind::LocksChanged,
                                             SessionEventKind::InStep, SessionEventKind::RoleChanged}));
    EXPECT_EQ(client.lastEditor(elementKey(ElementKind::Object, 41)), 3u);
}

TEST_F(ClientTest, SubmitRefusesInOrder) {
    const Edit nothing{"nothing", {MoveObjectsOp{}}};
    const Edit wall{"Wall", {WallsOp{{WallChange{{3, 4}, std::nullopt}}}}};
    EXPECT_EQ(submitError(nothing), "nothing to do");
    EXPECT_EQ(submitError(wall), "not in step with the session yet");
    joinInStep(fiveBarrels(), 1);
    EXPECT_EQ(submitError(nothing), "nothing to do");
    EXPECT_EQ(submitError(wall), "you can't edit in this session (ask the host: Request edit)");
    role(2);
    hello(2, 4);
    EXPECT_EQ(submitError(wall), "a play-test is running");
    hello(2, 0);
    LockTable table;
    table.take(5, {elementKey(ElementKind::Wall, 3, 4)}, 1);
    locks(table);
    EXPECT_EQ(submitError(wall), "wall 3,4 is being edited by editor 5");
    // An edit that fails to apply: its own text, no token used, nothing sent.
    wire.take();
    EXPECT_EQ(submitError(moveObject(99, 1)), "map editor op: object 99 doesn't exist");
    EXPECT_EQ(client.nextToken(), 1u);
    EXPECT_TRUE(wire.take().empty());
    EXPECT_TRUE(client.pending().empty());
}

TEST_F(ClientTest, OwnCommitAsSentChangesNothing) {
    const MapDocument doc = fiveBarrels();
    joinInStep(doc);
    Edit inverse;
    const auto token = client.submit(moveObject(42, 777), &inverse);
    ASSERT_EQ(token, 1u);
    EXPECT_EQ(inverse, (Edit{"Move", {MoveObjectsOp{{{42, doc.objects.at(42).header.x, 200}}}}}));
    auto sent = wire.take();
    ASSERT_EQ(sent.size(), 1u);
    const SessionOp op = decodeSessionOp(sent[0].message.payload.data(), sent[0].message.payload.size());
    EXPECT_EQ(op.token, 1u);
    EXPECT_EQ(op.baseSequence, 0u);
    ASSERT_EQ(client.pending().size(), 1u);
    EXPECT_EQ(op.edit, client.pending().front().expected);
    const MapDocument shown = client.shown();
    const auto revision = client.docRevision();
    say(SessionKind::Committed, encodeSessionCommitted({1, 2, 1, false, client.pending().front().expected}));
    EXPECT_TRUE(client.pending().empty());
    EXPECT_EQ(client.shown(), shown);
    EXPECT_EQ(client.docRevision(), revision);
    EXPECT_EQ(client.sequence(), 1u);
    const auto events = client.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, SessionEventKind::OwnCommitted);
    EXPECT_EQ(events[0].a, 1u);
    EXPECT_EQ(events[0].b, 2u);
    EXPECT_EQ(*events[0].edit, moveObject(42, 777));
    EXPECT_EQ(*events[0].inverse, inverse);
    // The next op names the commit as its base.
    client.submit(moveObject(42, 778));
    sent = wire.take();
    EXPECT_EQ(decodeSessionOp(sent[0].message.payload.data(), sent[0].message.payload.size()).baseSequence, 1u);
}

TEST_F(ClientTest, OwnCommitRenumberedRewritesLaterPendingOps) {
    joinInStep(fiveBarrels());
    ASSERT_EQ(client.submit(addBarrel(40)), 1u);
    ASSERT_EQ(client.submit(moveObject(40, 555)), 2u);
    ASSERT_EQ(client.submit(moveObject(41, 556)), 3u);
    // The host gave the barrel 46.
    commit(1, 2, 1, addBarrel(46));
    ASSERT_EQ(client.pending().size(), 2u);
    const PendingOp& next = client.pending().front();
    EXPECT_EQ(next.made, moveObject(46, 555));
    EXPECT_EQ(next.sent, moveObject(46, 555));
    EXPECT_EQ(next.expected, encodeEdit(moveObject(46, 555), fixtureThings()));
    EXPECT_EQ(client.pending().back().made, moveObject(41, 556));
    EXPECT_FALSE(client.shown().objects.contains(40));
    EXPECT_EQ(client.shown().objects.at(46).header.x, 555.0f);
    const auto events = client.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, SessionEventKind::OwnCommitted);
    EXPECT_EQ(*events[0].edit, addBarrel(46));
    EXPECT_EQ(*events[0].inverse, (Edit{"Place Barrel", {RemoveObjectsOp{{46}}}}));
    // The rewritten op then confirms byte for byte.
    commit(2, 2, 2, moveObject(46, 555));
    EXPECT_EQ(client.pending().size(), 1u);
    EXPECT_EQ(client.takeEvents().at(0).kind, SessionEventKind::OwnCommitted);
    MapDocument expected = fiveBarrels();
    apply(expected, addBarrel(46));
    apply(expected, moveObject(46, 555));
    apply(expected, moveObject(41, 556));
    EXPECT_TRUE(sameContent(client.shown(), expected));
}

// The host lets a member's own answers go ahead of others' large commits:
// an answer as sent is taken at once and stays on top; one the host changed
// waits for the commits before it; either way the shown map ends as the
// host applied them, in sequence.
TEST_F(ClientTest, AnswersAheadOfEarlierCommitsEndInTheHostsOrder) {
    joinInStep(fiveBarrels());
    ASSERT_EQ(client.submit(moveObject(41, 500)), 1u);
    ASSERT_EQ(client.submit(addBarrel(40)), 2u);
    ASSERT_EQ(client.submit(moveObject(42, 502)), 3u);
    wire.take();
    // Commit 1 (another's) is still on its way when 2 and 3 come.
    commit(2, 2, 1, moveObject(41, 500));
    auto events = client.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, SessionEventKind::OwnCommitted);
    EXPECT_EQ(events[0].a, 1u);
    EXPECT_EQ(client.sequence(), 0u);
    // The host gave the barrel 46: that waits.
    commit(3, 2, 2, addBarrel(46));
    EXPECT_TRUE(client.takeEvents().empty());
    EXPECT_EQ(client.pending().size(), 3u);
    commit(1, 3, 9, Edit{"Move", {MoveObjectsOp{{{43, 300, 300}}}}});
    events = client.takeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, SessionEventKind::OtherCommitted);
    EXPECT_EQ(events[1].kind, SessionEventKind::OwnCommitted);
    EXPECT_EQ(events[1].a, 2u);
    EXPECT_EQ(client.sequence(), 3u);
    ASSERT_EQ(client.pending().size(), 1u);
    EXPECT_EQ(client.pending().front().token, 3u);
    commit(4, 2, 3, moveObject(42, 502));
    EXPECT_TRUE(client.pending().empty());
    EXPECT_EQ(client.sequence(), 4u);
    MapDocument expected = fiveBarrels();
    apply(expected, Edit{"Move", {MoveObjectsOp{{{43, 300, 300}}}}});
    apply(expected, moveObject(41, 500));
    apply(expected, addBarrel(46));
    apply(expected, moveObject(42, 502));
    EXPECT_TRUE(sameContent(client.shown(), expected));
    EXPECT_TRUE(client.inStep());
}

// Before the catch-up's Sequence the client knows no sequence: commits are
// taken as they come. Past the bound of those ahead, it catches up.
TEST_F(ClientTest, CommitsAheadAreBoundedAndNeedAKnownSequence) {
    hello();
    client.join();
    base(fiveBarrels());
    commit(7, 3, 1, moveObject(41, 510));
    EXPECT_EQ(client.sequence(), 7u);
    EXPECT_EQ(client.shown().objects.at(41).header.x, 510.0f);
    sequence(7);
    role(2);
    wire.take();
    client.takeEvents();
    for (std::uint32_t n = 0; n < 256; ++n)
        commit(9 + n, 3, n, moveObject(42, 600.0f + static_cast<float>(n)));
    EXPECT_TRUE(client.inStep());
    commit(9 + 256, 3, 256, moveObject(42, 900));
    EXPECT_FALSE(client.inStep());
    const auto sent = wire.take();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().message.kind, static_cast<std::uint8_t>(SessionKind::Join));
}

TEST_F(ClientTest, ForeignCommitDropsAConflictingOpBeforeItsEvent) {
    joinInStep(fiveBarrels());
    client.submit(moveObject(41, 500));
    client.submit(moveObject(42, 501));
    const auto revision = client.docRevision();
    commit(1, 3, 9, Edit{"Delete", {RemoveObjectsOp{{41}}}});
    ASSERT_EQ(client.pending().size(), 1u);
    EXPECT_EQ(client.pending().front().token, 2u);
    EXPECT_FALSE(client.shown().objects.contains(41));
    EXPECT_EQ(client.shown().objects.at(42).header.x, 501.0f);
    EXPECT_EQ(client.docRevision(), revision + 1);
    const auto events = client.takeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, SessionEventKind::Dropped);
    EXPECT_EQ(events[0].a, 1u);
    EXPECT_EQ(events[0].text, "map editor op: object 41 doesn't exist");
    EXPECT_EQ(events[1].kind, SessionEventKind::OtherCommitted);
    EXPECT_EQ(events[1].b, 3u);
    EXPECT_EQ(client.lastEditor(elementKey(ElementKind::Object, 41)), 3u);
    EXPECT_EQ(client.lastEditor(elementKey(ElementKind::Object, 42)), 0u);
    // A commit of this member's id whose token isn't the oldest pending is
    // another's for the record.
    commit(2, 2, 1, moveObject(43, 502));
    EXPECT_EQ(client.lastEditor(elementKey(ElementKind::Object, 43)), 2u);
    EXPECT_EQ(client.pending().size(), 1u);
}

TEST_F(ClientTest, RejectedTakesTheOpOut) {
    const MapDocument doc = fiveBarrels();
    joinInStep(doc);
    client.submit(moveObject(41, 500));
    client.submit(moveObject(42, 501));
    say(SessionKind::Rejected, encodeSessionRejected({1, 1, "object 41 is being edited by Ann"}));
    ASSERT_EQ(client.pending().size(), 1u);
    EXPECT_EQ(client.shown().objects.at(41), doc.objects.at(41));
    EXPECT_EQ(client.shown().objects.at(42).header.x, 501.0f);
    say(SessionKind::Rejected, encodeSessionRejected({77, 3, "gone"}));
    const auto events = client.takeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, SessionEventKind::Rejected);
    EXPECT_EQ(events[0].text, "object 41 is being edited by Ann");
    EXPECT_EQ(events[1].a, 77u);
    EXPECT_EQ(client.pending().size(), 1u);
}

TEST_F(ClientTest, CatchesUpWhenACommitDoesNotApplyOrRead) {
    struct Case {
        const char* name;
        Bytes edit;
        const char* notice;
    };
    const Bytes missing = encodeEdit(moveObject(99, 1), fixtureThings());
    for (const Case& c : {Case{"applies not", missing,
                               "Out of step with the host (map editor op: object 99 doesn't exist): catching up again"},
                          Case{"reads not", Bytes{'Q', 'X', 'O', 'P', 9}, nullptr}}) {
        joinInStep(fiveBarrels());
        client.submit(moveObject(41, 500));
        wire.take();
        say(SessionKind::Committed, encodeSessionCommitted({1, 3, 1, false, c.edit}));
        EXPECT_FALSE(client.inStep()) << c.name;
        EXPECT_FALSE(client.baseReceived()) << c.name;
        EXPECT_TRUE(client.pending().empty()) << c.name;
        ASSERT_FALSE(client.notices().empty());
        if (c.notice) {
            EXPECT_EQ(client.notices().back(), c.notice);
        }
        EXPECT_EQ(client.notices().back().rfind("Out of step with the host (", 0), 0u) << client.notices().back();
        auto sent = wire.take();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].message.kind, static_cast<std::uint8_t>(SessionKind::Join));
        // Until the next Base, commits are ignored and edits refused.
        const MapDocument shown = client.shown();
        commit(2, 3, 1, moveObject(42, 1));
        EXPECT_EQ(client.shown(), shown);
        EXPECT_EQ(submitError(moveObject(42, 3)), "not in step with the session yet");
    }
}

TEST_F(ClientTest, APendingOpThatWontComeBackCatchesUp) {
    // The editor's document changed behind the client's back, so the
    // pending op's inverse fails, whichever message takes the ops back.
    struct Case {
        const char* name;
        std::function<void()> send;
    };
    std::uint32_t token = 0;
    const std::vector<Case> cases = {
        {"foreign commit", [this] { commit(1, 3, 4, moveObject(42, 1)); }},
        {"rejection",
         [&] {
             say(SessionKind::Rejected, encodeSessionRejected({token, 3, "no"}));
         }},
        {"full publish",
         [this] {
             say(SessionKind::Published, encodeSessionPublished({2, 1, "mymap", true}));
         }},
        {"role of a viewer", [this] { role(1); }},
    };
    for (const Case& c : cases) {
        joinInStep(fiveBarrels());
        MapDocument editorDoc;
        client.setShownDocument(&editorDoc);
        token = client.submit(addBarrel(40)).value_or(0);
        ASSERT_NE(token, 0u);
        editorDoc.objects.erase(40);
        c.send();
        EXPECT_FALSE(client.baseReceived()) << c.name;
        EXPECT_TRUE(client.pending().empty()) << c.name;
        EXPECT_EQ(client.notices().back(),
                  "Out of step with the host (map editor op: object 40 doesn't exist): catching up again")
            << c.name;
        EXPECT_EQ(wire.take().back().message.kind, static_cast<std::uint8_t>(SessionKind::Join)) << c.name;
        client.setShownDocument(nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "maps"));
}

TEST_F(ClientTest, BaseDropsPendingOpsAndRoleBelowEditorTakesThemBack) {
    const MapDocument doc = fiveBarrels();
    joinInStep(doc);
    client.submit(moveObject(41, 500));
    base(estate());
    EXPECT_TRUE(client.pending().empty());
    EXPECT_FALSE(client.inStep());
    EXPECT_EQ(client.sequence(), 0u);
    EXPECT_EQ(client.shown(), estate());

    joinInStep(doc);
    client.submit(moveObject(41, 500));
    const auto revision = client.docRevision();
    role(2); // the same role, no text: nothing
    EXPECT_TRUE(client.takeEvents().empty());
    role(1, "Your edit rights were revoked");
    EXPECT_TRUE(client.pending().empty());
    EXPECT_EQ(client.shown(), doc);
    EXPECT_EQ(client.docRevision(), revision + 1);
    const auto events = client.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, SessionEventKind::RoleChanged);
    EXPECT_EQ(events[0].text, "Your edit rights were revoked");
}

TEST_F(ClientTest, SnapshotOnlyWhileWaitingForOne) {
    const MapDocument doc = fiveBarrels();
    const auto snapshot = [&](std::uint32_t seq, const Edit& edit, std::uint32_t next = 1) {
        say(SessionKind::Snapshot, encodeSessionSnapshot({1, seq, next, 1, 1, encodeEdit(edit, fixtureThings())}));
    };
    snapshot(5, moveObject(41, 1)); // before any Base
    EXPECT_EQ(client.sequence(), 0u);
    EXPECT_TRUE(client.shown().objects.empty());
    hello();
    client.join();
    base(doc);
    // The counters come as sent but never below the ids held.
    snapshot(5, addBarrel(60, 1, 90), 3);
    EXPECT_EQ(client.sequence(), 5u);
    EXPECT_TRUE(client.shown().objects.contains(60));
    EXPECT_EQ(client.shown().nextObjectId, 61u);
    EXPECT_GE(client.shown().nextPolygonId, 1u);
    EXPECT_EQ(client.published(), doc);
    sequence(5);
    // In step: a further snapshot would apply the difference twice.
    const MapDocument shown = client.shown();
    snapshot(6, moveObject(41, 2));
    EXPECT_EQ(client.shown(), shown);
    EXPECT_EQ(client.sequence(), 5u);

    base(doc);
    snapshot(6, moveObject(99, 2));
    EXPECT_EQ(client.notices().back(),
              "The session's snapshot didn't apply (map editor op: object 99 doesn't exist): catching up again");
    EXPECT_FALSE(client.baseReceived());
}

TEST_F(ClientTest, PresenceAtMostEveryHundredMillisecondsAndOnlyWhenChanged) {
    joinInStep(fiveBarrels(), 1);
    client.setPresence(3, 1, 10, 20, 0);
    client.sendPresence(1000);
    EXPECT_TRUE(wire.take().empty()); // a viewer sends none
    role(2);
    client.sendPresence(1000);
    auto sent = wire.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].reliable);
    EXPECT_EQ(decodeSessionPresence(sent[0].message.payload.data(), sent[0].message.payload.size()),
              (SessionPresence{2, 10, 20, 3, 0, 1}));
    client.setPresence(3, 1, 11, 20, 0);
    client.sendPresence(1050);
    EXPECT_TRUE(wire.take().empty());
    client.setPresence(3, 1, 12, 20, 0);
    client.sendPresence(1100);
    sent = wire.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(decodeSessionPresence(sent[0].message.payload.data(), sent[0].message.payload.size()).x, 12.0f);
    client.sendPresence(5000);
    EXPECT_TRUE(wire.take().empty()); // unchanged
    client.setPresence(4, 1, 12, 20, 46);
    client.sendPresence(0xFFFFFFF0u);
    EXPECT_EQ(wire.take().size(), 1u);
    // The clock wraps; the difference is taken unsigned.
    client.setPresence(5, 1, 12, 20, 46);
    client.sendPresence(0x30);
    EXPECT_TRUE(wire.take().empty());
    client.sendPresence(0x60);
    EXPECT_EQ(wire.take().size(), 1u);
}

TEST_F(ClientTest, HeldMessagesComeInOrderWhenTheHoldEnds) {
    joinInStep(fiveBarrels());
    client.setHold(true);
    commit(1, 3, 1, moveObject(41, 1));
    say(SessionKind::Text, encodeSessionText("one"));
    commit(2, 3, 2, moveObject(41, 2));
    EXPECT_EQ(SessionClientTestAccess::heldCount(client), 3u);
    EXPECT_EQ(client.sequence(), 0u);
    client.setHold(false);
    say(SessionKind::Text, encodeSessionText("two"));
    EXPECT_EQ(client.sequence(), 2u);
    EXPECT_EQ(client.shown().objects.at(41).header.x, 2.0f);
    EXPECT_EQ(eventKinds(),
              (std::vector<SessionEventKind>{SessionEventKind::OtherCommitted, SessionEventKind::Notice,
                                             SessionEventKind::OtherCommitted, SessionEventKind::Notice}));
    EXPECT_EQ(client.notices(), (std::deque<std::string>{"one", "two"}));
}

TEST_F(ClientTest, AHoldThatHoldsTooMuchCatchesUp) {
    joinInStep(fiveBarrels());
    client.setHold(true);
    const Bytes text = encodeSessionText(std::string(800, 'x'));
    const Bytes framed = frameSessionMessage(static_cast<std::uint8_t>(SessionKind::Text), text.data(), text.size());
    std::size_t fed = 0;
    while (fed <= SessionClient::heldByteCap) {
        client.readMessages(framed);
        fed += framed.size();
    }
    EXPECT_LT(SessionClientTestAccess::heldCount(client) * framed.size(), SessionClient::heldByteCap);
    EXPECT_FALSE(client.baseReceived());
    EXPECT_EQ(client.notices().back(), "Too many session messages during a gesture: catching up again");
    EXPECT_EQ(wire.take().back().message.kind, static_cast<std::uint8_t>(SessionKind::Join));
}

TEST_F(ClientTest, NoticesEventsPresencesAndRequestsStayBounded) {
    for (int i = 0; i < 10001; ++i)
        say(SessionKind::Text, encodeSessionText(std::to_string(i)));
    EXPECT_EQ(client.notices().size(), 200u);
    EXPECT_EQ(client.notices().front(), "9801");
    EXPECT_EQ(client.events().size(), SessionClient::eventCap);
    EXPECT_EQ(client.events().front().text, "1");
    say(SessionKind::Presence, encodeSessionPresence({256, 1, 2, 3, 4, 1}));
    say(SessionKind::Presence, encodeSessionPresence({255, 1, 2, 3, 4, 1}));
    say(SessionKind::EditRequest, encodeSessionEditRequest({300, "X", "n", true}));
    EXPECT_EQ(client.presences().size(), 1u);
    EXPECT_TRUE(client.editRequests().empty());
}

// A member that left the game (timed out, its program killed) leaves no
// marker: the roster without it takes its presence, and a presence of it
// that comes after the roster is not kept.
TEST_F(ClientTest, AMemberGoneFromTheRosterLeavesNoPresence) {
    const auto roster = [&](std::vector<std::uint32_t> ids) {
        std::vector<SessionRosterEntry> entries;
        for (std::uint32_t id : ids)
            entries.push_back({id, 2, 0, false, "member " + std::to_string(id)});
        say(SessionKind::Roster, encodeSessionRoster(entries));
    };
    roster({1, 2, 3});
    say(SessionKind::Presence, encodeSessionPresence({2, 10, 20, 3, 0, 1}));
    say(SessionKind::Presence, encodeSessionPresence({3, 30, 40, 3, 0, 1}));
    EXPECT_EQ(client.presences().size(), 2u);
    roster({1, 3});
    ASSERT_EQ(client.presences().size(), 1u);
    EXPECT_EQ(client.presences().begin()->first, 3u);
    say(SessionKind::Presence, encodeSessionPresence({2, 11, 20, 3, 0, 1}));
    EXPECT_FALSE(client.presences().contains(2));
    EXPECT_EQ(client.memberName(2), "editor 2");
    // Back in the game under the same id, it is drawn again.
    roster({1, 2, 3});
    say(SessionKind::Presence, encodeSessionPresence({2, 12, 20, 3, 0, 1}));
    EXPECT_EQ(client.presences().at(2).x, 12.0f);
}

// The session log says who joined and left, the game and the session: a
// member killed and dropped by the host too. The first roster only says who
// is there already.
TEST_F(ClientTest, TheLogSaysWhoJoinedAndLeft) {
    const auto roster = [&](std::vector<std::pair<std::uint32_t, std::uint8_t>> members) {
        std::vector<SessionRosterEntry> entries;
        for (const auto& [id, role] : members)
            entries.push_back({id, role, 0, false, "Member" + std::to_string(id)});
        say(SessionKind::Roster, encodeSessionRoster(entries));
    };
    const auto logged = [&] { return std::vector<std::string>(client.notices().begin(), client.notices().end()); };
    roster({{1, 3}, {2, 2}});
    EXPECT_TRUE(logged().empty());
    roster({{1, 3}, {2, 2}, {4, 0}});
    roster({{1, 3}, {2, 2}, {4, 1}});
    roster({{1, 3}, {4, 1}});
    roster({{1, 3}, {4, 0}});
    roster({{1, 3}});
    EXPECT_EQ(logged(), (std::vector<std::string>{"Member4 joined the game", "Member4 joined the session",
                                                  "Member2 left the session", "Member4 left the session",
                                                  "Member4 left the game"}));
}

TEST_F(ClientTest, AChangeTooLargeToSendIsTakenBack) {
    const MapDocument doc = fiveBarrels();
    joinInStep(doc);
    std::string source(SessionClient::heldByteCap + 16, ' ');
    std::uint32_t x = 1;
    for (char& c : source) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>('!' + (x >> 16) % 90);
    }
    EXPECT_EQ(submitError(Edit{"Edit script", {ScriptSourceOp{source}}}), "the change is too large to send");
    EXPECT_EQ(client.shown(), doc);
    EXPECT_EQ(client.nextToken(), 1u);
    EXPECT_TRUE(client.pending().empty());
    EXPECT_TRUE(wire.take().empty());
}

TEST_F(ClientTest, MessagesOfTheOtherDirectionAndBadPayloads) {
    joinInStep(fiveBarrels());
    const MapDocument shown = client.shown();
    for (std::uint8_t kind : {2, 4, 6, 8, 9, 14, 17, 19, 22, 24, 25, 30, 35, 36})
        say(static_cast<SessionKind>(kind), Bytes{1, 2, 3});
    EXPECT_TRUE(client.takeEvents().empty());
    EXPECT_EQ(client.shown(), shown);
    say(SessionKind::Sequence, Bytes{1, 2});
    ASSERT_EQ(client.notices().size(), 1u);
    EXPECT_EQ(client.notices().back().rfind("A session message couldn't be read: session u32", 0), 0u)
        << client.notices().back();
    say(SessionKind::Base, Bytes{1, 0, 0, 0, 3, 0, 0, 0, 0, 1, 2});
    EXPECT_TRUE(client.inStep()); // a Base that can't be read changes nothing
}

TEST_F(ClientTest, RequestsLocksAndTakesOver) {
    joinInStep(fiveBarrels());
    const ElementKey a = elementKey(ElementKind::Wall, 1, 1), b = elementKey(ElementKind::Wall, 2, 2);
    LockTable table;
    table.take(5, {b}, 1);
    locks(table);
    client.sendPresence(77);
    const ElementKeys refused = client.requestLocks({a, b});
    EXPECT_EQ(refused, ElementKeys{b});
    EXPECT_EQ(client.locks().holder(a), 2u);
    EXPECT_EQ(client.locks().locks.at(a).time, 77u);
    auto sent = wire.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(decodeSessionLock(sent[0].message.payload.data(), sent[0].message.payload.size()), (SessionLock{1, {a}}));
    client.requestLocks({});
    sent = wire.take();
    EXPECT_EQ(decodeSessionLock(sent[0].message.payload.data(), sent[0].message.payload.size()), (SessionLock{2, {}}));
    client.requestLocks({a});
    wire.take();
    client.takeOver(b);
    sent = wire.take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].message.kind, static_cast<std::uint8_t>(SessionKind::ForceRelease));
    EXPECT_EQ(decodeSessionLock(sent[1].message.payload.data(), sent[1].message.payload.size()),
              (SessionLock{4, {a, b}}));
    say(SessionKind::LockGrant, encodeSessionLock({4, {a}}));
    const auto events = client.takeEvents();
    EXPECT_EQ(events.back().kind, SessionEventKind::LockAnswer);
    EXPECT_EQ(events.back().keys, ElementKeys{a});
}

TEST_F(ClientTest, RosterNamesRequestsProblemsAndOutgoingPayloads) {
    EXPECT_EQ(client.memberName(0), "the host");
    EXPECT_EQ(client.memberName(7), "editor 7");
    say(SessionKind::Roster, encodeSessionRoster({{0, 3, 0, false, "Hostess"}, {7, 2, 1, false, "Ann"}}));
    EXPECT_EQ(client.memberName(0), "Hostess");
    EXPECT_EQ(client.memberName(7), "Ann");
    say(SessionKind::EditRequest, encodeSessionEditRequest({4, "Bo", "please", true}));
    say(SessionKind::EditRequest, encodeSessionEditRequest({5, "Cy", "me too", true}));
    say(SessionKind::EditRequest, encodeSessionEditRequest({4, "Bo", "", false}));
    ASSERT_EQ(client.editRequests().size(), 1u);
    EXPECT_EQ(client.editRequests()[0].memberId, 5u);
    const auto events = client.takeEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_FALSE(events[2].asking);
    client.answerEditRequest(5, 2);
    EXPECT_TRUE(client.editRequests().empty());
    say(SessionKind::ScriptDiag, encodeSessionScriptDiag({1, false, {{3, 4, true, "boom"}}, "Hot reload: failed"}));
    EXPECT_EQ(client.scriptDiagnostics().summary, "Hot reload: failed");
    ASSERT_TRUE(client.scriptDiagnostics().diagnostics);
    EXPECT_EQ(client.scriptDiagnostics().diagnostics->size(), 1u);
    SessionLiveUnit unit;
    unit.name = "Jack";
    say(SessionKind::Live, encodeSessionLive({unit}));
    say(SessionKind::Live, encodeSessionLive({}));
    EXPECT_EQ(client.liveRevision(), 2u);
    EXPECT_TRUE(client.liveUnits().empty());
    say(SessionKind::Editors, encodeSessionEditors({{7, 12, 1}}));
    EXPECT_EQ(client.editors().size(), 1u);
    say(SessionKind::Park, encodeSessionPark({1, 0, 0, "Your character isn't in the game"}));
    const auto more = client.takeEvents();
    ASSERT_EQ(more.size(), 2u);
    EXPECT_EQ(more[0].kind, SessionEventKind::ScriptDiagnostics);
    EXPECT_EQ(more[0].diagnosticText, "Hot reload: failed");
    EXPECT_EQ(more[1].kind, SessionEventKind::Parked);
    EXPECT_EQ(more[1].text, "Your character isn't in the game");
    say(SessionKind::Problem, encodeSessionProblem({9, true, "no door"}));
    EXPECT_EQ(client.problems().at(9).text, "no door");
    say(SessionKind::Problem, encodeSessionProblem({9, false, ""}));
    EXPECT_TRUE(client.problems().empty());
    wire.take();
    client.publish(false);
    client.park(true, true, 3, 4);
    client.jumpIn(0x1234);
    const auto sent = wire.take();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(decodeSessionU32(sent[0].message.payload.data(), sent[0].message.payload.size()), 1u);
    EXPECT_EQ(decodeSessionPark(sent[1].message.payload.data(), sent[1].message.payload.size()),
              (SessionPark{3, 3, 4, ""}));
    EXPECT_EQ(decodeSessionU32(sent[2].message.payload.data(), sent[2].message.payload.size()), 0x1234u);
}

TEST_F(ClientTest, AttachingAndDetachingTheEditorsDocumentKeepsEveryEdit) {
    joinInStep(fiveBarrels());
    MapDocument editorDoc;
    const auto revision = client.docRevision();
    client.setShownDocument(&editorDoc);
    client.setShownDocument(&editorDoc);
    EXPECT_EQ(client.docRevision(), revision + 1);
    EXPECT_EQ(editorDoc, client.working());
    client.submit(moveObject(41, 123));
    EXPECT_EQ(editorDoc.objects.at(41).header.x, 123.0f);
    EXPECT_NE(client.working().objects.at(41).header.x, 123.0f);
    client.setShownDocument(nullptr);
    EXPECT_EQ(client.working().objects.at(41).header.x, 123.0f);
    EXPECT_EQ(&client.shown(), &client.working());
}

} // namespace
