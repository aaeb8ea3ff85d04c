#pragma once

#include "qor/core/core_fwd.h"
#include "qor/map/modifier_names.h"
#include "qor/map/xfer_type_info.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Object records of things a player picks up or reads: weapons, armour,
// ammunition, team objects, gold, spell pedestals, books and signs. A field
// that a version does not store reads as 0 and is not written.
namespace qor::map::xfer {

struct SpellPagePedestal {
    std::uint32_t spell = 0; // spell id it awards
    bool operator==(const SpellPagePedestal&) const = default;
};

struct Readable {
    std::string text; // string-table key ("file:name") the sign shows
    bool operator==(const Readable&) const = default;
};

struct SpellReward {
    std::string spell;
    bool operator==(const SpellReward&) const = default;
};

struct AbilityReward {
    std::string ability;
    bool operator==(const AbilityReward&) const = default;
};

struct FieldGuide {
    std::string creature;
    bool operator==(const FieldGuide&) const = default;
};

// A charged staff's charges; whether a record has them is decided by the
// object's type and the version (weaponHasCharges), not by the data.
struct WeaponCharges {
    std::uint8_t charges = 0;
    std::uint8_t chargesMax = 0;
    std::uint32_t chargePercent = 0; // from version 61
    bool operator==(const WeaponCharges&) const = default;
};

struct Weapon {
    ModifierNames modifiers;
    std::optional<WeaponCharges> charges;
    std::uint16_t durability = 0;
    std::uint8_t extraByte = 0; // version 63 only
    std::uint32_t flags = 0;    // from version 64; 0x1: part of a respawn outfit
    bool operator==(const Weapon&) const = default;
};

struct Armor {
    ModifierNames modifiers;
    std::uint16_t durability = 0;
    std::uint8_t extraByte = 0; // version 61 only
    std::uint32_t flags = 0;    // from version 62; 0x1: part of a respawn outfit
    bool operator==(const Armor&) const = default;
};

struct Ammo {
    ModifierNames modifiers;
    std::uint8_t charges = 0;
    std::uint8_t chargesMax = 0;
    bool operator==(const Ammo&) const = default;
};

struct Team {
    ModifierNames modifiers;
    bool operator==(const Team&) const = default;
};

struct Gold {
    std::uint32_t amount = 0; // 0: the game picks an amount
    bool operator==(const Gold&) const = default;
};

// The longest book names the game's buffers hold; longer ones are refused
// both when reading and when writing.
inline constexpr std::size_t maxSpellRewardName = 127;
inline constexpr std::size_t maxAbilityRewardName = 127;
inline constexpr std::size_t maxFieldGuideName = 63;

// Type bits that make a weapon a charged staff.
inline constexpr std::uint32_t wandClassBit = 0x1000;
inline constexpr std::uint32_t chargedStaffSubclassMask = 0x047F0000;
inline constexpr std::uint32_t oblivionOrbSubclassBit = 0x04000000;

// Whether a weapon of this type stores a charges part at this version. An
// oblivion orb has none before version 62.
bool weaponHasCharges(XferTypeBits bits, std::uint16_t version);

SpellPagePedestal readSpellPagePedestal(ByteReader& r, std::uint16_t version, XferTypeBits bits);
Readable readReadable(ByteReader& r, std::uint16_t version, XferTypeBits bits);
SpellReward readSpellReward(ByteReader& r, std::uint16_t version, XferTypeBits bits);
AbilityReward readAbilityReward(ByteReader& r, std::uint16_t version, XferTypeBits bits);
FieldGuide readFieldGuide(ByteReader& r, std::uint16_t version, XferTypeBits bits);
Weapon readWeapon(ByteReader& r, std::uint16_t version, XferTypeBits bits);
Armor readArmor(ByteReader& r, std::uint16_t version, XferTypeBits bits);
Ammo readAmmo(ByteReader& r, std::uint16_t version, XferTypeBits bits);
Team readTeam(ByteReader& r, std::uint16_t version, XferTypeBits bits);
Gold readGold(ByteReader& r, std::uint16_t version, XferTypeBits bits);

void putSpellPagePedestal(ByteWriter& w, const SpellPagePedestal& rec, std::uint16_t version);
void putReadable(ByteWriter& w, const Readable& rec, std::uint16_t version);
// Book names longer than the game's buffers throw FormatError before
// anything is written.
void putSpellReward(ByteWriter& w, const SpellReward& rec, std::uint16_t version);
void putAbilityReward(ByteWriter& w, const AbilityReward& rec, std::uint16_t version);
void putFieldGuide(ByteWriter& w, const FieldGuide& rec, std::uint16_t version);
// Throws "WeaponXfer: charges present/absent doesn't match the type" when the
// record's charges part does not fit the type at this version.
void putWeapon(ByteWriter& w, const Weapon& rec, std::uint16_t version, XferTypeBits bits);
void putArmor(ByteWriter& w, const Armor& rec, std::uint16_t version);
void putAmmo(ByteWriter& w, const Ammo& rec, std::uint16_t version);
void putTeam(ByteWriter& w, const Team& rec, std::uint16_t version);
void putGold(ByteWriter& w, const Gold& rec, std::uint16_t version);

} // namespace qor::map::xfer
