// Attaching and detaching, the client's events as status texts and history
// fixes, the selection's locks, the pending overlay and the script reload.

#include "qorsdl/src/editor/session_face/tests/face_fixture.h"

#include "qorsdl/src/editor/ui/editor_window.h"
#include "qorsdl/src/map_view/tests/scene_fixture.h"

#include "qor/tables/modifier_db.h"

#include <fstream>
#include <iterator>
#include "qorsdl/src/draw/thing_art.h"

namespace qorsdl::editor::testing {
namespace {

TEST_F(FaceTest, AttachingJoinsAndDetachingKeepsTheDocument) {
    open();
    editor->apply(addBarrel(editor->document.nextObjectId));
    link.hosting = true;
    editor->attachSession(&client, link);
    EXPECT_EQ(editor->statusText, "Joining the session...");
    EXPECT_TRUE(editor->hostsSession);
    EXPECT_EQ(editor->history.position, 0u);
    EXPECT_TRUE(editor->mapName.empty());
    editor->viewPlaced = true; // the view of the map open before
    join(2, 7);
    EXPECT_EQ(editor->statusText, "In step with the session: mymap");
    // The view is placed again, on the session's map.
    EXPECT_FALSE(editor->viewPlaced);
    EXPECT_EQ(editor->mapName, "mymap");
    EXPECT_EQ(face->memberId, 7u);
    EXPECT_EQ(editor->ownEditorId, 7u);
    EXPECT_EQ(editor->document.objects.size(), 5u);

    ASSERT_TRUE(editor->apply(moveObject(41, 500)));
    editor->selection.objects = {41};
    const auto revision = editor->history.revision;
    editor->attachSession(nullptr, {});
    EXPECT_EQ(editor->session, nullptr);
    EXPECT_FALSE(editor->hostsSession);
    EXPECT_EQ(editor->statusText, "The session ended: the map stays here as an unsaved copy (Save As keeps it)");
    EXPECT_EQ(editor->document.objects.at(41).header.x, 500);
    EXPECT_TRUE(editor->selection.empty());
    EXPECT_TRUE(editor->pendingOps.empty());
    EXPECT_EQ(editor->history.position, 0u);
    EXPECT_GT(editor->history.revision, revision);
    EXPECT_EQ(editor->ownEditorId, 0u);
    EXPECT_TRUE(editor->hasUnsavedChanges());
    // The client went back to its own copy: the editor's document is its own.
    commit(1, 3, 0, moveObject(42, 900));
    EXPECT_EQ(editor->document.objects.at(42).header.x, fiveBarrels().objects.at(42).header.x);
    // Detaching twice does nothing.
    editor->setStatus("x");
    editor->attachSession(nullptr, {});
    EXPECT_EQ(editor->statusText, "x");
}

// A member's own map of the session's name stays as it was when the copy
// the ended session left is saved: Save asks for a name, and that name
// replaces the map only after a question.
TEST_F(FaceTest, SavingTheCopyAnEndedSessionLeftKeepsTheMembersOwnMapOfThatName) {
    open();
    editor->apply(addBarrel(editor->document.nextObjectId));
    ASSERT_TRUE(editor->saveAs("mymap")) << editor->problemText;
    const std::filesystem::path folder = user.path() / "maps" / "mymap";
    const auto files = [&] {
        std::vector<std::string> out;
        for (const char* ext : {".map", ".qxz", ".qxe"}) {
            std::ifstream in(folder / (std::string("mymap") + ext), std::ios::binary);
            out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return out;
    };
    const std::vector<std::string> own = files();
    ASSERT_FALSE(own[0].empty());

    join(2, 7); // the host's map of the same name
    ASSERT_EQ(editor->mapName, "mymap");
    ASSERT_TRUE(editor->apply(moveObject(41, 500)));
    editor->attachSession(nullptr, {}); // the host ended the session
    EXPECT_EQ(editor->windowTitle().find("mymap -"), std::string::npos) << editor->windowTitle();

    int after = 0;
    editor->saveThen([&] { ++after; }); // Ctrl+S, or Save in Unsaved Changes
    EXPECT_TRUE(editor->saveAsOpen);
    EXPECT_STRNE(editor->saveAsName.data(), "mymap");
    EXPECT_EQ(files(), own);
    // The name typed in Save As is the member's own map's: asked first.
    EXPECT_FALSE(editor->saveAsAfterAsking("mymap"));
    ASSERT_TRUE(editor->question);
    EXPECT_TRUE(editor->answerQuestion("Cancel"));
    EXPECT_EQ(files(), own);
    EXPECT_EQ(after, 0);
    EXPECT_TRUE(editor->hasUnsavedChanges());
    // Another name keeps both.
    editor->afterSave = [&] { ++after; };
    ASSERT_TRUE(editor->saveAsAfterAsking("copy1")) << editor->problemText;
    EXPECT_EQ(after, 1);
    EXPECT_EQ(files(), own);
    EXPECT_EQ(editor->mapPath, user.path() / "maps" / "copy1" / "copy1.map");
}

TEST_F(FaceTest, WithoutAFaceMakerTheEditorStaysOnItsOwn) {
    EditorContext c = context();
    c.sessionFace = nullptr;
    open(std::move(c));
    editor->attachSession(&client, link);
    EXPECT_EQ(editor->session, nullptr);
}

// A refused or dropped own edit steps the history back when it is the
// newest step; an older one only forgets its token, so it stays undoable.
TEST_F(FaceTest, ADroppedNewestStepStepsBackAndAnOlderOneStays) {
    struct Case {
        std::uint32_t removed; // the object another editor removes
        std::uint64_t position;
        std::map<std::uint32_t, std::uint64_t> left;
    };
    for (const Case& c : {Case{42, 1, {{1, 0}}}, Case{41, 2, {{2, 1}}}}) {
        SCOPED_TRACE(c.removed);
        editor.reset();
        join(2);
        ASSERT_TRUE(editor->apply(moveObject(41, 600)));
        ASSERT_TRUE(editor->apply(moveObject(42, 700)));
        ASSERT_EQ(editor->pendingOps.size(), 2u);
        const std::uint32_t base = client.sequence();
        // By the host itself, whose commits say nothing of their own.
        commit(base + 1, 0, 0, Edit{"Remove", {RemoveObjectsOp{{c.removed}}}});
        editor->frame();
        EXPECT_TRUE(editor->statusText.starts_with("Undone (another's edit came first): ")) << editor->statusText;
        EXPECT_EQ(editor->history.position, c.position);
        // The tokens are 1 and 2 on a fresh client join; what is left is the other one.
        EXPECT_EQ(editor->pendingOps.size(), 1u);
        editor->pendingOps.clear();
    }
}

TEST_F(FaceTest, ARejectedNewestStepStepsBack) {
    join(2);
    ASSERT_TRUE(editor->apply(moveObject(41, 600)));
    const std::uint32_t token = editor->pendingOps.begin()->first;
    say(SessionKind::Rejected, encodeSessionRejected({token, 1, "object 41 is held"}));
    editor->frame();
    EXPECT_EQ(editor->statusText, "Refused by the host: object 41 is held");
    EXPECT_EQ(editor->history.position, 0u);
    EXPECT_TRUE(editor->pendingOps.empty());
    EXPECT_EQ(editor->document.objects.at(41).header.x, fiveBarrels().objects.at(41).header.x);
}

// A commit byte for byte like the step leaves the history alone; a
// renumbered one takes the step's place, keeping its label.
TEST_F(FaceTest, AnOwnCommitReplacesItsStepOnlyWhenTheHostChangedIt) {
    join(2);
    const std::uint32_t id = editor->document.nextObjectId;
    ASSERT_TRUE(editor->apply(addBarrel(id, 300)));
    ASSERT_TRUE(editor->apply(moveObject(41, 650)));
    const auto before = editor->history.steps;
    const std::uint32_t first = editor->pendingOps.begin()->first;
    // The placing comes back as sent.
    commit(1, 2, first, client.pending().front().sent);
    editor->frame();
    EXPECT_EQ(editor->history.steps[0].edit, before[0].edit);
    EXPECT_EQ(editor->pendingOps.count(first), 0u);

    editor.reset();
    client.setShownDocument(nullptr);
    join(2);
    const std::uint32_t fresh = editor->document.nextObjectId;
    ASSERT_TRUE(editor->apply(addBarrel(fresh, 300)));
    const std::uint32_t token = editor->pendingOps.begin()->first;
    // The host gave the new barrel another id.
    commit(client.sequence() + 1, 2, token, addBarrel(fresh + 10, 300));
    editor->frame();
    ASSERT_EQ(editor->history.steps.size(), 1u);
    const auto& step = editor->history.steps[0];
    EXPECT_EQ(step.edit.label, "Place Barrel");
    ASSERT_EQ(step.edit.ops.size(), 1u);
    EXPECT_EQ(std::get<AddObjectsOp>(step.edit.ops[0]).objects.at(0).id, fresh + 10);
    EXPECT_TRUE(editor->pendingOps.empty());
}

TEST_F(FaceTest, LocksOfOthersLetGoOfTheSelection) {
    struct Case {
        int takenByOthers;
        const char* status;
    };
    for (const Case c : {Case{1, "1 item let go: being edited by others"},
                         Case{3, "3 items let go: being edited by others"}, Case{0, "before"}}) {
        SCOPED_TRACE(c.takenByOthers);
        editor.reset();
        join(2);
        Selection chosen;
        for (std::uint8_t x = 10; x < 14; ++x) {
            editor->document.walls[{x, 20}] = qor::map::Wall{x, 20, 0, 0, 0, 100, 0};
            chosen.walls.insert({x, 20});
        }
        editor->selection = chosen;
        editor->holdElement({6, 0, 0, "*"}, true);
        LockTable table;
        for (int i = 0; i < c.takenByOthers; ++i)
            table.locks[{1, 10 + i, 20, {}}] = {3, 1};
        if (c.takenByOthers > 0)
            table.locks[{6, 0, 0, "*"}] = {3, 1};
        editor->setStatus("before");
        lockList(table);
        editor->frame();
        EXPECT_EQ(editor->statusText, c.status);
        EXPECT_EQ(editor->selection.walls.size(), 4u - static_cast<std::size_t>(c.takenByOthers));
        EXPECT_EQ(editor->heldElements.contains({6, 0, 0, "*"}), c.takenByOthers == 0);
        EXPECT_EQ(face->locks(), table);
        EXPECT_EQ(editor->lockTable, table);
    }
}

TEST_F(FaceTest, EventsBecomeStatusTexts) {
    join(3);
    roster({{2, 3, 0, false, "Host"}, {3, 2, 1, false, "Ed"}});
    struct Case {
        std::function<void()> host;
        const char* status;
    };
    const std::vector<Case> cases = {
        {[&] { commit(client.sequence() + 1, 3, 0, moveObject(43, 800)); }, "Ed: Move"},
        {[&] {
             say(SessionKind::Role, encodeSessionRole({3, "you host this session"}));
         },
         "Session: you host this session"},
        {[&] { request(3, "Ed", "walls"); }, "Ed asks to edit"},
        {[&] {
             say(SessionKind::Park, encodeSessionPark({0, 0, 0, "parked beside the well"}));
         },
         "Session: parked beside the well"},
        {[&] {
             say(SessionKind::ScriptDiag, encodeSessionScriptDiag({0, false, {}, "2 errors"}));
         },
         "Script: 2 errors"},
        {[&] {
             say(SessionKind::Problem, encodeSessionProblem({41, true, "stuck in a wall"}));
         },
         "Session problem: stuck in a wall"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        editor->showProblems = false;
        c.host();
        editor->frame();
        EXPECT_EQ(editor->statusText, c.status);
    }
    EXPECT_TRUE(editor->showProblems);
    EXPECT_EQ(face->hostLine, "you host this session");
}

// The Live message's units as the editor's records.
TEST_F(FaceTest, LiveUnitsConvertWithoutCountingAnyBitTwice) {
    SessionLiveUnit player;
    player.objectId = 300;
    player.flags = 1 | 2 | 4;
    player.team = 2;
    player.x = -20;
    player.y = 4000;
    player.name = "Ann";
    player.thingType = 12;
    player.pose = 0x75;
    player.extra = 3;
    player.animation = 9;
    player.playerValue1 = 0xFFFFFFFF;
    SessionLiveUnit creature = player;
    creature.objectId = 301;
    creature.flags = 0;
    creature.pose = 0x4C;
    creature.animation = 0;

    const LiveUnit p = liveUnitOf(player);
    EXPECT_EQ(p.id, 300);
    EXPECT_EQ(p.type, 12);
    EXPECT_EQ(p.team, 2);
    EXPECT_EQ(p.name, "Ann");
    EXPECT_EQ(p.x, -20);
    EXPECT_EQ(p.y, 4000);
    EXPECT_TRUE(p.player && p.stockClient && p.observing);
    EXPECT_EQ(p.direction, 7);
    EXPECT_TRUE(p.hasDirection);
    EXPECT_EQ(p.action, 9);
    EXPECT_EQ(p.animationKey, 9);
    EXPECT_EQ(p.colours, (std::array<std::uint8_t, 8>{}));
    const LiveUnit m = liveUnitOf(creature);
    EXPECT_FALSE(m.player || m.stockClient || m.observing);
    EXPECT_EQ(m.direction, 4);
    EXPECT_EQ(m.action, 12);

    join(2);
    say(SessionKind::Live, encodeSessionLive({player, creature}));
    editor->frame();
    ASSERT_EQ(editor->liveUnits.size(), 2u);
    EXPECT_EQ(editor->liveUnits[0], p);
    EXPECT_EQ(editor->liveUnits[1], m);
}

TEST_F(FaceTest, TheMouseOverTheMapIsThisMembersPresence) {
    join(2);
    ui->mouse = std::array<float, 2>{640, 320};
    editor->tool = MapEditor::Tool::Floor;
    editor->brushSize = 4;
    editor->frame();
    client.sendPresence(1000000);
    const auto messages = wire.take();
    ASSERT_FALSE(messages.empty());
    const SessionPresence p =
        decodeSessionPresence(messages.back().message.payload.data(), messages.back().message.payload.size());
    EXPECT_EQ(p.x, 640);
    EXPECT_EQ(p.y, 320);
    EXPECT_EQ(p.tool, 2);
    EXPECT_EQ(p.brushRadius, 92);
}

TEST_F(FaceTest, OnlyEditorsReloadTheScript) {
    struct Case {
        std::uint8_t role;
        std::uint8_t flags;
        bool hot;
        const char* status;
    };
    for (const Case c : {Case{1, 0, true, "Only editors can reload the session's script"},
                         Case{2, 4, true, "Only editors can reload the session's script"},
                         Case{2, 0, true, "Asked the host to hot-reload the script for everyone in the game"},
                         Case{3, 0, false, "Asked the host to restart the script for everyone in the game"}}) {
        SCOPED_TRACE(c.status);
        editor.reset();
        join(c.role, 2, c.flags);
        face->reloadSessionScript(c.hot);
        EXPECT_EQ(editor->statusText, c.status);
        const auto kinds = sent();
        EXPECT_EQ(kinds.size(), c.role >= 2 && c.flags == 0 ? 1u : 0u);
    }
}

// The overlay over the real map view: built from the published map, it
// leaves out what a hidden layer would show, is rebuilt when the layer
// comes back, and goes from the view when the editor lets go of the session.
class OverlayTest : public FaceTest {
protected:
    void openWithView() {
        EditorContext c = context();
        c.ui = [this](MapEditor& e) {
            auto made = std::make_unique<EditorWindow>(e, DrawingArt{&art, nullptr, &modifiers});
            window_ = made.get();
            return made;
        };
        open(std::move(c));
    }
    void refresh() {
        window_->drawing.refreshMapView();
        face->updatePendingOverlay(*editor);
    }
    qor::things::ModifierDb modifiers;
    ThingArt art{fixtureThings()};
    EditorWindow* window_ = nullptr;
};

TEST_F(OverlayTest, HiddenLayersLeaveTheirEntriesOut) {
    openWithView();
    join(2);
    WallState wall;
    wall.wall = {60, 60, 0, 0, 0, 100, 0};
    ASSERT_TRUE(editor->apply(Edit{"Wall", {WallsOp{{WallChange{{60, 60}, wall}}}}}));
    ASSERT_TRUE(editor->apply(moveObject(41, 900, 900)));
    refresh();
    ASSERT_NE(editor->mapView, nullptr);
    ASSERT_NE(face->pendingOverlay().overlay, nullptr);
    EXPECT_FALSE(face->pendingOverlay().overlay->wallItems.empty());
    EXPECT_FALSE(face->pendingOverlay().overlay->pendingObjects.empty() &&
                 face->pendingOverlay().overlay->hiddenObjects.empty());
    EXPECT_TRUE(editor->mapView->showsPending());
    const auto generation = face->pendingOverlay().version;
    refresh();
    EXPECT_EQ(face->pendingOverlay().version, generation);

    editor->settings.layers.walls = false;
    ++editor->layerGeneration;
    refresh();
    ASSERT_NE(face->pendingOverlay().overlay, nullptr);
    EXPECT_TRUE(face->pendingOverlay().overlay->wallItems.empty());
    EXPECT_TRUE(face->pendingOverlay().overlay->hiddenWalls.empty());
    EXPECT_GT(face->pendingOverlay().version, generation);

    editor->settings.layers.walls = true;
    ++editor->layerGeneration;
    refresh();
    ASSERT_NE(face->pendingOverlay().overlay, nullptr);
    EXPECT_FALSE(face->pendingOverlay().overlay->wallItems.empty());

    editor->attachSession(nullptr, {});
    EXPECT_FALSE(editor->mapView->showsPending());
}

TEST_F(OverlayTest, NothingPendingShowsNothing) {
    openWithView();
    join(2);
    refresh();
    EXPECT_EQ(face->pendingOverlay().overlay, nullptr);
    ASSERT_NE(editor->mapView, nullptr);
    EXPECT_FALSE(editor->mapView->showsPending());
}

} // namespace
} // namespace qorsdl::editor::testing
