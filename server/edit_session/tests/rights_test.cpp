// Edit rights and settings, dispatch rules, paced sending and the mends of
// texts and floods from peers; the host's role, which only the player at
// the host has.
#include "director_fixture.h"

namespace qor::server::testing {
namespace {

class RightsTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        host.localPlayer = 1;
        joinAs(1, "Host");
        joinAs(2, "Vic");
        take(1);
    }
    std::vector<mapedit::SessionRole> roles(std::uint8_t id) {
        std::vector<mapedit::SessionRole> out;
        for (const auto& m : takeKind(id, SessionKind::Role))
            out.push_back(mapedit::decodeSessionRole(m.payload.data(), m.payload.size()));
        return out;
    }
    std::vector<mapedit::SessionEditRequest> requests(std::uint8_t id) {
        std::vector<mapedit::SessionEditRequest> out;
        for (const auto& m : takeKind(id, SessionKind::EditRequest))
            out.push_back(mapedit::decodeSessionEditRequest(m.payload.data(), m.payload.size()));
        return out;
    }
    void ask(std::uint8_t id, const std::string& note) {
        say(id, SessionKind::AskToEdit, mapedit::encodeSessionText(note));
        step();
    }
    void answerFor(std::uint32_t id, std::uint8_t decision) {
        say(1, SessionKind::Answer, mapedit::encodeSessionAnswer({id, decision}));
        step();
    }
};

TEST_F(RightsTest, AskAnswerAndRefusal) {
    ask(2, std::string(300, 'n'));
    auto r = requests(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].note, std::string(200, 'n'));
    EXPECT_TRUE(r[0].active);
    EXPECT_TRUE(logged("Vic asks to edit: " + std::string(200, 'n')));
    // A second request while one is open: nothing.
    ask(2, "again");
    EXPECT_TRUE(requests(1).empty());
    EXPECT_TRUE(roles(2).empty());

    answerFor(2, 0);
    r = requests(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FALSE(r[0].active);
    auto got = roles(2);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].notice, "The host said no");
    EXPECT_TRUE(logged("Vic was not given edit rights"));
}

TEST_F(RightsTest, AskAgainAfterAMinute) {
    ask(2, "");
    EXPECT_TRUE(logged("Vic asks to edit"));
    answerFor(2, 0);
    const std::uint32_t refusedAt = clock;
    roles(2);
    clock = refusedAt + 60000 - 1 - 10;
    ask(2, "x");
    auto got = roles(2);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].notice, "Wait a minute before asking again");
    clock = refusedAt + 60000 - 10;
    ask(2, "x");
    EXPECT_TRUE(director->members().at(2).pendingRequest);
}

TEST_F(RightsTest, NoAnswerAcrossTheWrap) {
    make();
    host = FakeHost();
    host.localPlayer = 1;
    clock = 0xFFFFFFFFu - 1000;
    joinAs(1, "Host");
    joinAs(2, "Vic");
    ask(2, "n");
    const std::uint32_t at = clock;
    take(2);
    stepAt(at + 119999);
    EXPECT_TRUE(director->members().at(2).pendingRequest);
    stepAt(at + 120000);
    EXPECT_FALSE(director->members().at(2).pendingRequest);
    auto got = roles(2);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].notice, "No answer");
    // Not refused: may ask again at once.
    ask(2, "n");
    EXPECT_TRUE(director->members().at(2).pendingRequest);
}

