// --trace-self's line of the local player: none without its record; the
// record's position, where the smoothing draws it, its animation, and -1
// for a frame or a sighting not known.
#include "qorsdl/src/app/trace_self.h"

#include "qorsdl/src/smoothing/interpolator.h"

#include "client/world.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

qor::client::Drawable self(std::uint16_t id) {
    qor::client::Drawable d;
    d.id = id;
    d.x = 1200;
    d.y = -340;
    d.animByte = 7;
    d.animState = 3;
    d.frame = 5;
    d.frameKnown = true;
    d.lastUpdateFrame = 812;
    return d;
}

TEST(TraceSelf, TheLineOfTheLocalPlayersRecord) {
    struct Case {
        const char* what;
        std::uint16_t localId;
        bool record, frameKnown;
        std::uint32_t seen;
        const char* line; // empty: no line
    };
    const Case cases[] = {
        {"no local player", 0, true, true, 812, ""},
        {"no record of it", 9, false, true, 812, ""},
        {"the record", 9, true, true, 812,
         "trace-self 4321 cam 1199.50 -340.25 pos 1200 -340 drawn 1200.00 -340.00 anim 7 state 3 frame 5 seen 812"},
        {"its frame unknown, never seen", 9, true, false, 0,
         "trace-self 4321 cam 1199.50 -340.25 pos 1200 -340 drawn 1200.00 -340.00 anim 7 state 3 frame -1 seen "
         "4294967295"},
    };
    for (const Case& c : cases) {
        qor::client::World world;
        world.localId = c.localId;
        qor::client::Drawable d = self(9);
        d.frameKnown = c.frameKnown;
        d.lastUpdateFrame = c.seen;
        if (c.record)
            world.drawables[9] = d;
        const auto line = traceSelfLine(4321, {1199.5f, -340.25f}, world, nullptr);
        if (*c.line == 0)
            EXPECT_FALSE(line) << c.what;
        else
            EXPECT_EQ(line.value_or(""), c.line) << c.what;
    }
}

// With the smoothing the drawn position is where it puts the player, which
// a glide from an earlier position shows apart from the record's.
TEST(TraceSelf, DrawnWhereTheSmoothingPutsThePlayer) {
    qor::client::World world;
    world.localId = 9;
    world.drawables[9] = self(9);
    Interpolator smoothing;
    smoothing.glide = true;
    Interpolator::Segment glide;
    glide.from = {1100, -300, 0};
    glide.to = {1200, -340, 0};
    glide.start = 0;
    glide.duration = 100;
    smoothing.segments[9] = glide;
    smoothing.nowMs = 50;
    const auto line = traceSelfLine(1, {0, 0}, world, &smoothing);
    ASSERT_TRUE(line);
    EXPECT_NE(line->find(" pos 1200 -340 drawn 1150.00 -320.00 "), std::string::npos) << *line;
}

} // namespace
} // namespace qorsdl
