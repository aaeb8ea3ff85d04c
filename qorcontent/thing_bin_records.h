#pragma once

#include "qorcontent/thing_bin_layout.h"

#include "qor/core/byte_writer.h"
#include "qor/things/images.h"
#include "qor/things/spells.h"
#include "qor/things/thing_type.h"
#include "qor/things/tiles.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace videotools::content {

// Writers of the single records of thing.bin, each the exact inverse of its
// reader. Whatever the reader would refuse or read back differently (a wrong
// image count, a byte-sized list too long, an empty name inside a list that an
// empty name ends, a line that would read as a marker) is refused with an
// exception whose text begins "thing.bin: ".
//
// Every number is written from the record as the reader keeps it, with the
// reader's width and sign: materials, flags, a sound's hearing and an
// override's pitch and hearing are unsigned, ranges and a sound's instance,
// pitch and priority bytes signed, and the counts of the counted sections are
// written from the section's record count.

// i32 index; for index -1 also the flag byte and the name.
void putImageRef(qor::ByteWriter& out, const qor::things::ImageRef& ref);

// Record header, the record, then the "END " marker.
void putFloor(qor::ByteWriter& out, const qor::things::FloorRecord& floor);
void putEdge(qor::ByteWriter& out, const qor::things::EdgeRecord& edge);
void putWall(qor::ByteWriter& out, const qor::things::WallRecord& wall);

void putSound(qor::ByteWriter& out, const qor::things::SoundRecord& sound);
void putSpell(qor::ByteWriter& out, const qor::things::SpellRecord& spell);
void putAbility(qor::ByteWriter& out, const qor::things::AbilityRecord& ability);
void putNamedImage(qor::ByteWriter& out, const qor::things::ImageRecord& record);
void putAnimation(qor::ByteWriter& out, const qor::things::Animation& animation);

// An AVNT record: its keys in the stored order `storedKeys` (repeats written
// again with the record's one value, 0 and keys above 10 dropped), then the
// keys the record gained in ascending order, then the closing 0.
void putSoundOverride(qor::ByteWriter& out, const qor::things::SoundOverrideRecord& record,
                      const std::vector<std::uint8_t>& storedKeys);

// The sub-record kind (TypePartKind) a type's line marks when its key is
// DRAW, MENUICON or PRETTYIMAGE ignoring case; -1 for an attribute line.
int typeMarkerKind(std::string_view line);

// A THNG record without its tag. `parts` places the sub-records among the
// lines as stored; null for a type with none recorded (its sub-records then
// follow the last line, DRAW, MENUICON, PRETTYIMAGE).
void putThingType(qor::ByteWriter& out, const qor::things::ThingType& type, const std::vector<TypePart>* parts);

} // namespace videotools::content
