#pragma once

// A real game host with players joined, creatures and things made in its
// world, for the Tide's native blocks.

#include "modes/common/tests/watcher_fixture.h"

#include "server/world/world.h"

namespace qor::server::test {

class TideBlocksTest : public qor::modes::test::WatchersTest {
protected:
    ServerObject* make(const char* type, float x, float y) {
        ServerObject* o = world().createObject(things, type, x, y);
        EXPECT_NE(o, nullptr) << type;
        if (o && o->monsterData)
            o->updating = 1; // its mind runs, as a placed creature's does
        world().updateGrid();
        return o;
    }
    ServerObject* ghoul(float x, float y) { return make("Ghoul", x, y); }
    std::uint32_t frame() const { return host->world().frame; }
};

} // namespace qor::server::test
