// The contact step's integration, against the plain formula worked out
// here one value at a time: over random lone objects and the values at the
// edges of single precision, every velocity and position after the step is
// the formula's to the bit.
#include "server/tests/world_fixture.h"
#include "server/world/rounding_scope.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace qor::server {
namespace {

// One axis of one sub-step: the velocity gains a fifth of force less drag,
// the position a fifth of the new velocity, each sum in double.
float fifth(float value, float rate) {
    return static_cast<float>(static_cast<double>(value) + static_cast<double>(rate) * static_cast<double>(0.2f));
}

struct Lone {
    float vx, vy, pushX, pushY, damping, x, y;
    std::uint32_t enchantments;
};

struct Expected {
    float vx, vy, x, y;
};

// Five sub-steps of a lone object in a world without walls or other
// objects: its force is the push alone (none while held), and a finite
// target is taken when the world's wall ray allows it (far outside the map
// it does not).
Expected plainSteps(World& w, const Lone& c) {
    float vx = c.vx, vy = c.vy, x = c.x, y = c.y;
    const bool held = (c.enchantments & ((1u << 5) | (1u << 25) | (1u << 28))) != 0;
    const float fx = held ? 0.0f : 0.0f + c.pushX, fy = held ? 0.0f : 0.0f + c.pushY;
    for (int round = 0; round < 5; ++round) {
        vx = fifth(vx, fx - vx * c.damping);
        vy = fifth(vy, fy - vy * c.damping);
        const float px = fifth(x, vx), py = fifth(y, vy);
        if (std::isfinite(px) && std::isfinite(py) && w.seams->motion->traceRay(w, 0x01, x, y, px, py)) {
            x = px;
            y = py;
        }
    }
    return {vx, vy, x, y};
}

std::uint32_t bits(float v) {
    return std::bit_cast<std::uint32_t>(v);
}

TEST(ContactStepIntegration, LoneObjectsFollowThePlainFormulaToTheBit) {
    const qor::things::ThingDb things = test::makeThings();
    Simulation sim{things, test::testOptions(1)};
    World& w = *sim.world;
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    // Values at the edges: signed zeros, denormals, steps below a position's
    // last bit, huge and non-finite rates.
    const std::vector<float> edges{0.0f, -0.0f,  tiny,  -tiny,  1e-30f, -1e-30f, 1e-5f, -3e-4f,
                                   0.5f, -7.25f, 3e38f, -3e38f, inf,    -inf,    nan};
    std::minstd_rand pick(11);
    auto value = [&](float scale) {
        if (pick() % 4 == 0)
            return edges[pick() % edges.size()];
        return (static_cast<float>(pick() % 20001) / 10000.0f - 1.0f) * scale;
    };
    std::vector<Lone> cases{
        {0, 0, 0, 0, 0.5f, 1000, 1000, 0},        // at rest
        {-0.0f, 0.0f, 0, 0, 0.5f, 1000, 1000, 0}, // signed zeros
        {-0.0f, -0.0f, -0.0f, -0.0f, 0, 1000, 1000, 0},
        {1e-5f, -1e-5f, 0, 0, 0.5f, 3000, 3000, 0}, // steps below the last bit
        {6, 0, 0, 0, 0, 1000, 1000, 0},             // no drag
        {0, 0, 5, 5, 0.5f, 1000, 1000, 1u << 25},   // held: the push is ignored
        {inf, 0, 0, 0, 0.5f, 1000, 1000, 0},        // a non-finite target is never taken
        {nan, nan, 0, 0, 0.5f, 1000, 1000, 0},
    };
    for (int i = 0; i < 400; ++i)
        cases.push_back({value(8), value(8), value(3), value(3), value(1) + 1, 600 + value(100), 600 + value(100),
                         (pick() % 5 == 0) ? (1u << 28) : 0u});

    // Each case alone in the world, at its own place on the map, in the
    // nearest rounding and in the world step's toward zero.
    for (std::size_t k = 0; k < 2 * cases.size(); ++k) {
        const Lone& c = cases[k % cases.size()];
        const RoundingScope rounding(k >= cases.size());
        const float ox = 400.0f + static_cast<float>(k % 12) * 300.0f,
                    oy = 400.0f + static_cast<float>(k / 12 % 12) * 300.0f;
        const bool relative = c.x < 1500;
        ServerObject& o = *w.createObject(things, "Ghoul", relative ? ox : c.x, relative ? oy : c.y);
        o.x = o.newX = o.frameStartX = relative ? ox + (c.x - 600) : c.x;
        o.y = o.newY = o.frameStartY = relative ? oy + (c.y - 600) : c.y;
        o.vx = c.vx;
        o.vy = c.vy;
        o.pushX = c.pushX;
        o.pushY = c.pushY;
        o.damping = c.damping;
        o.enchantments = c.enchantments;
        o.updating = 1; // takes part in the step
        Lone placed = c;
        placed.x = o.newX;
        placed.y = o.newY;
        const Expected e = plainSteps(w, placed);
        w.updateGrid();
        w.queueContact(o);
        w.contactStep(sim.rng, 1, nullptr);
        EXPECT_EQ(bits(o.vx), bits(e.vx)) << "case " << k;
        EXPECT_EQ(bits(o.vy), bits(e.vy)) << "case " << k;
        EXPECT_EQ(bits(o.newX), bits(e.x)) << "case " << k;
        EXPECT_EQ(bits(o.newY), bits(e.y)) << "case " << k;
        w.deleteObject(o);
        w.removeDeletedObjects(nullptr);
    }
}

} // namespace
} // namespace qor::server
