#pragma once

#include "qor/map/modifier_names.h"
#include "qor/map/undecoded_xfer.h"
#include "qor/map/xfer_type_info.h"

#include <cstdint>
#include <string>

namespace qor {
class ByteReader;
class ByteWriter;
} // namespace qor

// Object records of things a player picks up or reads.
namespace qor::map::xfer {

struct SpellPagePedestal {
    std::uint32_t spell = 0; // spell id it awards
    bool operator==(const SpellPagePedestal&) const = default;
};

struct Readable {
    std::string text; // string-table key the sign shows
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

struct Team {
    ModifierNames modifiers;
    bool operator==(const Team&) const = default;
};

struct Gold {
    std::uint32_t amount = 0; // 0: the game picks an amount
    bool operator==(const Gold&) const = default;
};

// Kept as stored until their layouts are decoded.
struct Weapon : UndecodedXfer {
    bool operator==(const Weapon&) const = default;
};
struct Armor : UndecodedXfer {
    bool operator==(const Armor&) const = default;
};
struct Ammo : UndecodedXfer {
    bool operator==(const Ammo&) const = default;
};

// The longest book names the game's buffers hold.
inline constexpr std::size_t maxSpellRewardName = 127;
inline constexpr std::size_t maxAbilityRewardName = 127;
inline constexpr std::size_t maxFieldGuideName = 63;

SpellPagePedestal readSpellPagePedestal(ByteReader& r, std::uint16_t version, XferTypeBits bits);
Readable readReadable(ByteReader& r, std::uint16_t version, XferTypeBits bits);
SpellReward readSpellReward(ByteReader& r, std::uint16_t version, XferTypeBits bits);
AbilityReward readAbilityReward(ByteReader& r, std::uint16_t version, XferTypeBits bits);
FieldGuide readFieldGuide(ByteReader& r, std::uint16_t version, XferTypeBits bits);
Team readTeam(ByteReader& r, std::uint16_t version, XferTypeBits bits);
Gold readGold(ByteReader& r, std::uint16_t version, XferTypeBits bits);
Weapon readWeapon(ByteReader& r, std::uint16_t version, XferTypeBits bits);
Armor readArmor(ByteReader& r, std::uint16_t version, XferTypeBits bits);
Ammo readAmmo(ByteReader& r, std::uint16_t version, XferTypeBits bits);

void putSpellPagePedestal(ByteWriter& w, const SpellPagePedestal& rec, std::uint16_t version);
void putReadable(ByteWriter& w, const Readable& rec, std::uint16_t version);
void putSpellReward(ByteWriter& w, const SpellReward& rec, std::uint16_t version);
void putAbilityReward(ByteWriter& w, const AbilityReward& rec, std::uint16_t version);
void putFieldGuide(ByteWriter& w, const FieldGuide& rec, std::uint16_t version);
void putTeam(ByteWriter& w, const Team& rec, std::uint16_t version);
void putGold(ByteWriter& w, const Gold& rec, std::uint16_t version);
void putWeapon(ByteWriter& w, const Weapon& rec, std::uint16_t version, XferTypeBits bits);
void putArmor(ByteWriter& w, const Armor& rec, std::uint16_t version);
void putAmmo(ByteWriter& w, const Ammo& rec, std::uint16_t version);

} // namespace qor::map::xfer
