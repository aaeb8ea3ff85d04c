#include "server/tests/item_fixture.h"

#include <gtest/gtest.h>

namespace qor::server {
namespace {

using namespace test;

TEST_F(ItemsTest, ShieldWearReportsQuarterMarks) {
    for (const bool solo : {false, true}) {
        SCOPED_TRACE(solo);
        w().flags = solo ? 0x800 : 0x2100;
        ServerObject& p = player(0, 100);
        ServerObject& shield = hold(p, "SteelShield");
        shield.maxHealth = shield.health = 100;
        shield.takesDamage = 1;
        const std::pair<int, bool> steps[] = {{2, true}, {38, solo}, {11, true}, {19, solo}, {6, true}};
        for (const auto& [amount, reported] : steps) {
            w().clientMessages.clear();
            const std::uint16_t before = shield.health;
            items().wear(&p, shield, nullptr, nullptr, amount, 0, false);
            ASSERT_LT(shield.health, before);
            EXPECT_EQ(sent(p.id).size(), reported ? 1u : 0u) << shield.health;
        }
        EXPECT_EQ(shield.health, 24);
        w().clientMessages.clear();
        items().wear(&p, shield, nullptr, nullptr, 1, 0, false);
        // 24 to 23 stays below a quarter: reported only in a solo game.
        const Bytes report{0x44, std::uint8_t(shield.id), std::uint8_t(shield.id >> 8), 23, 0, 100, 0};
        EXPECT_EQ(sent(p.id), solo ? std::vector<Bytes>{report} : std::vector<Bytes>{});
    }
}

TEST_F(ItemsTest, WearCarriesFractions) {
    ServerObject& p = player(0, 100);
    ServerObject& shield = hold(p, "SteelShield");
    shield.maxHealth = shield.health = 100;
    shield.takesDamage = 1;
    items().wear(&p, shield, nullptr, nullptr, 0.4, 0, false);
    items().wear(&p, shield, nullptr, nullptr, 0.4, 0, false);
    EXPECT_EQ(shield.health, 100);
    items().wear(&p, shield, nullptr, nullptr, 0.4, 0, false);
    EXPECT_EQ(shield.health, 99);
    EXPECT_NEAR(shield.wearCarry, 0.2f, 1e-5);
    ServerObject& apple = hold(p, "Apple");
    EXPECT_FALSE(items().wear(&p, apple, nullptr, nullptr, 5, 0, false)); // no health, no wear
    EXPECT_EQ(apple.wearCarry, 0);
}

} // namespace
} // namespace qor::server
