#include "qor/things/type_bits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <thread>
#include <vector>

namespace qor::things {
namespace {

// The type a derived type is like, or nothing.
std::string_view derivedBase(std::string_view name) {
    const DerivedType* derived = derivedType(name);
    return derived ? std::string_view(derived->like) : std::string_view{};
}

// The registry is process-wide: every test leaves it empty.
class ThingTypeBits : public ::testing::Test {
protected:
    void TearDown() override { setDerivedTypes({}); }
};

TEST_F(ThingTypeBits, StockTables) {
    EXPECT_EQ(weaponFlag("Longsword"), 0x200u);
    EXPECT_EQ(weaponFlag("longsword"), 0u);
    EXPECT_EQ(weaponFlag("Nothing"), 0u);
    EXPECT_EQ(weaponFlag(""), 0u);
    EXPECT_EQ(weaponFlag("Flag"), 0x1u);
    EXPECT_EQ(armorFlag("OrnateHelm"), 0x800000u);
    EXPECT_EQ(armorFlag("Longsword"), 0u);

    EXPECT_EQ(weaponFlagName(0x80000), "LesserFireballWand"); // first of the two rows
    EXPECT_EQ(weaponFlagName(0x10), "");
    EXPECT_EQ(weaponFlagName(0x3), "");
    EXPECT_EQ(weaponFlagName(0), "");
    EXPECT_EQ(armorFlagName(0x1), "StreetSneakers");
    EXPECT_EQ(armorFlagName(0x4000), "WizardRobe");

    // Every row has one bit; names round-trip except the shared wand bit.
    for (const auto& row : weaponTypeBits) {
        EXPECT_EQ(std::popcount(row.bit), 1) << row.name;
        EXPECT_EQ(weaponFlag(row.name), row.bit);
    }
    std::uint32_t armorUnion = 0;
    for (const auto& row : armorTypeBits) {
        EXPECT_EQ(armorFlagName(row.bit), row.name);
        armorUnion |= row.bit;
    }
    EXPECT_EQ(std::popcount(armorUnion), 26);
}

TEST_F(ThingTypeBits, DerivedTypesBorrowTheirBaseBits) {
    setDerivedTypes(
        {{"MyBlade", "Longsword"}, {"B", "MyBlade"}, {"A", "Sword"}, {"A", "Bow"}, {"MyHat", "WizardHelm"}});
    EXPECT_EQ(weaponFlag("MyBlade"), 0x200u);
    EXPECT_EQ(armorFlag("MyBlade"), 0u);
    EXPECT_EQ(derivedBase("MyBlade"), "Longsword");
    EXPECT_EQ(weaponFlag("B"), 0u); // like another derived type: no bits
    EXPECT_EQ(derivedBase("B"), "MyBlade");
    ASSERT_NE(derivedType("A"), nullptr);
    EXPECT_EQ(derivedType("A")->like, "Sword"); // the first pair of a name wins
    EXPECT_EQ(weaponFlag("A"), 0x100u);
    EXPECT_EQ(armorFlag("MyHat"), 0x80000u);
    EXPECT_EQ(derivedType("myblade"), nullptr);
    EXPECT_EQ(derivedBase("Unknown"), "");
    EXPECT_EQ(derivedTypes().size(), 5u); // kept exactly as installed
    EXPECT_EQ(derivedTypes()[3], (std::pair<std::string, std::string>{"A", "Bow"}));
    EXPECT_EQ(weaponFlag("Longsword"), 0x200u); // stock rows first
}

TEST_F(ThingTypeBits, EmptyListClearsButEarlierPointersStayReadable) {
    setDerivedTypes({{"MyBlade", "Longsword"}});
    const DerivedType* blade = derivedType("MyBlade");
    std::string_view base = derivedBase("MyBlade");
    ASSERT_NE(blade, nullptr);
    setDerivedTypes({});
    EXPECT_EQ(derivedType("MyBlade"), nullptr);
    EXPECT_EQ(weaponFlag("MyBlade"), 0u);
    EXPECT_TRUE(derivedTypes().empty());
    EXPECT_EQ(blade->like, "Longsword");
    EXPECT_EQ(blade->weaponBits, 0x200u);
    EXPECT_EQ(base, "Longsword");
}

TEST_F(ThingTypeBits, ReinstallingAListReusesItsRegistry) {
    DerivedTypePairs x = {{"X", "Bow"}};
    DerivedTypePairs y = {{"Y", "Quiver"}};
    setDerivedTypes(DerivedTypePairs(x));
    const DerivedType* first = derivedType("X");
    setDerivedTypes(DerivedTypePairs(y));
    EXPECT_EQ(derivedType("X"), nullptr);
    setDerivedTypes(DerivedTypePairs(x));
    EXPECT_EQ(derivedType("X"), first); // the same registry, not a third one

    // Same pairs in another order are another list.
    setDerivedTypes({{"Z", "Bow"}, {"X", "Bow"}});
    EXPECT_NE(derivedType("X"), first);
}

TEST_F(ThingTypeBits, LookupsRunWhileAnotherThreadInstalls) {
    // Readers must see one whole list or the other, or none; never a mix.
    const DerivedTypePairs swords = {{"Blade", "Sword"}, {"Shot", "Bow"}};
    const DerivedTypePairs helms = {{"Blade", "SteelHelm"}, {"Shot", "WizardHelm"}, {"Extra", "Flag"}};
    std::atomic<bool> stop{false};
    std::atomic<int> inconsistent{0};

    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                const DerivedType* blade = derivedType("Blade");
                if (blade && !((blade->like == "Sword" && blade->weaponBits == 0x100) ||
                               (blade->like == "SteelHelm" && blade->armorBits == 0x400000)))
                    inconsistent.fetch_add(1);
                DerivedTypePairs pairs = derivedTypes();
                if (!pairs.empty() && pairs != swords && pairs != helms)
                    inconsistent.fetch_add(1);
                std::uint32_t w = weaponFlag("Shot");
                if (w != 0 && w != 0x4)
                    inconsistent.fetch_add(1);
                (void)derivedBase("Extra");
            }
        });

    for (int i = 0; i < 2000; ++i) {
        switch (i % 3) {
            case 0:
                setDerivedTypes(DerivedTypePairs(swords));
                break;
            case 1:
                setDerivedTypes(DerivedTypePairs(helms));
                break;
            default:
                setDerivedTypes({});
        }
    }
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(inconsistent.load(), 0);
}

} // namespace
} // namespace qor::things
