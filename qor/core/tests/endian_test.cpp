#include "qor/core/endian.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

TEST(Endian, LoadsAndStoresEachOrder) {
    const std::array<std::uint8_t, 4> bytes = {0x01, 0x82, 0x43, 0xF4};
    EXPECT_EQ(qor::loadLe16(bytes.data()), 0x8201u);
    EXPECT_EQ(qor::loadLe32(bytes.data()), 0xF4438201u);
    EXPECT_EQ(qor::loadBe32(bytes.data()), 0x018243F4u);

    std::array<std::uint8_t, 4> out{};
    qor::storeLe32(out.data(), 0xF4438201u);
    EXPECT_EQ(out, bytes);
    qor::storeBe32(out.data(), 0x018243F4u);
    EXPECT_EQ(out, bytes);
    out = {};
    qor::storeLe16(out.data(), 0x8201u);
    EXPECT_EQ(out, (std::array<std::uint8_t, 4>{0x01, 0x82, 0, 0}));

    const std::array<std::uint8_t, 8> wide = {1, 2, 3, 4, 5, 6, 7, 0x88};
    EXPECT_EQ(qor::loadLe64(wide.data()), 0x8807060504030201ull);
    std::array<std::uint8_t, 8> wideOut{};
    qor::storeLe64(wideOut.data(), 0x8807060504030201ull);
    EXPECT_EQ(wideOut, wide);

    static_assert(qor::loadLe32(std::array<std::uint8_t, 4>{1, 2, 3, 4}.data()) == 0x04030201u);
}

} // namespace
