// The world's list of objects that carry a sentry ray: kept between calls and
// rebuilt when a sentry record comes or goes or the object count changes.

#include "server/tests/world_fixture.h"

#include <gtest/gtest.h>

namespace qor::server {
namespace {

class RayObjectsTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = test::makeThings();
    Simulation sim{things, test::testOptions()};
    World& w() { return *sim.world; }
};

TEST_F(RayObjectsTest, ListFollowsSentryRecordsAndErasedObjects) {
    ServerObject& a = *w().createObject(things, "Crate", 10, 10);
    ServerObject& b = *w().createObject(things, "Crate", 50, 10);
    EXPECT_TRUE(w().rayObjects().empty());
    b.sentryData.make();
    a.sentryData.make();
    // Not announced yet: the kept list stands.
    EXPECT_TRUE(w().rayObjects().empty());
    ++w().sentryListRevision;
    EXPECT_EQ(w().rayObjects(), (std::vector<ServerObject*>{&a, &b}));
    w().eraseObject(a.id);
    EXPECT_EQ(w().rayObjects(), (std::vector<ServerObject*>{&b}));
    // A new object changes the count: the list is read again.
    ServerObject& c = *w().createObject(things, "Crate", 90, 10);
    EXPECT_EQ(w().rayObjects().size(), 1u);
    c.sentryData.make();
    EXPECT_EQ(w().rayObjects().size(), 1u);
    w().createObject(things, "Crate", 130, 10);
    EXPECT_EQ(w().rayObjects(), (std::vector<ServerObject*>{&b, &c}));
}

} // namespace
} // namespace qor::server
