#include "qor/core/burst_rate.h"

#include <gtest/gtest.h>

namespace {

TEST(BurstRate, ABurstThenThePaceWithTheHeldBackCounted) {
    qor::BurstRate rate(3, 4); // one every 250 ms after three at once
    std::uint64_t held = 99;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(rate.take(1000, held));
        EXPECT_EQ(held, 0u);
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(rate.take(1000 + i, held));
    EXPECT_EQ(rate.held(), 5u);
    EXPECT_FALSE(rate.take(1249, held));
    EXPECT_TRUE(rate.take(1250, held));
    EXPECT_EQ(held, 6u);
    EXPECT_EQ(rate.held(), 0u);
    // A long quiet fills the burst again, never more.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(rate.take(100000));
    EXPECT_FALSE(rate.take(100000));
}

TEST(BurstRate, ReadyCountsNothingAndAClockGoingBackGivesNothing) {
    qor::BurstRate rate(1, 1);
    EXPECT_TRUE(rate.ready(5000));
    EXPECT_TRUE(rate.take(5000));
    EXPECT_FALSE(rate.ready(5500));
    EXPECT_EQ(rate.held(), 0u);
    EXPECT_FALSE(rate.take(0));
    EXPECT_FALSE(rate.take(5999));
    EXPECT_TRUE(rate.take(6000));
    // Clock values far apart neither overflow nor pass the burst.
    EXPECT_TRUE(rate.take(INT64_MAX / 2));
    EXPECT_FALSE(rate.take(INT64_MAX / 2));
}

} // namespace
