#include "server/world/world_services.h"

#include "server/world/server_object.h"

#include <algorithm>
#include <cmath>

namespace qor::server {

namespace {

float extentOf(const ServerObject& o) {
    if (o.shapeKind == 2)
        return o.shapeRadius;
    if (o.shapeKind == 3)
        return std::max(o.shapeWidth * 0.5f, o.shapeHeight * 0.5f);
    return 0;
}

} // namespace

float edgeDistance(const ServerObject& a, const ServerObject& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    const float d = std::sqrt(dx * dx + dy * dy) - extentOf(a) - extentOf(b);
    return d < 0.01f ? 0.01f : d;
}

} // namespace qor::server
