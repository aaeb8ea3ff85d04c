// The Tide's names by number, with numbers past each table.
#include "modes/tide_data/tide_names.h"

#include <gtest/gtest.h>

namespace qor::server::test {
namespace {

TEST(TideNames, NumbersPastTheTablesReadTheirStatedRows) {
    const TideData& data = tideData();
    ASSERT_EQ(data.weapons.size(), TideData::kWeapons);
    EXPECT_EQ(tideWeaponName(200), "Will-o'-wisps");
    EXPECT_EQ(tideWeaponName(36), "Will-o'-wisps");
    EXPECT_EQ(tideWeaponName(0), data.weapons[0].name);
    EXPECT_EQ(tideWeaponText(255), data.weapons.back().text);
    EXPECT_EQ(&tideWeaponIcon(37), &data.weapons.back().icon);
    EXPECT_EQ(tidePassiveName(6), "?");
    EXPECT_EQ(tidePassiveText(6), "");
    EXPECT_EQ(tidePassiveName(5), data.passives[5].name);
    EXPECT_EQ(tideDifficultyName(9), "Adventurer");
    EXPECT_EQ(tideDifficultyName(-1), "Adventurer");
    EXPECT_EQ(tideDifficultyName(2), data.difficulties[2].name);
    EXPECT_EQ(tideDifficultyAbout(9), data.difficulties.back().about);
    EXPECT_EQ(tideDifficultyAbout(0), data.difficulties[0].about);
    EXPECT_EQ(tidePickupCount(), data.pickupTypes.size());
}

} // namespace
} // namespace qor::server::test
