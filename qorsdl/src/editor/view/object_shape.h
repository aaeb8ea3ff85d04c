#pragma once

// A thing type's collision shape as the extent overlays draw it, read from
// the thing database's EXTENT, FLAGS and ZSIZE lines.

#include "qor/things/things_fwd.h"

#include <string>

namespace qorsdl::editor {

struct ObjectShape {
    bool known = false;
    bool collides = true;
    bool circle = false;
    bool box = false;
    bool hasFirst = false;
    bool hasSecond = false;
    float first = 0;
    float second = 0;
    float top = 0;
    bool hasTop = false;

    bool operator==(const ObjectShape&) const = default;
};

// A radius, side or height must be a finite number of zero or more: "nan",
// "inf" and negative values count as not read.
ObjectShape readObjectShape(const qor::things::ThingDb& things, const std::string& typeName);

} // namespace qorsdl::editor
