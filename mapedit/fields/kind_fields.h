#pragma once

// The fields of each record kind, appended after the header fields. One
// overload per alternative of the record variant; objectFields dispatches
// over the variant to them. `version` is the object's xfer version.

#include "mapedit/fields/field_desc.h"
#include "qor/map/xfer_record.h"

#include <cstdint>
#include <vector>

namespace qor::mapedit {

using FieldList = std::vector<FieldDesc>;

// Kinds without fields of their own.
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::Default& rec);
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::RawBytes& rec);
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::MonsterGenerator& rec);

// The simple kinds (simple_fields.cpp).
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::SpellPagePedestal& rec);
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::Readable& rec);
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::Exit& rec);
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::Transporter& rec);
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::ElevatorShaft& rec);
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::Glyph& rec);
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::SpellReward& rec);
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::AbilityReward& rec);
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::FieldGuide& rec);
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::Gold& rec);
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::Obelisk& rec);
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::ToxicCloud& rec);

// Items (item_fields.cpp) and reward markers (reward_marker_fields.cpp).
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::Weapon& rec);
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::Armor& rec);
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::Ammo& rec);
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::Team& rec);
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::RewardMarker& rec);
void rewardMarkerFields(FieldList& out, std::uint16_t version);

// The map's machinery (machinery_fields.cpp).
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::Sentry& rec);
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::Elevator& rec);
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::Hole& rec);
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::Mover& rec);

// Plates (trigger_fields.cpp): the group is "Pressure plate" when `plate`
// (every type but "Trigger" itself), else "Trigger". objectFields calls it
// with the object's type name in mind.
void triggerFields(FieldList& out, std::uint16_t version, bool plate);

// Doors, lights and creatures.
void doorFields(FieldList& out, std::uint16_t version);
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::Door& rec);
void lightFields(FieldList& out);
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::InvisibleLight& rec);
// NPCs and monsters go through creatureFields and their own lists
// (creature_fields.h), which need the whole object.

} // namespace qor::mapedit
