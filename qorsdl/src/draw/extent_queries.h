#pragma once

#include "qorsdl/src/draw/thing_art.h"

namespace qorsdl {

// Whether the world point (px, py), floored, lies on the drawn extent (box or
// circle, with its height) of a thing of that type standing at (x, y) lifted
// by z.
bool extentHit(const TypeArt& art, float x, float y, float z, float px, float py);

// The depth order of a thing of that type standing at world y and height z
// (both rounded): a whole number, larger nearer the viewer.
float extentDepth(const TypeArt& art, float y, float z);

} // namespace qorsdl