TEST_F(RightsTest, GrantRevokeAndAlwaysEditors) {
    auto c = workshopConfig();
    int calls = 0;
    std::vector<std::string> last;
    c.alwaysEditors = {"Vic"};
    c.alwaysEditorsChanged = [&](const std::vector<std::string>& l) {
        ++calls;
        last = l;
    };
    make(c);
    host = FakeHost();
    host.localPlayer = 1;
    joinAs(1, "Host");
    joinAs(2, "Other");
    // Yes without an open request: editor, and the withdrawn request still goes out.
    answerFor(2, 1);
    EXPECT_EQ(director->members().at(2).role, EditSessionDirector::Editor);
    auto r = requests(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FALSE(r[0].active);
    EXPECT_EQ(r[0].note, "");
    EXPECT_EQ(roles(2).back().notice, "You can now edit");
    EXPECT_TRUE(logged("Other can now edit"));
    EXPECT_EQ(calls, 0);
    // Always: the name is added once.
    answerFor(2, 2);
    answerFor(2, 2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(last, (std::vector<std::string>{"Vic", "Other"}));

    say(1, SessionKind::Revoke, mapedit::encodeSessionU32(2));
    step();
    EXPECT_EQ(director->members().at(2).role, EditSessionDirector::Viewer);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(last, (std::vector<std::string>{"Vic"}));
    EXPECT_EQ(roles(2).back().notice, "Your edit rights were revoked");
    EXPECT_TRUE(logged("Other's edit rights were revoked (the host revoked it)"));
    // Revoking a viewer or the host: nothing sent.
    take(2);
    say(1, SessionKind::Revoke, mapedit::encodeSessionU32(2));
    say(1, SessionKind::Revoke, mapedit::encodeSessionU32(1));
    step();
    EXPECT_TRUE(take(2).empty());
    EXPECT_EQ(director->members().at(1).role, EditSessionDirector::Host);
}

TEST_F(RightsTest, AnswersAndRevokesForBadIdsAreIgnored) {
    for (std::uint32_t id : {256u + 2u, 300u, 77u, 0xFFFFFFFFu}) {
        answerFor(id, 1);
        say(1, SessionKind::Revoke, mapedit::encodeSessionU32(id));
        step();
    }
    EXPECT_EQ(director->members().at(2).role, EditSessionDirector::Viewer);
    EXPECT_TRUE(requests(1).empty());
    // An editor's answer is not the host's.
    say(2, SessionKind::Answer, mapedit::encodeSessionAnswer({2, 1}));
    step();
    EXPECT_EQ(director->members().at(2).role, EditSessionDirector::Viewer);
}

TEST_F(RightsTest, Settings) {
    ask(2, "n");
    take(1);
    take(2);
    // Bit 0 unchanged (on), taking editors off, unknown bits dropped.
    say(1, SessionKind::Settings, mapedit::encodeSessionSettings({false, 0xFF}));
    step();
    EXPECT_TRUE(host.cantDieCalls.empty());
    EXPECT_FALSE(logged("Players can die"));
    const auto got = take(2);
    // Closed with its reason before the new Hello.
    std::vector<std::uint8_t> seen;
    for (const auto& m : got)
        if (m.kind == k(SessionKind::Role) || m.kind == k(SessionKind::Hello))
            seen.push_back(m.kind);
    EXPECT_EQ(seen, (std::vector<std::uint8_t>{k(SessionKind::Role), k(SessionKind::Hello)}));
    for (const auto& m : got)
        if (m.kind == k(SessionKind::Hello)) {
            const auto h = mapedit::decodeSessionHello(m.payload.data(), m.payload.size());
            EXPECT_EQ(h.flags, 0x1B);
            EXPECT_FALSE(h.othersMayEdit);
        }
    EXPECT_FALSE(director->members().at(2).pendingRequest);
    ask(2, "n");
    EXPECT_EQ(roles(2).back().notice, "The host isn't taking editors");

    say(1, SessionKind::Settings, mapedit::encodeSessionSettings({true, 0x02}));
    step();
    EXPECT_EQ(host.cantDieCalls, std::vector<bool>{false});
    EXPECT_TRUE(logged("Players can die"));
    EXPECT_FALSE(director->config().autoPublish);
    EXPECT_FALSE(director->config().liveCreatures);
    // From an editor: ignored.
    director->grant(host, 2, false);
    say(2, SessionKind::Settings, mapedit::encodeSessionSettings({false, 0x1B}));
    step();
    EXPECT_TRUE(director->config().takingEditors);
}

TEST_F(RightsTest, DispatchRules) {
    // Unknown kinds and other kinds from members that haven't joined.
    host.add(3, "fresh");
    step();
    const std::uint32_t before = clock;
    say(3, SessionKind::AskToEdit, mapedit::encodeSessionText("x"));
    step();
    EXPECT_EQ(director->members().at(3).lastHeard, 0u);
    say(2, static_cast<SessionKind>(40), {});
    step();
    EXPECT_EQ(director->members().at(2).lastHeard, clock);
    EXPECT_GT(clock, before);
    // Presence: viewers ignored; editors relayed unreliably to the other
    // joined members only.
    say(2, SessionKind::Presence, mapedit::encodeSessionPresence({0, 1, 2, 0, 0, 1}));
    step();
    EXPECT_TRUE(host.unreliable[1].empty());
    director->grant(host, 2, false);
    say(2, SessionKind::Presence, mapedit::encodeSessionPresence({99, 1, 2, 0, 0, 1}));
    step();
    ASSERT_EQ(host.unreliable[1].size(), 1u);
    EXPECT_TRUE(host.unreliable[2].empty());
    EXPECT_TRUE(host.unreliable[3].empty());
    const auto p = assemble(host.unreliable[1]);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(mapedit::decodeSessionPresence(p[0].payload.data(), p[0].payload.size()).memberId, 2u);
}

TEST_F(RightsTest, BroadcastExceptAndEditorsOnly) {
    take(2);
    director->broadcast(host, SessionKind::Text, mapedit::encodeSessionText("a"), 256 + 1);
    EXPECT_TRUE(take(1).empty());
    EXPECT_EQ(take(2).size(), 1u);
    director->broadcast(host, SessionKind::Text, mapedit::encodeSessionText("b"), 1);
    EXPECT_EQ(take(1).size(), 1u);
    EXPECT_EQ(take(2).size(), 1u);
    director->broadcast(host, SessionKind::Text, mapedit::encodeSessionText("c"), 0, true);
    EXPECT_EQ(take(1).size(), 1u);
    EXPECT_TRUE(take(2).empty());
}

TEST_F(RightsTest, ChunksAndBacklog) {
    host.reliable[2].clear();
    director->sendTo(host, 2, SessionKind::Text, Bytes(900, 'x'));
    EXPECT_EQ(host.reliable[2].size(), 1u);
    host.reliable[2].clear();
    director->sendTo(host, 2, SessionKind::Text, Bytes(901, 'x'));
    ASSERT_EQ(host.reliable[2].size(), 2u);
    EXPECT_EQ(host.reliable[2][0][1], mapedit::sessionChunkKind);
    EXPECT_EQ(host.reliable[2][1][1], mapedit::sessionChunkKind);
    host.reliable[2].clear();

    host.backlogs[2] = 20;
    for (int i = 0; i < 3; ++i)
        director->sendTo(host, 2, SessionKind::Text, mapedit::encodeSessionText(std::to_string(i)));
    step();
    EXPECT_TRUE(host.reliable[2].empty());
    EXPECT_EQ(director->members().at(2).outgoing.size(), 3u);
    host.backlogs[2] = 19;
    step();
    const auto got = take(2);
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mapedit::decodeSessionText(got[i].payload.data(), got[i].payload.size()), std::to_string(i));
}

TEST_F(RightsTest, TextsFromPeersInTheLog) {
    make();
    host = FakeHost();
    host.localPlayer = 1;
    joinAs(1, "Host");
    const std::string name = "Evil\n\x7F" + std::string(70, 'a');
    joinAs(2, name);
    EXPECT_TRUE(logged("Evil??" + std::string(58, 'a') + " joined the session as viewer"));
    // 199 ASCII bytes and a two-byte character: the cut keeps the character out.
    const std::string note = std::string(199, 'n') + "\xC3\xA9" + "tail";
    ask(2, note);
    auto r = requests(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].note, std::string(199, 'n'));
    EXPECT_TRUE(logged("Evil??" + std::string(58, 'a') + " asks to edit: " + std::string(199, 'n')));
}

