// The kinds that carry one or two values the editor shows: clouds, obelisks,
// gold, books, glyphs, shafts, teleporters, exits, signs and pedestals.

#include "mapedit/fields/kind_fields.h"
#include "qor/things/spells.h"

namespace qor::mapedit {

namespace xf = map::xfer;

namespace {

// A point of two floats bound to record kind X, stored unclamped; a NaN
// leaves its coordinate as it was.
template <class X>
FieldDesc floatPoint(const char* key, const char* group, const char* label, const char* help, float X::*xMember,
                     float X::*yMember) {
    return on<X>(
        FieldDesc(key, group, label, FieldKind::Point, help, 0, 5887),
        [xMember, yMember](const X& r) {
            FieldValue v;
            v.f = r.*xMember;
            v.g = r.*yMember;
            return v;
        },
        [xMember, yMember](X& r, const FieldValue& v) {
            float out = 0;
            if (fieldclamp::finiteFloat(v.f, out))
                r.*xMember = out;
            if (fieldclamp::finiteFloat(v.g, out))
                r.*yMember = out;
        });
}

FieldDesc withKind(FieldDesc d, FieldKind kind) {
    d.kind = kind;
    return d;
}

} // namespace

void kindFields(FieldList& out, std::uint16_t, const xf::ToxicCloud&) {
    out.push_back(num("cloud.lifetime", "Toxic cloud", "Frames left", "How long the cloud lasts (frames).",
                      &xf::ToxicCloud::lifetime, 0, 2147483647));
}

void kindFields(FieldList& out, std::uint16_t, const xf::Obelisk&) {
    out.push_back(num("obelisk.mana", "Obelisk", "Mana",
                      "The mana it holds (the old editor capped it at 255; the field holds more).", &xf::Obelisk::mana,
                      0, 2147483647));
    out.push_back(withKind(num("obelisk.known", "Obelisk", "Seen on the minimap",
                               "Shown on the minimap from the start.", &xf::Obelisk::known, 0, 1),
                           FieldKind::Bool));
}

void kindFields(FieldList& out, std::uint16_t, const xf::Gold&) {
    out.push_back(num("gold.amount", "Gold", "Amount",
                      "How much gold it holds. 0: the game picks an amount as the map starts (15-30, a little more "
                      "for experienced players).",
                      &xf::Gold::amount, 0, 2147483647));
}

void kindFields(FieldList& out, std::uint16_t, const xf::FieldGuide&) {
    out.push_back(str("book.creature", "Field guide", "Creature", FieldKind::GuideCreature,
                      "The creature it describes.", &xf::FieldGuide::creature, xf::maxFieldGuideName));
}

// The book names' limit is the one the record writer keeps to (a longer name
// could not be saved).
void kindFields(FieldList& out, std::uint16_t, const xf::AbilityReward&) {
    out.push_back(str("book.ability", "Ability book", "Ability", FieldKind::Ability, "The ability it teaches.",
                      &xf::AbilityReward::ability, xf::maxAbilityRewardName));
}

void kindFields(FieldList& out, std::uint16_t, const xf::SpellReward&) {
    out.push_back(str("book.spell", "Spell book", "Spell", FieldKind::Spell, "The spell it teaches.",
                      &xf::SpellReward::spell, xf::maxSpellRewardName));
}

void kindFields(FieldList& out, std::uint16_t, const xf::Glyph&) {
    out.push_back(floatPoint("glyph.target", "Glyph", "Target",
                             "Where its spells go when nothing touched it. Setting it turns the glyph to face it.",
                             &xf::Glyph::targetX, &xf::Glyph::targetY));
    out.push_back(num("glyph.direction", "Glyph", "Facing", "0-255: 0 east, 64 south, 128 west, 192 north.",
                      &xf::Glyph::direction, 0, 255));
}

void kindFields(FieldList& out, std::uint16_t, const xf::ElevatorShaft&) {
    out.push_back(withKind(num("shaft.link", "Elevator shaft", "Elevator", "Its elevator (an extent; 0 none).",
                               &xf::ElevatorShaft::link, 0, 2147483647),
                           FieldKind::Extent));
}

void kindFields(FieldList& out, std::uint16_t, const xf::Transporter&) {
    out.push_back(
        withKind(num("transporter.target", "Teleporter", "Leads to", "The teleporter it sends to (an extent; 0 none).",
                     &xf::Transporter::target, 0, 2147483647),
                 FieldKind::Extent));
}

void kindFields(FieldList& out, std::uint16_t, const xf::Exit&) {
    out.push_back(str("exit.map", "Exit", "Leads to", FieldKind::MapName,
                      "The map it takes the players to (the game's buffer holds 79 bytes and the NUL).", &xf::Exit::map,
                      xf::maxExitMapName));
    out.push_back(floatPoint("exit.point", "Exit", "Return point",
                             "Not used by the exit's own travel: in solo it's where the player comes back to on this "
                             "map; a quest's warp gate puts the players there.",
                             &xf::Exit::pointX, &xf::Exit::pointY));
}

void kindFields(FieldList& out, std::uint16_t, const xf::Readable&) {
    out.push_back(str("readable.text", "Readable", "Text", FieldKind::StringKey,
                      "What it says: a string table key (\"file:name\") the game looks up (a missing key shows the "
                      "key itself).",
                      &xf::Readable::text, 255));
}

void kindFields(FieldList& out, std::uint16_t, const xf::SpellPagePedestal&) {
    out.push_back(on<xf::SpellPagePedestal>(
        FieldDesc("pedestal.spell", "Spell pedestal", "Spell", FieldKind::Spell, "The spell it awards (by id)."),
        [](const xf::SpellPagePedestal& r) {
            FieldValue v;
            v.s = std::string(things::spellName(r.spell));
            return v;
        },
        [](xf::SpellPagePedestal& r, const FieldValue& v) { r.spell = things::spellId(v.s).value_or(0); }));
}

} // namespace qor::mapedit
