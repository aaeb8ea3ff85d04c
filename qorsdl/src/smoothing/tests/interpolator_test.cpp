// Movement smoothing from scripted updates: the modes, the render time, the
// clock's delay, jumps and glides.
#include "qorsdl/src/smoothing/interpolator.h"

#include "client/world.h"

#include <gtest/gtest.h>

#include <map>

namespace qorsdl {
namespace {

// A scripted client: objects, the view and a counter of applied updates.
struct Script {
    std::map<std::uint16_t, qor::client::Drawable> objects;
    ClientFrame frame;

    Script() {
        frame.objects = &objects;
        frame.localId = 1;
        frame.inGame = true;
    }
    void place(std::uint16_t id, std::int32_t x, std::int32_t y) {
        auto& d = objects[id];
        d.id = id;
        d.x = x;
        d.y = y;
    }
    // One applied update at server time `frameNo` + `fraction`.
    void update(std::uint32_t frameNo, double fraction = 0) {
        ++frame.updateCounter;
        frame.serverFrame = frameNo;
        frame.frameFraction = fraction;
    }
};

constexpr double kFrameMs = 1000.0 / 30.0;

TEST(Interpolator, BeforeAnyUpdateEverythingIsRaw) {
    Interpolator in;
    Script s;
    s.place(5, 100, 200);
    in.update(s.frame, 0);
    EXPECT_FALSE(in.viewPosition());
    const auto p = in.position(5, s.objects[5]);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 200);
}

TEST(Interpolator, PositionsPerMode) {
    struct Case {
        const char* mode;
        bool objects, view, glide;
    };
    for (const Case c :
         {Case{"off", false, false, false}, Case{"network", true, true, false}, Case{"movement", false, false, true}}) {
        SCOPED_TRACE(c.mode);
        Interpolator in;
        in.interpolateObjects = c.objects;
        in.interpolateView = c.view;
        in.glide = c.glide;
        Script s;
        // An object walking 3 units a frame, one update a frame.
        for (int f = 0; f < 60; ++f) {
            s.place(5, 3 * f, 0);
            s.update(static_cast<std::uint32_t>(100 + f));
            in.update(s.frame, f * kFrameMs);
            EXPECT_LE(in.renderTime, in.newestTime);
        }
        const double now = 59 * kFrameMs + 10; // a third of a frame later
        in.update(s.frame, now);
        const auto p = in.position(5, s.objects[5]);
        if (c.glide) {
            // Gliding to the newest position over one update interval.
            EXPECT_GT(p.x, 3 * 58);
            EXPECT_LE(p.x, 3 * 59);
        } else if (c.objects) {
            // Behind the newest update by the delay: two seconds of a
            // perfectly regular feed are never late, so 1 + 0.15 frames.
            EXPECT_LT(p.x, 3 * 59);
            EXPECT_GT(p.x, 3 * 59 - 3 * 3);
            EXPECT_NEAR(in.delay, 1.15, 1e-9);
        } else {
            EXPECT_EQ(p.x, 3 * 59);
            EXPECT_EQ(in.renderTime, in.newestTime);
        }
    }
}

TEST(Interpolator, DelayFollowsUpdatesPerFrame) {
    for (const auto& [perFrame, minDelay] : {std::pair{1u, 1.0}, std::pair{4u, 0.25}}) {
        Interpolator in;
        Script s;
        s.frame.updatesPerFrame = perFrame;
        s.place(5, 0, 0);
        // Four updates a frame for a tenth of a second.
        for (int k = 0; k < 12; ++k) {
            s.update(100 + static_cast<std::uint32_t>(k / perFrame), (k % perFrame) / double(perFrame));
            in.update(s.frame, k * kFrameMs / perFrame);
        }
        EXPECT_DOUBLE_EQ(in.minDelay, minDelay);
        // Too few samples to estimate: lateness 0.5, so minDelay + 0.65.
        EXPECT_NEAR(in.delay, minDelay + 0.65, 1e-9);
        EXPECT_DOUBLE_EQ(in.rate, 0.03);
    }
}

TEST(Interpolator, RenderTimeNeverPassesTheNewestUpdate) {
    Interpolator in;
    Script s;
    s.place(5, 0, 0);
    for (int f = 0; f < 10; ++f) {
        s.update(static_cast<std::uint32_t>(f + 1));
        in.update(s.frame, f * kFrameMs);
    }
    const auto before = in.underruns;
    // The host stalls: frames pass without updates.
    for (int f = 10; f < 40; ++f) {
        in.update(s.frame, f * kFrameMs);
        EXPECT_LE(in.renderTime, in.newestTime);
    }
    EXPECT_GT(in.underruns, before);
    EXPECT_EQ(in.renderTime, in.newestTime);
}

TEST(Interpolator, SnapshotOrderAndTimeJumps) {
    Interpolator in;
    Script s;
    s.place(5, 0, 0);
    for (int f = 0; f < 10; ++f) {
        s.update(static_cast<std::uint32_t>(200 + f));
        in.update(s.frame, f * kFrameMs);
    }
    EXPECT_EQ(in.snapshots.size(), 10u);
    // The same time again: the later update replaces the earlier.
    s.place(5, 50, 0);
    s.update(209);
    in.update(s.frame, 10 * kFrameMs);
    ASSERT_EQ(in.snapshots.size(), 10u);
    EXPECT_EQ(in.snapshots.back().objects.at(5).x, 50);
    // More than 30 frames back is a new map: only it remains, and the render
    // time snaps to the delay behind it instead of easing.
    s.update(170);
    in.update(s.frame, 11 * kFrameMs);
    EXPECT_EQ(in.snapshots.size(), 1u);
    EXPECT_EQ(in.samples.size(), 1u);
    EXPECT_NEAR(in.renderTime, 170 - in.delay, 1e-9);
    // A time just below the newest drops the newer one.
    s.update(175);
    in.update(s.frame, 12 * kFrameMs);
    s.update(172);
    in.update(s.frame, 13 * kFrameMs);
    ASSERT_EQ(in.snapshots.size(), 2u);
    EXPECT_EQ(in.snapshots.back().time, 172);
    // The buffer never holds more than 64.
    for (int f = 0; f < 100; ++f) {
        s.update(static_cast<std::uint32_t>(300 + f));
        in.update(s.frame, (14 + f) * kFrameMs);
    }
    EXPECT_EQ(in.snapshots.size(), 64u);
}

TEST(Interpolator, FarMovesAreNotSweptAcross) {
    // Objects: a 60-unit step is interpolated, a 65-unit step jumps. The
    // view: 150 interpolated, 250 jumps.
    struct Case {
        std::int32_t step;
        bool isView;
        bool swept;
    };
    for (const Case c :
         {Case{60, false, true}, Case{65, false, false}, Case{150, true, true}, Case{250, true, false}}) {
        SCOPED_TRACE(c.step);
        Interpolator in;
        Script s;
        s.frame.viewKnown = true;
        for (int f = 0; f < 40; ++f) {
            const std::int32_t x = f < 30 ? 0 : c.step;
            s.place(5, x, 0);
            s.frame.viewX = x;
            s.update(static_cast<std::uint32_t>(f + 1));
            in.update(s.frame, f * kFrameMs);
            if (f == 31) {
                // The render time lies between the last update at 0 and the
                // first after the step.
                ASSERT_GE(in.older, 0);
                const float got = c.isView ? in.viewPosition()->first : in.position(5, s.objects[5]).x;
                if (c.swept) {
                    EXPECT_GT(got, 0);
                    EXPECT_LT(got, c.step);
                } else {
                    EXPECT_EQ(got, c.step); // drawn at the newer position
                }
            }
        }
    }
}

TEST(Interpolator, OtherUnitsNewestOrAhead) {
    // Unit 5 walks 3 units a frame; the local player 1 stands.
    auto run = [](std::uint8_t otherUnits, bool filterAccepts) {
        Interpolator in;
        in.otherUnits = otherUnits;
        in.aheadFilter = [filterAccepts](const qor::client::Drawable&) { return filterAccepts; };
        Script s;
        s.place(1, 500, 500);
        for (int f = 0; f < 60; ++f) {
            s.place(5, 3 * f, 0);
            s.update(static_cast<std::uint32_t>(100 + f));
            in.update(s.frame, f * kFrameMs);
        }
        EXPECT_NEAR(in.velocities.back().second.vx, 3, 1e-3);
        return std::pair{in.position(5, s.objects[5]).x, in.aheadFrames};
    };
    const auto [interpolated, unused] = run(0, true);
    EXPECT_EQ(run(1, true).first, 3 * 59); // newest
    const auto [ahead, frames] = run(2, true);
    EXPECT_NEAR(ahead, interpolated + 3 * frames, 1e-2);
    EXPECT_GE(frames, 6); // the predictor's latency at least
    EXPECT_EQ(run(2, false).first, interpolated);
    (void)unused;
}

TEST(Interpolator, GlidesStartAtTheObjectAndEndWithIt) {
    Interpolator in;
    in.glide = true;
    in.interpolateObjects = in.interpolateView = false;
    Script s;
    s.place(5, 100, 100);
    s.update(10);
    in.update(s.frame, 0);
    // New: drawn at its position from the start.
    EXPECT_EQ(in.position(5, s.objects[5]).x, 100);
    s.place(5, 130, 100);
    s.update(11);
    in.update(s.frame, kFrameMs);
    EXPECT_EQ(in.position(5, s.objects[5]).x, 100);
    in.update(s.frame, kFrameMs * 1.5);
    EXPECT_NEAR(in.position(5, s.objects[5]).x, 115, 0.01);
    in.update(s.frame, kFrameMs * 3);
    EXPECT_EQ(in.position(5, s.objects[5]).x, 130); // never past the host's position
    // A jump of more than 64 is shown at once.
    s.place(5, 300, 100);
    s.update(12);
    in.update(s.frame, kFrameMs * 4);
    EXPECT_EQ(in.position(5, s.objects[5]).x, 300);
    // Absent from the newest update: its glide goes.
    s.objects.erase(5);
    s.update(13);
    in.update(s.frame, kFrameMs * 5);
    EXPECT_TRUE(in.segments.empty());
}

} // namespace
} // namespace qorsdl
