#pragma once

// A director whose fake host runs a real world of the test's own, with the
// rules' seams as the host's defaults, for the tests of what the session
// does to a running game.

#include "director_fixture.h"

#include "qor/map/map_file.h"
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
    // The session's map loaded into the world as the game host loads it,
    // and the map's objects told to the director.
    void loadSessionMap() {
        const map::MapFile map = map::MapFile::load(director->mapPath(), keys());
        world->readMapSections(map, things(), 0x100, nullptr, nullptr, nullptr, 0, 100, {});
        for (const std::uint32_t id : world->mapPlacedIds)
            if (const ServerObject* o = world->objectById(id); o && o->linkId != 0)
                host.loaded.emplace_back(id, o->linkId);
    }
};

} // namespace qor::server::testing
