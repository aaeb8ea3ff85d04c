// The world's list of pending deletions: the frame's deleted objects are
// found without walking the store, and are what a walk would find.
#include "server/tests/world_fixture.h"

#include <gtest/gtest.h>

namespace qor::server {
namespace {

using test::makeThings;
using test::testOptions;

class PendingDeletionsTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = makeThings();
    Simulation sim{things, testOptions()};
    World& w() { return *sim.world; }
    ServerObject& make(std::string_view type = "Barrel", float x = 100, float y = 100) {
        return *w().createObject(things, type, x, y);
    }
    std::vector<std::uint32_t> deleted() {
        std::vector<std::uint32_t> ids;
        w().collectDeletedIds(ids);
        return ids;
    }
};

// Noted deletions come back in id order, once each, whatever the order and
// repetition of the notes; a note for an object no longer marked (or gone)
// is passed over; a count raised with no id makes the store walked, so an
// object marked that way is found all the same.
TEST_F(PendingDeletionsTest, DeletedIdsMatchAWalkOfTheStore) {
    ServerObject& a = make();
    ServerObject& b = make();
    ServerObject& c = make();
    ServerObject& big = *w().objectSlot(70000).first; // past the id index
    noteDeletion(w(), c);
    noteDeletion(w(), a);
    noteDeletion(w(), c);
    noteDeletion(w(), big);
    EXPECT_EQ(deleted(), (std::vector<std::uint32_t>{a.id, c.id, 70000}));
    a.deleted = 0; // brought back before the sweep
    EXPECT_EQ(deleted(), (std::vector<std::uint32_t>{c.id, 70000}));
    b.deleted = 1;
    ++w().deletionCount; // counted without its id
    EXPECT_EQ(deleted(), (std::vector<std::uint32_t>{b.id, c.id, 70000}));
}

// The frame's removal takes every noted object out and leaves the list
// whole and empty; the next frame's deletion is found from the list alone.
TEST_F(PendingDeletionsTest, TheFramesSweepEmptiesTheList) {
    ServerObject& a = make();
    const std::uint32_t aId = a.id;
    ServerObject& b = make();
    const std::uint32_t bId = b.id;
    noteDeletion(w(), a);
    sim.step();
    EXPECT_EQ(w().storedObject(aId), nullptr);
    EXPECT_TRUE(w().pendingDeletions.empty());
    EXPECT_EQ(w().deletionsBeforePending, w().deletionCount);
    noteDeletion(w(), b);
    EXPECT_EQ(w().pendingDeletions.size(), w().deletionCount - w().deletionsBeforePending);
    sim.step();
    EXPECT_EQ(w().storedObject(bId), nullptr);
    EXPECT_TRUE(w().pendingDeletions.empty());
}

// A sweep handed a caller's own list removes only those; the others stay
// noted for the next sweep, which finds and removes them.
TEST_F(PendingDeletionsTest, ASweepOfACallersListKeepsTheRestNoted) {
    ServerObject& a = make();
    ServerObject& b = make();
    const std::uint32_t aId = a.id, bId = b.id;
    noteDeletion(w(), a);
    noteDeletion(w(), b);
    const std::vector<std::uint32_t> onlyA{aId};
    w().removeDeletedObjects(&onlyA);
    EXPECT_EQ(w().storedObject(aId), nullptr);
    ASSERT_NE(w().storedObject(bId), nullptr);
    EXPECT_EQ(deleted(), (std::vector<std::uint32_t>{bId}));
    w().removeDeletedObjects(nullptr);
    EXPECT_EQ(w().storedObject(bId), nullptr);
    EXPECT_TRUE(deleted().empty());
}

} // namespace
} // namespace qor::server
