#include "qor/map/item_records.h"

#include "qor/byte_reader.h"
#include "qor/byte_writer.h"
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

} // namespace

SpellPagePedestal readSpellPagePedestal(ByteReader& r, std::uint16_t, XferTypeBits) {
    return {r.u32()};
}

Readable readReadable(ByteReader& r, std::uint16_t, XferTypeBits) { return {readString32(r)}; }

SpellReward readSpellReward(ByteReader& r, std::uint16_t, XferTypeBits) {
    return {readBookName(r, maxSpellRewardName, "spell name too long")};
}

AbilityReward readAbilityReward(ByteReader& r, std::uint16_t, XferTypeBits) {
    return {readBookName(r, maxAbilityRewardName, "ability name too long")};
}

FieldGuide readFieldGuide(ByteReader& r, std::uint16_t, XferTypeBits) {
    return {readBookName(r, maxFieldGuideName, "creature name too long")};
}

Team readTeam(ByteReader& r, std::uint16_t, XferTypeBits) { return {readModifierNames(r)}; }

Gold readGold(ByteReader& r, std::uint16_t, XferTypeBits) { return {r.u32()}; }

Weapon readWeapon(ByteReader& r, std::uint16_t, XferTypeBits) {
    Weapon rec;
    readUndecoded(r, rec);
    return rec;
}

Armor readArmor(ByteReader& r, std::uint16_t, XferTypeBits) {
    Armor rec;
    readUndecoded(r, rec);
    return rec;
}

Ammo readAmmo(ByteReader& r, std::uint16_t, XferTypeBits) {
    Ammo rec;
    readUndecoded(r, rec);
    return rec;
}

void putSpellPagePedestal(ByteWriter& w, const SpellPagePedestal& rec, std::uint16_t) {
    w.putU32(rec.spell);
}

void putReadable(ByteWriter& w, const Readable& rec, std::uint16_t) { putString32(w, rec.text); }

void putSpellReward(ByteWriter& w, const SpellReward& rec, std::uint16_t) { w.putString8(rec.spell); }

void putAbilityReward(ByteWriter& w, const AbilityReward& rec, std::uint16_t) {
    w.putString8(rec.ability);
}

void putFieldGuide(ByteWriter& w, const FieldGuide& rec, std::uint16_t) { w.putString8(rec.creature); }

void putTeam(ByteWriter& w, const Team& rec, std::uint16_t) { putModifierNames(w, rec.modifiers); }

void putGold(ByteWriter& w, const Gold& rec, std::uint16_t) { w.putU32(rec.amount); }

void putWeapon(ByteWriter& w, const Weapon& rec, std::uint16_t, XferTypeBits) { putUndecoded(w, rec); }

void putArmor(ByteWriter& w, const Armor& rec, std::uint16_t) { putUndecoded(w, rec); }

void putAmmo(ByteWriter& w, const Ammo& rec, std::uint16_t) { putUndecoded(w, rec); }

} // namespace qor::map::xfer
