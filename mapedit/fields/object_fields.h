#pragma once

// Every field the property panel shows for one map object: the header
// fields, the fields of its record kind and, for treasure, a note on what
// it is worth. Built anew on each request; the list holds no reference to
// the object.

#include "mapedit/fields/field_desc.h"

#include <cstddef>
#include <vector>

namespace qor::mapedit {

std::vector<FieldDesc> objectFields(const DocObject& object, const FieldContext& context);

// The five fields every object has, then those of its header details.
void headerFields(const DocObject& object, std::vector<FieldDesc>& out);

// A monster generator's per-slot bytes: its spawn rates and its limits.
enum class GeneratorSlotList : std::uint8_t { Rates, Limits };

// Reads the byte at the slot (a rate 0 and a limit 255 where the list has
// none); the empty value on any other kind.
FieldDesc::Getter generatorSlotGetter(GeneratorSlotList list, std::size_t slot);
// Stores the value clamped to 0..255 at the slot, growing the list with 0
// (rates) or 255 (limits) as needed. A slot the generator cannot hold
// (map::xfer::maxGeneratorSlots and above) is left alone, as is any other
// kind.
FieldDesc::Setter generatorSlotSetter(GeneratorSlotList list, std::size_t slot);

} // namespace qor::mapedit
