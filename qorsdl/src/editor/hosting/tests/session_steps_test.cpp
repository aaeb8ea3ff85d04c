// The "session-" steps through the editor's runner, on its own and attached
// through the face to a session client whose host is scripted.

#include "qorsdl/src/editor/session_face/tests/face_fixture.h"

#include "qorsdl/src/editor/hosting/editor_hosting.h"

namespace qorsdl::editor::testing {
namespace {

// Object tools that only note the steps handed to them.
struct NotingTools : EditorTool {
    std::vector<std::string>* steps = nullptr;
    bool runStep(MapEditor&, const std::string& step) override {
        if (!step.starts_with("object:") && !step.starts_with("place:"))
            return false;
        steps->push_back(step);
        return true;
    }
};

SessionLiveUnit livePlayer(std::uint16_t id, const std::string& name, std::int16_t x, std::int16_t y) {
    SessionLiveUnit u;
    u.objectId = id;
    u.flags = 1;
    u.name = name;
    u.x = x;
    u.y = y;
    return u;
}

class StepsTest : public FaceTest {
protected:
    void SetUp() override {
        FaceTest::SetUp();
        EditorContext c = context();
        useHosting(c);
        c.objectTools = [this](MapEditor&) {
            auto made = std::make_unique<NotingTools>();
            made->steps = &toolSteps;
            return made;
        };
        open(std::move(c));
    }
    // The step run as the runner runs it; true when it came back to wait.
    bool run(const std::string& step) {
        editor->automationSteps.clear();
        editor->waitFrames = 0;
        editor->runStep(step);
        const bool waits = !editor->automationSteps.empty() && editor->automationSteps.front() == step;
        if (waits) {
            EXPECT_EQ(editor->waitFrames, 5);
        }
        return waits;
    }
    std::vector<std::string> toolSteps;
};

TEST_F(StepsTest, WithoutASessionTheStepsSaySo) {
    const std::pair<const char*, const char*> cases[] = {
        {"session-publish", "Not in a session: session-publish"},
        {"session-foo", "Not in a session: session-foo"},
        {"session-request:let me", "Not in a session: session-request:let me"},
        {"session-end:confirm", "No End the Session? prompt up: session-end:confirm"},
        {"sessionfoo", "No command sessionfoo (or it's disabled now)"},
        {"session", "No command session (or it's disabled now)"},
    };
    for (const auto& [step, status] : cases) {
        SCOPED_TRACE(step);
        EXPECT_FALSE(run(step));
        EXPECT_EQ(editor->statusText, status);
    }
    EXPECT_FALSE(editor->hosting->sessionStep(*editor, "sessionfoo"));
    for (const char* waiting : {"session-wait-synced", "session-wait-editor", "session-wait-request",
                                "session-place-near-me:Barrel", "session-camera-to:Bob", "session-follow:Bob"}) {
        SCOPED_TRACE(waiting);
        EXPECT_TRUE(run(waiting));
    }
}

TEST_F(StepsTest, WaitingForEditRightsAndThroughARound) {
    join(1);
    EXPECT_TRUE(run("session-wait-editor"));
    EXPECT_FALSE(run("session-wait-synced"));
    say(SessionKind::Role, encodeSessionRole({2, {}}));
    EXPECT_FALSE(run("session-wait-editor"));
    // A running round (the Hello's flag 4) holds it again.
    join(2, 2, 4);
    EXPECT_TRUE(run("session-wait-editor"));
    EXPECT_TRUE(run("session-wait-request"));
    request(5, "Ann", "please");
    EXPECT_FALSE(run("session-wait-request"));
}

TEST_F(StepsTest, PlacingNearOnesOwnCharacter) {
    join(2, 2);
    roster({{2, 2, 0, false, "Me"}, {3, 1, 1, false, "Bob"}});
    EXPECT_TRUE(run("session-place-near-me:Barrel"));
    say(SessionKind::Live, encodeSessionLive({livePlayer(7, "Bob", 10, 10), livePlayer(8, "Me", 1000, 2000)}));
    EXPECT_FALSE(run("session-place-near-me:Barrel"));
    EXPECT_EQ(toolSteps, (std::vector<std::string>{"object:Barrel", "place:1060,1980"}));
    EXPECT_EQ(editor->viewCentre, (std::array<float, 2>{1000, 2000}));
}

TEST_F(StepsTest, TheCameraTakesTheLaterNameAndFollowingTheFirst) {
    join(2);
    say(SessionKind::Live, encodeSessionLive({livePlayer(7, "Bob", 100, 200), livePlayer(8, "Bob", 300, 400)}));
    EXPECT_FALSE(run("session-camera-to:Bob"));
    EXPECT_EQ(editor->viewCentre, (std::array<float, 2>{300, 400}));
    EXPECT_TRUE(run("session-camera-to:Ann"));
    editor->updateLiveUnits({liveUnitOf(livePlayer(7, "Bob", 100, 200)), liveUnitOf(livePlayer(8, "Bob", 300, 400))});
    EXPECT_FALSE(run("session-follow:Bob"));
    EXPECT_TRUE(face->following);
    EXPECT_EQ(face->followedId, 7);
    EXPECT_EQ(editor->statusText, "Following Bob");
    EXPECT_TRUE(run("session-follow:Ann"));
    EXPECT_TRUE(run("session-jump:Ann"));
    sent();
    EXPECT_FALSE(run("session-jump:Bob"));
    EXPECT_FALSE(sent().empty());
}

TEST_F(StepsTest, TheSessionsOwnActions) {
    join(3);
    EXPECT_FALSE(run("session-foo"));
    EXPECT_EQ(editor->statusText, "No session step session-foo");
    EXPECT_FALSE(run("session-publish"));
    EXPECT_EQ(sent(), (std::vector<SessionKind>{SessionKind::Publish}));
    request(5, "Ann", "");
    request(6, "Bob", "");
    EXPECT_FALSE(run("session-approve-all"));
    EXPECT_EQ(sent(), (std::vector<SessionKind>{SessionKind::Answer, SessionKind::Answer}));
    EXPECT_FALSE(run("session-request:a note"));
    EXPECT_EQ(std::string(face->editRequestNote.data()), "a note");
    EXPECT_EQ(sent(), (std::vector<SessionKind>{SessionKind::AskToEdit}));
    face->sessionPanelOpen = false;
    EXPECT_FALSE(run("session-show"));
    EXPECT_TRUE(face->sessionPanelOpen);
    EXPECT_FALSE(run("session-playtest:start"));
    EXPECT_FALSE(run("session-playtest:end"));
    EXPECT_EQ(sent(), (std::vector<SessionKind>{SessionKind::PlayTest, SessionKind::PlayTest}));
}

TEST_F(StepsTest, PlayingHereGoesThroughTheLink) {
    int played = 0;
    link.playHere = [&] { ++played; };
    EXPECT_FALSE(run("session-play"));
    EXPECT_EQ(played, 0);
    join(2);
    EXPECT_FALSE(run("session-play"));
    EXPECT_EQ(played, 1);
}

TEST_F(StepsTest, SetupOpensTheDialogThatOnlySaysWhatItWouldHost) {
    EXPECT_FALSE(run("session-setup"));
    ASSERT_TRUE(editor->hosting->dialogVisible());
    ASSERT_TRUE(editor->onHostSession);
    EXPECT_FALSE(editor->onHostCancelled);
    SessionSetup s;
    s.sessionMapName = "mymap";
    editor->onHostSession(s);
    EXPECT_EQ(editor->statusText, "Would host mymap");
}

} // namespace
} // namespace qorsdl::editor::testing