TEST_F(RightsTest, BadMessagesAreDroppedAndTheStepGoesOn) {
    say(2, SessionKind::AskToEdit, {1});                                      // a text cut short
    say(1, SessionKind::Answer, {1, 2, 3});                                   // an answer cut short
    director->queueIncoming(77, Bytes{mapedit::sessionMessageCode, 2, 0, 0}); // no such member
    say(2, SessionKind::AskToEdit, mapedit::encodeSessionText("fine"));
    step();
    EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                            [](const std::string& l) { return l.rfind("a message dropped: ", 0) == 0; }),
              2);
    EXPECT_FALSE(director->members().contains(77));
    EXPECT_TRUE(director->members().at(2).pendingRequest);
}

TEST_F(RightsTest, FloodsAreCut) {
    const Bytes junk{mapedit::sessionMessageCode, 40, 0, 0};
    for (std::size_t i = 0; i < EditSessionDirector::inMessagesPerFrame + 10; ++i)
        director->queueIncoming(2, junk);
    EXPECT_EQ(EditSessionDirectorTestAccess::incomingCount(*director), EditSessionDirector::inMessagesPerFrame);
    EXPECT_TRUE(logged("messages of Vic dropped: too many"));
    EXPECT_EQ(std::count(logLines.begin(), logLines.end(), "messages of Vic dropped: too many"), 1);
    step();
    EXPECT_EQ(EditSessionDirectorTestAccess::incomingCount(*director), 0u);
    // The next frame takes messages again; bytes count too.
    director->queueIncoming(2, junk);
    EXPECT_EQ(EditSessionDirectorTestAccess::incomingCount(*director), 1u);
    const Bytes big(EditSessionDirector::inBytesPerFrame, 0);
    director->queueIncoming(2, big);
    EXPECT_EQ(EditSessionDirectorTestAccess::incomingCount(*director), 1u);
}

