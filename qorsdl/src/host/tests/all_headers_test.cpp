// Every header of the host's libraries included together in this one unit
// (the list is written by the build): a name that two headers declare in
// different ways stops this test from building.

#include "all_host_headers.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

TEST(HostHeaders, AllCanBeIncludedTogether) {
    // The two names that once clashed: the observer camera's call and the
    // watch bits of an object.
    using WatchCall = void (*)(qor::server::Fight&, qor::server::ServerObject&, qor::server::ServerObject&);
    constexpr WatchCall watch = &qor::server::watch;
    EXPECT_NE(watch, nullptr);
    EXPECT_EQ(qor::server::watch_bit::Destroyed, 0x2);
    static_assert(std::is_class_v<qorsdl::LocalHost>);
}

} // namespace
