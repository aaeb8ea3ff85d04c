#pragma once

// Whether the view's map object of an extent is still there, within 2 world
// pixels of a point in x and in y.

#include "qorsdl/src/map_view/map_view.h"

#include <cmath>
#include <cstdint>

namespace qorsdl::test {

inline bool staticObjectAt(const MapView& view, std::uint32_t extent, float x, float y) {
    const auto at = view.objectByExtent_.find(extent);
    if (at == view.objectByExtent_.end())
        return false;
    const auto& o = view.objects_[at->second];
    return !o.gone && std::fabs(o.x - x) <= 2.0f && std::fabs(o.y - y) <= 2.0f;
}

} // namespace qorsdl::test
