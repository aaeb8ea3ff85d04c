#include "qor/map/xfer_registry.h"

#include "qor/core/byte_writer.h"
#include "qor/map/tests/xfer_test_puts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::map {
namespace {

using xfertest::Bytes;
using xfertest::errorOf;
using xfertest::Puts;

constexpr XferTypeBits sword{0x800u, 0x1u};
constexpr XferTypeBits lightningStaff{0x1000u, 1u << 18};
constexpr XferTypeBits oblivionOrb{0x1000u, 1u << 26};
// A staff subclass bit on a type that is not a wand: no charges.
constexpr XferTypeBits notAWand{0x800u, 1u << 18};

XferRecord decode(const char* kind, std::uint16_t version, const Bytes& b, XferTypeBits bits = {}) {
    return readXfer(kind, version, b.data(), b.size(), bits, 0);
}

void expectPuts(const XferRecord& rec, std::uint16_t version, XferTypeBits bits, const Puts& expected) {
    ByteWriter w = xfertest::foldingWriter();
    putXfer(w, rec, version, bits, 0);
    EXPECT_EQ(w.bytes, expected.b);
    EXPECT_EQ(w.crc, expected.crc());
}

TEST(WeaponXfer, ChargesPartFollowsTheTypeAndVersion) {
    struct Case {
        const char* what;
        XferTypeBits bits;
        std::uint16_t version;
        Puts stored;
    };
    const Puts names = Puts().modifiers("WeaponPower1", "", "", "Fire");
    const std::vector<Case> cases = {
        {"sword 60: no charges", sword, 60, Puts(names).u16(300)},
        {"staff subclass on a non-wand", notAWand, 62, Puts(names).u16(300)},
        {"staff 60: charges without percent", lightningStaff, 60, Puts(names).u8(3).u8(9).u16(300)},
        {"staff 61: percent follows", lightningStaff, 61, Puts(names).u8(3).u8(9).u32(50).u16(300)},
        {"orb 60: none", oblivionOrb, 60, Puts(names).u16(300)},
        {"orb 61: none", oblivionOrb, 61, Puts(names).u16(300)},
        {"orb 62: charges", oblivionOrb, 62, Puts(names).u8(3).u8(9).u32(50).u16(300)},
        {"sword 62: ends with durability", sword, 62, Puts(names).u16(300)},
        {"sword 63: one more byte", sword, 63, Puts(names).u16(300).u8(7)},
        {"sword 64: flags instead", sword, 64, Puts(names).u16(300).u32(1)},
        {"staff 64", lightningStaff, 64, Puts(names).u8(3).u8(9).u32(50).u16(300).u32(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XferRecord rec = decode("WeaponXfer", c.version, c.stored.b, c.bits);
        const auto& w = std::get<xfer::Weapon>(rec);
        EXPECT_EQ(w.modifiers.effectiveness, "WeaponPower1");
        EXPECT_EQ(w.modifiers.enchantment2, "Fire");
        EXPECT_EQ(w.durability, 300);
        EXPECT_EQ(w.charges.has_value(), xfer::weaponHasCharges(c.bits, c.version));
        if (w.charges) {
            EXPECT_EQ(w.charges->charges, 3);
            EXPECT_EQ(w.charges->chargesMax, 9);
            EXPECT_EQ(w.charges->chargePercent, c.version >= 61 ? 50u : 0u);
        }
        EXPECT_EQ(w.extraByte, c.version == 63 ? 7 : 0);
        EXPECT_EQ(w.flags, c.version >= 64 ? 1u : 0u);
        expectPuts(rec, c.version, c.bits, c.stored);
    }
}

TEST(WeaponXfer, ChargesThatDoNotFitTheTypeAreRefusedBeforeWriting) {
    xfer::Weapon charged;
    charged.charges = xfer::WeaponCharges{1, 2, 3};
    xfer::Weapon plain;
    for (auto [rec, bits, version] : {std::tuple{charged, sword, 64}, std::tuple{charged, oblivionOrb, 61},
                                      std::tuple{plain, lightningStaff, 60}, std::tuple{plain, oblivionOrb, 62}}) {
        ByteWriter w;
        EXPECT_EQ(errorOf([&] { putXfer(w, rec, static_cast<std::uint16_t>(version), bits, 0); }),
                  "WeaponXfer: charges present/absent doesn't match the type");
        EXPECT_TRUE(w.bytes.empty());
    }
}

TEST(ItemXfer, ArmourAmmoAndEmptyModifierNames) {
    struct Case {
        const char* kind;
        std::uint16_t version;
        Puts stored;
    };
    const std::vector<Case> cases = {
        {"ArmorXfer", 60, Puts().modifiers().u16(80)},
        {"ArmorXfer", 61, Puts().modifiers("", "Material2").u16(80).u8(4)},
        {"ArmorXfer", 62, Puts().modifiers().u16(80).u32(1)},
        {"AmmoXfer", 60, Puts().modifiers("", "", "ArrowFire").u8(20).u8(30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.version));
        expectPuts(decode(c.kind, c.version, c.stored.b), c.version, {}, c.stored);
    }
    // Four empty names take four bytes, each its own put.
    EXPECT_EQ(Puts().modifiers().b, Bytes(4, 0));
    EXPECT_EQ(std::get<xfer::Armor>(decode("ArmorXfer", 60, cases[0].stored.b)), (xfer::Armor{{}, 80, 0, 0}));
    // A field the version does not store is not written.
    EXPECT_EQ(writeXfer(xfer::Armor{{}, 80, 4, 1}, 60, {}, 0), cases[0].stored.b);
}

TEST(BookXfer, NamesTheReaderWouldRefuseAreNeverWritten) {
    struct Case {
        const char* kind;
        std::size_t most;
        XferRecord (*make)(std::string);
        std::string text;
    };
    const std::vector<Case> cases = {
        {"SpellRewardXfer", 127, [](std::string s) -> XferRecord { return xfer::SpellReward{s}; },
         "SpellRewardXfer: spell name too long"},
        {"AbilityRewardXfer", 127, [](std::string s) -> XferRecord { return xfer::AbilityReward{s}; },
         "AbilityRewardXfer: ability name too long"},
        {"FieldGuideXfer", 63, [](std::string s) -> XferRecord { return xfer::FieldGuide{s}; },
         "FieldGuideXfer: creature name too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const Puts longest = Puts().str8(std::string(c.most, 'n'));
        expectPuts(c.make(std::string(c.most, 'n')), 60, {}, longest);
        EXPECT_EQ(decode(c.kind, 60, longest.b).index(), c.make("").index());
        for (std::size_t size : {c.most + 1, std::size_t{255}, std::size_t{256}}) {
            ByteWriter w;
            EXPECT_EQ(errorOf([&] { putXfer(w, c.make(std::string(size, 'n')), 60, {}, 0); }), c.text);
            EXPECT_TRUE(w.bytes.empty());
        }
    }
}

} // namespace
} // namespace qor::map
