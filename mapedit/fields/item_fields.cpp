// Weapons, armour, ammunition and team items: the four modifier names they
// share, durability and item flags, a weapon's optional charges and the
// ammunition's count.

#include "mapedit/fields/kind_fields.h"

#include <array>

namespace qor::mapedit {

namespace xf = map::xfer;

namespace {

constexpr const char* group = "Item";
// The record writer holds each name behind a one-byte length.
constexpr std::size_t maxModifierName = 255;

template <class X>
void modifierFields(FieldList& out) {
    static constexpr std::array<std::string xf::ModifierNames::*, 4> slots = {
        &xf::ModifierNames::effectiveness, &xf::ModifierNames::material, &xf::ModifierNames::enchantment1,
        &xf::ModifierNames::enchantment2};
    static constexpr std::array<const char*, 4> labels = {"Effectiveness", "Material", "Enchantment 1",
                                                          "Enchantment 2"};
    for (std::size_t slot = 0; slot < slots.size(); ++slot) {
        const auto member = slots[slot];
        FieldDesc d("item.mod" + std::to_string(slot), group, labels[slot], FieldKind::Modifier,
                    "A modifier from modifier.bin that may go on this item (its ALLOWED_WEAPONS / ALLOWED_ARMOR); "
                    "empty: none.");
        d.list = static_cast<std::int32_t>(slot);
        out.push_back(on<X>(
            std::move(d),
            [member](const X& r) {
                FieldValue v;
                v.s = r.modifiers.*member;
                return v;
            },
            [member](X& r, const FieldValue& v) { r.modifiers.*member = fieldclamp::cut(v.s, maxModifierName); }));
    }
}

template <class T>
FieldDesc chargeField(const char* key, const char* label, const char* help, T xf::WeaponCharges::*member,
                      std::int64_t most) {
    return on<xf::Weapon>(
        FieldDesc(key, group, label, FieldKind::Int, help, 0, static_cast<double>(most)),
        [member](const xf::Weapon& r) {
            FieldValue v;
            v.i = r.charges ? static_cast<std::int64_t>((*r.charges).*member) : 0;
            return v;
        },
        [member, most](xf::Weapon& r, const FieldValue& v) {
            if (r.charges)
                (*r.charges).*member = static_cast<T>(fieldclamp::clampInt(v.i, 0, most));
        });
}

template <class X>
FieldDesc itemFlags() {
    return flags("item.flags", group, "Item flags", "", &X::flags,
                 {{1, "Outfit item", "A respawn outfit's (sells for 1 in a quest's shops)."}});
}

constexpr const char* durabilityHelp = "Its health (at most its most; a network game takes modifier.bin's).";

} // namespace

void kindFields(FieldList& out, std::uint16_t version, const xf::Weapon& rec) {
    modifierFields<xf::Weapon>(out);
    if (version > 41)
        out.push_back(num("item.durability", group, "Durability", durabilityHelp, &xf::Weapon::durability, 0, 65535));
    if (rec.charges) {
        out.push_back(chargeField("item.charges", "Charges", "Charges now.", &xf::WeaponCharges::charges, 255));
        out.push_back(
            chargeField("item.chargesMax", "Most charges", "The most it holds.", &xf::WeaponCharges::chargesMax, 255));
        out.push_back(chargeField("item.chargePercent", "Recharge percent", "The charge percent (0-100).",
                                  &xf::WeaponCharges::chargePercent, 100));
    }
    if (version > 63)
        out.push_back(itemFlags<xf::Weapon>());
}

void kindFields(FieldList& out, std::uint16_t version, const xf::Armor&) {
    modifierFields<xf::Armor>(out);
    if (version > 40)
        out.push_back(num("item.durability", group, "Durability", durabilityHelp, &xf::Armor::durability, 0, 65535));
    if (version > 61)
        out.push_back(itemFlags<xf::Armor>());
}

void kindFields(FieldList& out, std::uint16_t, const xf::Ammo&) {
    modifierFields<xf::Ammo>(out);
    out.push_back(num("item.charges", group, "Count", "How many it holds.", &xf::Ammo::charges, 0, 255));
    out.push_back(num("item.chargesMax", group, "Most", "The most it holds.", &xf::Ammo::chargesMax, 0, 255));
}

void kindFields(FieldList& out, std::uint16_t, const xf::Team&) {
    modifierFields<xf::Team>(out);
}

} // namespace qor::mapedit
