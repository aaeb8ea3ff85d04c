#pragma once

// The ObjectTOC and ObjectData sections built from a document's objects:
// each carrier directly followed by what it carries. A map read and written
// unchanged keeps its stored type table, type ids, padding and size words.

#include "qor/map/object_data.h"
#include "qor/map/object_toc.h"
#include "qor/map/xfer_monster_generator.h"
#include "qor/things/things_fwd.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor::mapedit {

class MapDocument;

struct ObjectSections {
    map::ObjectToc toc;
    map::ObjectData data;
};

// The ids of all objects in the order their records are written: the map's
// objects by order key and id, each followed depth first by what it carries.
// Throws FormatError for an item whose owner is gone, for objects that
// carry each other in a circle and for inventories nested deeper than the
// map reader takes.
std::vector<std::uint32_t> objectOrder(const MapDocument& doc);

// Both object sections; FormatError when an object can't be written.
ObjectSections objectRecords(const MapDocument& doc, const things::ThingDb& things);

// The type names a monster generator template refers to: its own, then the
// name of each inventory item's type code (empty where a code names none).
std::vector<std::string> templateTypeNames(const MapDocument& doc, const things::ThingDb& things,
                                           const map::xfer::MonsterGenerator::Template& tmpl);

} // namespace qor::mapedit
