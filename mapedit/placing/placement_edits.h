#pragma once

// The pure edits with which the object tools put objects on the map and
// turn them: a document in, an edit out, nothing changed until the editor
// applies it.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"
#include "mapedit/grid/grid_geometry.h"
#include "mapedit/grid/selection.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qor::mapedit {

// The edit that adds the objects of a placement list, in order. In the list
// an object's carrier is 0 for one standing on the map, else the 1-based
// position of the object that carries it, which must come earlier. Each gets
// a fresh id and extent, script id 0 and no kept source; the ones on the map
// get orders above every object on the map. The selection, when given,
// becomes exactly the placed objects that stand on the map. An empty label
// becomes "Place <type>" for one such object, else "Place <n> objects".
// FormatError "map editor: an item placed before its owner", "map editor:
// no free object id" or "map editor: no free extent".
Edit placeEdit(const MapDocument& doc, std::vector<DocObject> objects, Selection* selection = nullptr,
               std::string label = {});

// The edit that puts the given records in place of the objects with those
// ids; ids the document lacks are left out.
Edit rewriteObjects(const MapDocument& doc, const std::vector<std::pair<std::uint32_t, DocObject>>& records,
                    std::string label);

// A placement point snapped by the toolbar's mode (1 every 23 units, 2
// every 11.5, 3 the custom step, at least 1; else unchanged); a door always
// lands on the 23-unit grid. The caller clamps the result onto the map.
WorldPoint snapPlacement(int mode, bool door, float x, float y, float step);

// The object tools' random numbers: a seed and a counter mixed into a
// float in [0, 1), the same on every machine.
float placementHash(std::uint32_t seed, std::uint64_t counter);

} // namespace qor::mapedit
