// The contact log's pair set: each pair once whichever way round, across the
// table's growth, and empty again after a clear without forgetting how to
// find pairs added after it.

#include "server/world/contact_log.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qor::server {
namespace {

TEST(ContactLog, EachPairOnceThroughGrowthAndClears) {
    ContactLog log;
    for (int frame = 0; frame < 3; ++frame) {
        // Far more pairs than the first table holds: it grows twice over.
        for (std::uint32_t a = 1; a <= 60; ++a)
            for (std::uint32_t b = a + 1; b <= 61; ++b)
                ASSERT_TRUE(log.addPair(b, a)) << a << " " << b;
        for (std::uint32_t a = 1; a <= 60; ++a)
            for (std::uint32_t b = a + 1; b <= 61; ++b)
                ASSERT_FALSE(log.addPair(a, b)) << a << " " << b;
        EXPECT_TRUE(log.addPair(0xFFFFFFFFu, 0)); // the extremes are ordinary keys
        EXPECT_FALSE(log.addPair(0, 0xFFFFFFFFu));
        log.clear();
    }
}

TEST(ContactLog, LogsOnlyWhileKeepingAndOnlyTheFirstContact) {
    ContactLog log;
    log.log(1, 2, 5, 5);
    EXPECT_TRUE(log.contacts.empty());
    log.keeping = true;
    log.log(1, 2, 5, 5);
    log.log(2, 1, 7, 7);
    ASSERT_EQ(log.contacts.size(), 1u);
    EXPECT_EQ(log.contacts[0].x, 5.0f);
    log.clear();
    EXPECT_TRUE(log.contacts.empty());
    log.log(2, 1, 7, 7);
    ASSERT_EQ(log.contacts.size(), 1u);
    EXPECT_EQ(log.contacts[0].x, 7.0f);
}

// A pair put in the set without a contact (a pair the frame began with) is
// found by the log, first thing after a clear and across the table's growth.
TEST(ContactLog, PairsAddedWithoutAContactAreNotLoggedAgain) {
    ContactLog log;
    log.keeping = true;
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(log.addPair(9, 8));
        log.log(8, 9, 1, 1);
        EXPECT_TRUE(log.contacts.empty());
        for (std::uint32_t a = 100; a < 1400; ++a)
            log.log(a, a + 1, 2, 2);
        EXPECT_EQ(log.contacts.size(), 1300u);
        log.log(9, 8, 3, 3);
        for (std::uint32_t a = 100; a < 1400; ++a)
            log.log(a + 1, a, 4, 4);
        EXPECT_EQ(log.contacts.size(), 1300u);
        log.clear();
    }
}

} // namespace
} // namespace qor::server
