#include "qor/map/xfer_items.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"
#include "qor/map/xfer_forms.h"

namespace qor::map::xfer {

namespace {

// A book's name; the check comes after the name, so the offset is past it.
std::string readBookName(ByteReader& r, std::size_t most, const char* tooLong) {
    std::string name = readString8(r);
    if (name.size() > most)
        r.fail(tooLong);
    return name;
}

// The game would refuse to load a longer name, so it is never written.
void putBookName(ByteWriter& w, const std::string& name, std::size_t most, const char* kind, const char* tooLong) {
    if (name.size() > most)
        throw FormatError(std::string(kind) + ": " + tooLong);
    w.putString8(name);
}

} // namespace

bool weaponHasCharges(XferTypeBits bits, std::uint16_t version) {
    if (!(bits.classBits & wandClassBit) || !(bits.subclassBits & chargedStaffSubclassMask))
        return false;
    return version >= 62 || !(bits.subclassBits & oblivionOrbSubclassBit);
}

SpellPagePedestal readSpellPagePedestal(ByteReader& r, std::uint16_t, XferTypeBits) {
    return {r.u32()};
}

Readable readReadable(ByteReader& r, std::uint16_t, XferTypeBits) {
    return {readString32(r)};
}

SpellReward readSpellReward(ByteReader& r, std::uint16_t, XferTypeBits) {
    return {readBookName(r, maxSpellRewardName, "spell name too long")};
}

AbilityReward readAbilityReward(ByteReader& r, std::uint16_t, XferTypeBits) {
    return {readBookName(r, maxAbilityRewardName, "ability name too long")};
}

FieldGuide readFieldGuide(ByteReader& r, std::uint16_t, XferTypeBits) {
    return {readBookName(r, maxFieldGuideName, "creature name too long")};
}

Weapon readWeapon(ByteReader& r, std::uint16_t version, XferTypeBits bits) {
    Weapon rec;
    rec.modifiers = readModifierNames(r);
    if (weaponHasCharges(bits, version)) {
        WeaponCharges& c = rec.charges.emplace();
        c.charges = r.u8();
        c.chargesMax = r.u8();
        if (version >= 61)
            c.chargePercent = r.u32();
    }
    rec.durability = r.u16();
    if (version == 63)
        rec.extraByte = r.u8();
    if (version >= 64)
        rec.flags = r.u32();
    return rec;
}

Armor readArmor(ByteReader& r, std::uint16_t version, XferTypeBits) {
    Armor rec;
    rec.modifiers = readModifierNames(r);
    rec.durability = r.u16();
    if (version == 61)
        rec.extraByte = r.u8();
    if (version >= 62)
        rec.flags = r.u32();
    return rec;
}

Ammo readAmmo(ByteReader& r, std::uint16_t, XferTypeBits) {
    Ammo rec;
    rec.modifiers = readModifierNames(r);
    rec.charges = r.u8();
    rec.chargesMax = r.u8();
    return rec;
}

Team readTeam(ByteReader& r, std::uint16_t, XferTypeBits) {
    return {readModifierNames(r)};
}

Gold readGold(ByteReader& r, std::uint16_t, XferTypeBits) {
    return {r.u32()};
}

void putSpellPagePedestal(ByteWriter& w, const SpellPagePedestal& rec, std::uint16_t) {
    w.putU32(rec.spell);
}

void putReadable(ByteWriter& w, const Readable& rec, std::uint16_t) {
    putString32(w, rec.text);
}

void putSpellReward(ByteWriter& w, const SpellReward& rec, std::uint16_t) {
    putBookName(w, rec.spell, maxSpellRewardName, "SpellRewardXfer", "spell name too long");
}

void putAbilityReward(ByteWriter& w, const AbilityReward& rec, std::uint16_t) {
    putBookName(w, rec.ability, maxAbilityRewardName, "AbilityRewardXfer", "ability name too long");
}

void putFieldGuide(ByteWriter& w, const FieldGuide& rec, std::uint16_t) {
    putBookName(w, rec.creature, maxFieldGuideName, "FieldGuideXfer", "creature name too long");
}

void putWeapon(ByteWriter& w, const Weapon& rec, std::uint16_t version, XferTypeBits bits) {
    if (weaponHasCharges(bits, version) != rec.charges.has_value())
        throw FormatError("WeaponXfer: charges present/absent doesn't match the type");
    putModifierNames(w, rec.modifiers);
    if (rec.charges) {
        w.putU8(rec.charges->charges);
        w.putU8(rec.charges->chargesMax);
        if (version >= 61)
            w.putU32(rec.charges->chargePercent);
    }
    w.putU16(rec.durability);
    if (version == 63)
        w.putU8(rec.extraByte);
    if (version >= 64)
        w.putU32(rec.flags);
}

void putArmor(ByteWriter& w, const Armor& rec, std::uint16_t version) {
    putModifierNames(w, rec.modifiers);
    w.putU16(rec.durability);
    if (version == 61)
        w.putU8(rec.extraByte);
    if (version >= 62)
        w.putU32(rec.flags);
}

void putAmmo(ByteWriter& w, const Ammo& rec, std::uint16_t) {
    putModifierNames(w, rec.modifiers);
    w.putU8(rec.charges);
    w.putU8(rec.chargesMax);
}

void putTeam(ByteWriter& w, const Team& rec, std::uint16_t) {
    putModifierNames(w, rec.modifiers);
}

void putGold(ByteWriter& w, const Gold& rec, std::uint16_t) {
    w.putU32(rec.amount);
}

} // namespace qor::map::xfer
