#pragma once

// A director whose fake host runs a real world of the test's own, with the
// rules' seams as the host's defaults, for the tests of what the session
// does to a running game.

#include "director_fixture.h"

#include "server/rules/seam_overrides.h"
#include "server/world/world.h"

#include <memory>

namespace qor::server::testing {

class LiveWorldTest : public DirectorTest {
protected:
    SeamOverrides seams;
    std::unique_ptr<World> world;

    void SetUp() override {
        DirectorTest::SetUp();
        world = std::make_unique<World>();
        world->seams = &seams;
        host.liveWorld = world.get();
    }
};

} // namespace qor::server::testing
