// Undo and redo through the session client: what others changed since is
// left as it is and named, the rest goes out as an ordinary edit.
#include "client_fixture.h"
#include "mapedit/edits/apply_edit.h"

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;

Edit setWalls(std::vector<std::uint8_t> xs, std::uint8_t facing) {
    WallsOp o;
    for (std::uint8_t x : xs) {
        WallState s;
        s.wall = qor::map::Wall{x, 4, facing, 0, 0, 100, 0};
        o.changes.push_back({Cell{x, 4}, s, -1, -1, -1});
    }
    return Edit{"Walls", {o}};
}

class SessionUndo : public ClientTest {
protected:
    // Makes `edit` as this member, has the host commit it, and returns the
    // history step (edit, inverse).
    std::pair<Edit, Edit> step(const Edit& edit, std::uint32_t sequence) {
        Edit inverse;
        const auto token = client.submit(edit, &inverse);
        EXPECT_TRUE(token);
        commit(sequence, 2, token.value_or(0), edit);
        client.takeEvents();
        wire.take();
        return {edit, inverse};
    }
};

TEST_F(SessionUndo, AStepNobodyTouchedGoesOutWhole) {
    joinInStep(fiveBarrels());
    const auto [edit, inverse] = step(moveObject(42, 900), 1);
    const StepResult r = client.undoOrRedo(inverse, edit);
    EXPECT_TRUE(r.sent);
    EXPECT_FALSE(r.nothingLeft);
    EXPECT_NE(r.token, 0u);
    EXPECT_EQ(r.leftMessage, "");
    EXPECT_EQ(r.leftCount, 0u);
    EXPECT_EQ(client.shown().objects.at(42).header.x, fiveBarrels().objects.at(42).header.x);
    const auto sent = wire.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message.kind, static_cast<std::uint8_t>(SessionKind::EditOp));
}

TEST_F(SessionUndo, ElementsOthersChangedAreNamedWithWhoChangedThem) {
    joinInStep(fiveBarrels());
    const auto [edit, inverse] = step(setWalls({3}, 1), 1);
    commit(2, 3, 70, setWalls({3}, 2)); // member 3 changes the wall again
    const StepResult r = client.undoOrRedo(inverse, edit);
    EXPECT_EQ(r.leftMessage, "1 left as it is: wall 3,4 (changed since by editor 3)");
    EXPECT_EQ(r.leftCount, 1u);
    EXPECT_TRUE(r.nothingLeft);
    EXPECT_FALSE(r.sent);
    EXPECT_EQ(r.error, "");
    EXPECT_TRUE(wire.take().empty());
}

TEST_F(SessionUndo, FiveConflictsNameThreeAndCountTheRest) {
    joinInStep(fiveBarrels());
    const auto [edit, inverse] = step(setWalls({3, 5, 7, 9, 11}, 1), 1);
    // Member 3 changes all five; the host (0) and this member itself, seen
    // in a replayed commit, change the last two again (the inverse comes
    // last first).
    commit(2, 3, 70, setWalls({3, 5, 7, 9, 11}, 2));
    commit(3, 0, 71, setWalls({11}, 3));
    commit(4, 2, 99, setWalls({9}, 3));
    const StepResult r = client.undoOrRedo(inverse, edit);
    EXPECT_EQ(r.leftMessage,
              "5 left as they are: wall 11,4 (changed since), wall 9,4 (changed since), wall 7,4 "
              "(changed since by editor 3) and 2 more");
    EXPECT_EQ(r.leftCount, 5u);
    EXPECT_TRUE(r.nothingLeft);
}

TEST_F(SessionUndo, WhatSurvivesIsSubmittedAndItsRefusalReported) {
    joinInStep(fiveBarrels());
    const auto [edit, inverse] = step(setWalls({3, 5}, 1), 1);
    commit(2, 3, 70, setWalls({3}, 2));
    // Out of step: a commit that can't be read sends the client to catch up.
    say(SessionKind::Committed, encodeSessionCommitted({3, 3, 71, false, {1, 2, 3}}));
    ASSERT_FALSE(client.inStep());
    const StepResult r = client.undoOrRedo(inverse, edit);
    EXPECT_FALSE(r.sent);
    EXPECT_FALSE(r.nothingLeft);
    EXPECT_EQ(r.error, "not in step with the session yet");
    EXPECT_EQ(r.leftMessage, "1 left as it is: wall 3,4 (changed since by editor 3)");
}

TEST_F(SessionUndo, TheChecksOwnErrorIsTheReason) {
    joinInStep(fiveBarrels());
    PolygonsOp odd;
    odd.version = 9; // no writer takes it
    const StepResult r = client.undoOrRedo(Edit{"Polygons", {PolygonsOp{}}}, Edit{"Polygons", {odd}});
    EXPECT_FALSE(r.sent);
    EXPECT_FALSE(r.nothingLeft);
    EXPECT_NE(r.error.find("Polygons"), std::string::npos) << r.error;
}

} // namespace
