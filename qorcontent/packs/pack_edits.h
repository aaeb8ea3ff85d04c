#pragma once
// How the content tool's lists of changes and problems name a table edit.

#include "qorcontent/packs/pack_editor.h"

#include <string>

namespace videotools::content {

// "WEAPON_DEFINITIONS/Longsword.DAMAGE", "Ogre.ARENA HEALTH", "SOLO BaseHealth":
// the section and '/', the record and '.', each when not empty, then the key
// with its mode word. A key taken away gets no '-' here.
std::string tableEditLabel(const TableEdit& edit);

} // namespace videotools::content
