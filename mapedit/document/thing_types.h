#pragma once

#include "qor/map/xfer_type_info.h"
#include "qor/things/things_fwd.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qor::mapedit {

class MapDocument;

// The record kind of the thing type of that name with its class and
// subclass bits; FormatError "map editor: object type <name> is not in
// thing.bin" when the database has no such type.
map::XferTypeInfo requireType(const things::ThingDb& things, std::string_view typeName);

// The type name a monster generator's type code stands for: with bit 0x8000
// the thing type at index code - 0x8000, else the entry of the document's
// stored ObjectTOC with that id (the first such entry). Empty when neither
// names a type.
std::string typeCodeName(const MapDocument& doc, std::uint16_t code, const things::ThingDb& things);

} // namespace qor::mapedit
