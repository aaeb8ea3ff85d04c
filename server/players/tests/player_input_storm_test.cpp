#include "server/players/fuzz/player_input_driver.h"

#include <gtest/gtest.h>

#include <random>

namespace qor::server {
namespace {

// Random pair streams from hostile clients, steps, damage and cursor jumps:
// the units' numbers stay in range and nothing breaks.
TEST(PlayerInputStorm, RandomStreamsKeepUnitsInRange) {
    const qor::things::ThingDb things = fuzzing::playerInputThings();
    std::mt19937 random(19);
    for (int round = 0; round < 60; ++round) {
        std::vector<std::uint8_t> bytes(8000);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        // Steer part of the stream to codes the host acts on.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 7)
            if (bytes[i] % 3 == 0)
                bytes[i + 1] = static_cast<std::uint8_t>(bytes[i + 1] % 30);
        const fuzzing::StormResult r = fuzzing::runPlayerInput(things, bytes.data(), bytes.size());
        ASSERT_TRUE(r.inRange) << "round " << round;
        EXPECT_EQ(r.units, 7u);
        EXPECT_GT(r.steps, 60);
    }
}

} // namespace
} // namespace qor::server
