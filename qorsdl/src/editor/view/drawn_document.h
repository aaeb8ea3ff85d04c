#pragma once

// What the map view is built from: the document, or, while a drawn layer is
// hidden, a copy without that layer.

#include "mapedit/base/layers.h"
#include "mapedit/document/map_document.h"

#include <array>

namespace qorsdl::editor {

using qor::mapedit::Layers;

// Floor, edges, walls and objects all shown: the document itself serves.
bool drawsEveryLayer(const Layers& layers);

// A copy of the whole document less the hidden layers: no floor takes the
// edges too; no walls takes the secret, breakable and window lists too.
qor::mapedit::MapDocument withoutHiddenLayers(const qor::mapedit::MapDocument& doc, const Layers& layers);

// The mean of the tile pairs in use, as the map view computes its floor
// centre; for a view built with the floor hidden.
std::array<float, 2> floorCentre(const qor::mapedit::MapDocument& doc);

} // namespace qorsdl::editor
