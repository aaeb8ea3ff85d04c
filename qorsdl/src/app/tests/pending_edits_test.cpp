// The session's unpublished edits over the game's map: what is logged and
// when, the overlay's going with the session, a loaded map the document
// reader refuses, a difference that throws, and that an unchanged frame
// neither reads the map again nor works the difference out.
#include "qorsdl/src/app/pending_edits.h"
#include "mapedit/document/read_document.h"
#include "mapedit/edits/edit_codec.h"
#include "mapedit/session/session_document.h"
#include "mapedit/session/session_messages.h"
#include "mapedit/session/session_packets.h"
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/tests/live_app_rig.h"
#include "qorsdl/src/map_view/map_view.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qorsdl {
namespace {

using qor::mapedit::SessionKind;

int differences = 0;

qor::mapedit::PendingDiff countedDiff(const qor::mapedit::MapDocument& a, const qor::mapedit::MapDocument& b,
                                      const qor::things::ThingDb& things) {
    ++differences;
    return qor::mapedit::diffDocuments(a, b, things);
}

qor::mapedit::PendingDiff failingDiff(const qor::mapedit::MapDocument&, const qor::mapedit::MapDocument&,
                                      const qor::things::ThingDb&) {
    ++differences;
    throw std::runtime_error("no room for the differences");
}

// The fixture's Estate shown by the game, and a session client in step
// with a host whose working copy starts as that map.
class PendingEditsOverSession : public test::LiveAppRig {
public:
    PendingEditsOverSession() {
        differences = 0;
        startTapped();
        app.process.shownMap = qor::map::MapFile::load(game.path() / "maps" / "Estate" / "Estate.map");
        app.process.mapView = std::make_unique<MapView>(app.process.shownMap, app.process.things, *app.process.thingArt,
                                                        app.process.modifiers, 1);
        const qor::mapedit::MapDocument doc = qor::mapedit::readDocument(app.process.shownMap, app.process.things);
        say(SessionKind::Hello, qor::mapedit::encodeSessionHello({0, 1, true, 0, 2, "Estate"}));
        app.editing.sessionClient->join();
        say(SessionKind::Base,
            qor::mapedit::encodeSessionBase({1, qor::mapedit::encodeSessionDocument(doc, app.process.things)}));
        say(SessionKind::LockList, qor::mapedit::encodeLockTable({}));
        say(SessionKind::Sequence, qor::mapedit::encodeSessionU32(0));
        say(SessionKind::Role, qor::mapedit::encodeSessionRole({2, {}}));
    }
    ~PendingEditsOverSession() override {
        app.editing.sessionClient.reset();
        app.process.mapView.reset();
    }
    void say(SessionKind kind, const Bytes& payload) {
        for (const Bytes& p :
             qor::mapedit::sessionPackets(static_cast<std::uint8_t>(kind), payload.data(), payload.size(), hostCounter))
            app.editing.sessionClient->readMessages(p);
    }
    // Another member's edit, committed by the host: a wall at (60, 60), or
    // none there.
    void otherMembersWall(bool placed, std::uint8_t x = 60) {
        qor::mapedit::WallChange change;
        change.cell = {x, 60};
        if (placed) {
            qor::mapedit::WallState state;
            state.wall.x = x;
            state.wall.y = 60;
            change.state = state;
        }
        const qor::mapedit::Edit edit{placed ? "Place 1 wall" : "Erase 1 wall", {qor::mapedit::WallsOp{{change}}}};
        say(SessionKind::Committed, qor::mapedit::encodeSessionCommitted(
                                        {++sequence, 7, 0, false, qor::mapedit::encodeEdit(edit, app.process.things)}));
    }
    // Frames, and the pending-edits lines they logged.
    std::vector<std::string> frames(int count, PendingDiffer differ = countedDiff) {
        const std::size_t before = log.lines.size();
        for (int i = 0; i < count; ++i)
            showPendingEdits(app.editing, differ);
        std::vector<std::string> out;
        for (std::size_t i = before; i < log.lines.size(); ++i)
            if (log.lines[i].rfind("pending edits:", 0) == 0)
                out.push_back(log.lines[i]);
        return out;
    }
    using Lines = std::vector<std::string>;
    std::uint32_t hostCounter = 0;
    std::uint32_t sequence = 0;
};

TEST_F(PendingEditsOverSession, CountsOnceAChangeZerosOnceAndAgainForAnotherMode) {
    ASSERT_TRUE(app.editing.sessionClient->inStep());
    // Shaded, nothing pending: no line, and one difference for every frame.
    EXPECT_EQ(frames(3), Lines{});
    EXPECT_EQ(differences, 1);
    EXPECT_FALSE(app.process.mapView->showsPending());

    otherMembersWall(true);
    EXPECT_EQ(frames(3), Lines{"pending edits: 1 walls, 0 tiles, 0 things (Shaded)"});
    EXPECT_EQ(differences, 2);
    EXPECT_TRUE(app.process.mapView->showsPending());
    // The loaded map was read once, for the view it was read for.
    const qor::mapedit::MapDocument* read = app.editing.pendingEdits.document.get();
    ASSERT_NE(read, nullptr);

    // The console's mode switch: the same counts, said again.
    app.process.settings.pendingChanges = 1;
    EXPECT_EQ(frames(2), Lines{"pending edits: 1 walls, 0 tiles, 0 things (As final)"});
    app.process.settings.pendingChanges = 2;
    EXPECT_EQ(frames(2), Lines{"pending edits: 1 walls, 0 tiles, 0 things (Hidden)"});
    app.process.settings.pendingChanges = 0;
    EXPECT_EQ(frames(1), Lines{"pending edits: 1 walls, 0 tiles, 0 things (Shaded)"});

    // Nothing pending any more: the zeros once, the overlay gone.
    otherMembersWall(false);
    EXPECT_EQ(frames(3), Lines{"pending edits: 0 walls, 0 tiles, 0 things (Shaded)"});
    EXPECT_FALSE(app.process.mapView->showsPending());
    EXPECT_EQ(differences, 6);
    EXPECT_EQ(app.editing.pendingEdits.document.get(), read);
}

// Ten walls the host places one after another, each committed in a frame
// of its own: the line counts each of them, and one taken away again.
TEST_F(PendingEditsOverSession, TheCountFollowsEveryCommit) {
    app.process.settings.pendingChanges = 1;
    EXPECT_EQ(frames(1), Lines{"pending edits: 0 walls, 0 tiles, 0 things (As final)"});
    for (std::uint8_t i = 1; i <= 10; ++i) {
        otherMembersWall(true, static_cast<std::uint8_t>(60 + 2 * i));
        EXPECT_EQ(frames(2), Lines{"pending edits: " + std::to_string(i) + " walls, 0 tiles, 0 things (As final)"});
    }
    EXPECT_TRUE(app.process.mapView->showsPending());
    otherMembersWall(false, 62);
    EXPECT_EQ(frames(1), Lines{"pending edits: 9 walls, 0 tiles, 0 things (As final)"});
}

// An editor attached to the session keeps the session's document as it
// stands; the client's own copy is left as it was at the attach.
TEST_F(PendingEditsOverSession, AnAttachedEditorsDocumentIsTheSessions) {
    qor::mapedit::MapDocument editorsDocument;
    app.editing.sessionClient->setShownDocument(&editorsDocument);
    EXPECT_EQ(frames(2), Lines{});
    otherMembersWall(true);
    EXPECT_EQ(frames(2), Lines{"pending edits: 1 walls, 0 tiles, 0 things (Shaded)"});
    app.editing.sessionClient->setShownDocument(nullptr);
}

TEST_F(PendingEditsOverSession, StartingAsFinalSaysTheZerosAtTheFirstFrame) {
    app.process.settings.pendingChanges = 1;
    EXPECT_EQ(frames(3), Lines{"pending edits: 0 walls, 0 tiles, 0 things (As final)"});
}

TEST_F(PendingEditsOverSession, LeavingTheSessionTakesTheOverlayAway) {
    otherMembersWall(true);
    ASSERT_EQ(frames(1).size(), 1u);
    ASSERT_TRUE(app.process.mapView->showsPending());

    // The session client gone (its game left): the overlay goes from the
    // same map, and nothing is kept for the next session.
    app.editing.sessionClient.reset();
    EXPECT_EQ(frames(2), Lines{});
    EXPECT_FALSE(app.process.mapView->showsPending());
    EXPECT_EQ(app.editing.pendingEdits.document, nullptr);
    EXPECT_FALSE(app.editing.pendingEdits.overlayShown);

    // Another map's view has no overlay to take away: it is left alone.
    app.editing.pendingEdits.overlayShown = true;
    app.process.mapView = std::make_unique<MapView>(app.process.shownMap, app.process.things, *app.process.thingArt,
                                                    app.process.modifiers, 1);
    frames(1);
    EXPECT_FALSE(app.editing.pendingEdits.overlayShown);
}

TEST_F(PendingEditsOverSession, ARefusedMapIsSaidOnceAndThePublishedCopyStandsIn) {
    app.process.shownMap.sections.push_back({"Bogus", {}});
    otherMembersWall(true);
    const Lines lines = frames(3);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "pending edits: the loaded map as a document: map editor: unknown section Bogus (the game can't load "
              "this map) (the published copy instead)");
    // Against the published copy the host gave: the same one wall.
    EXPECT_EQ(lines[1], "pending edits: 1 walls, 0 tiles, 0 things (Shaded)");
    EXPECT_EQ(app.editing.pendingEdits.document, nullptr);
    EXPECT_TRUE(app.process.mapView->showsPending());
    // Not read again for another change of the working copy.
    otherMembersWall(false);
    EXPECT_EQ(frames(2), Lines{"pending edits: 0 walls, 0 tiles, 0 things (Shaded)"});
}

TEST_F(PendingEditsOverSession, AFailingDifferenceIsSaidOnceAChangeAndLeavesTheLastOverlay) {
    otherMembersWall(true);
    ASSERT_EQ(frames(1).size(), 1u);
    ASSERT_TRUE(app.process.mapView->showsPending());
    otherMembersWall(false);
    EXPECT_EQ(frames(3, failingDiff), Lines{"pending edits: no room for the differences"});
    EXPECT_TRUE(app.process.mapView->showsPending());
    EXPECT_TRUE(app.editing.pendingEdits.overlayShown);
    otherMembersWall(true);
    EXPECT_EQ(frames(3, failingDiff), Lines{"pending edits: no room for the differences"});
    EXPECT_EQ(differences, 3);
    // Working again at the next change.
    otherMembersWall(false);
    EXPECT_EQ(frames(2), Lines{"pending edits: 0 walls, 0 tiles, 0 things (Shaded)"});
    EXPECT_FALSE(app.process.mapView->showsPending());
}

} // namespace
} // namespace qorsdl