// A director on a maps folder of the test's own (a host's publish may
// rewrite it) that lets Helper and Hal edit whenever they join.
class HostRoleTest : public DirectorTest {
protected:
    testdata::TempFolder folder{"qor-host-role"};

    void SetUp() override {
        EditSessionDirector::Config c = workshopConfigIn(folder.path());
        c.alwaysEditors = {"Helper", "Hal"};
        make(std::move(c));
    }
    std::uint8_t role(std::uint8_t id) const { return director->members().at(id).role; }
};

TEST_F(HostRoleTest, OnADedicatedHostNobodyIsTheHostWhateverTheirName) {
    for (const char* name : {"QoRPlayer", "Host", ""})
        joinAs(static_cast<std::uint8_t>(10 + std::string(name).size()), name);
    for (const auto& [id, m] : director->members())
        EXPECT_EQ(m.role, EditSessionDirector::Viewer) << m.name;
}

TEST_F(HostRoleTest, ThePlayerAtTheHostIsTheHostAndAPeerOfTheSameNameIsNot) {
    host.localPlayer = 1;
    joinAs(1, "Hal");
    joinAs(2, "Hal"); // a peer who calls himself what the host's player is called
    joinAs(3, "Helper");
    joinAs(4, "helper");
    joinAs(5, "Vee");
    EXPECT_EQ(role(1), EditSessionDirector::Host);
    // The always-editors list gives edit rights by name, never the host's.
    EXPECT_EQ(role(2), EditSessionDirector::Editor);
    EXPECT_EQ(role(3), EditSessionDirector::Editor);
    EXPECT_EQ(role(4), EditSessionDirector::Viewer);
    EXPECT_TRUE(logged("Hal joined the session as host"));
    EXPECT_TRUE(logged("Hal joined the session as editor"));

    say(5, SessionKind::AskToEdit, mapedit::encodeSessionText("please"));
    say(3, SessionKind::LockRequest,
        mapedit::encodeSessionLock({1, {mapedit::elementKey(mapedit::ElementKind::Wall, 4, 4)}}));
    step();
    EXPECT_EQ(takeKind(2, SessionKind::EditRequest).size(), 1u);

    // What only the host may send, from the peer of the host's name.
    const std::uint32_t id = director->working().objects.begin()->first;
    say(2, SessionKind::EditOp, op(1, mapedit::Edit{"Move", {mapedit::MoveObjectsOp{{{id, 40, 40}}}}}));
    step();
    say(2, SessionKind::Revoke, mapedit::encodeSessionU32(3));
    say(2, SessionKind::Answer, mapedit::encodeSessionAnswer({5, 1}));
    say(2, SessionKind::Settings, mapedit::encodeSessionSettings({false, 0}));
    say(2, SessionKind::Publish, mapedit::encodeSessionU32(0));
    say(2, SessionKind::Publish, mapedit::encodeSessionU32(1));
    say(2, SessionKind::PlayTest, mapedit::encodeSessionPlayTest({true, 0x100, true}));
    say(2, SessionKind::ForceRelease,
        mapedit::encodeSessionElement(mapedit::elementKey(mapedit::ElementKind::Wall, 4, 4)));
    step();
    EXPECT_EQ(role(3), EditSessionDirector::Editor);
    EXPECT_TRUE(director->members().at(5).pendingRequest);
    EXPECT_TRUE(director->config().takingEditors);
    EXPECT_TRUE(director->config().playersCantDie);
    EXPECT_EQ(director->version(), 1u);
    EXPECT_TRUE(director->dirty());
    EXPECT_FALSE(director->playTest());
    EXPECT_EQ(director->locks().holder(mapedit::elementKey(mapedit::ElementKind::Wall, 4, 4)), 3u);
    EXPECT_TRUE(host.mapChanges.empty());

    // From the host's own member the same is done.
    say(1, SessionKind::Revoke, mapedit::encodeSessionU32(3));
    say(1, SessionKind::Answer, mapedit::encodeSessionAnswer({5, 1}));
    step();
    EXPECT_EQ(role(3), EditSessionDirector::Viewer);
    EXPECT_EQ(role(5), EditSessionDirector::Editor);
}

} // namespace
} // namespace qor::server::testing
