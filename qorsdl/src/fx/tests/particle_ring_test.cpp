#include "qorsdl/src/fx/particle_ring.h"

#include <gtest/gtest.h>

#include <vector>

namespace qorsdl {
namespace {

std::vector<int> items(const ParticleRing<int>& r) {
    std::vector<int> v;
    for (std::size_t i = 0; i < r.size(); ++i)
        v.push_back(r[i]);
    return v;
}

TEST(ParticleRing, DropsTheOldestAndKeepsOrderThroughRemovalsAfterWrapping) {
    ParticleRing<int> r(3);
    for (int i = 1; i <= 5; ++i)
        r.push(i);
    EXPECT_EQ(items(r), (std::vector<int>{3, 4, 5}));
    r.removeIf([](int v) { return v % 2 == 0; });
    EXPECT_EQ(items(r), (std::vector<int>{3, 5}));
    EXPECT_EQ(r.push(6), 6);
    EXPECT_EQ(items(r), (std::vector<int>{3, 5, 6}));
    r.push(7);
    EXPECT_EQ(items(r), (std::vector<int>{5, 6, 7}));
    r.removeIf([](int) { return true; });
    EXPECT_TRUE(r.empty());
    r.push(8);
    EXPECT_EQ(items(r), (std::vector<int>{8}));
    r.clear();
    r.push(9);
    r.push(10);
    EXPECT_EQ(items(r), (std::vector<int>{9, 10}));
}

} // namespace
} // namespace qorsdl
