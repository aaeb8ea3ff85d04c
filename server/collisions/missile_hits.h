#pragma once

// What a missile touches on its path (Fight::missileHitAt and
// Fight::missileSweep), and the custom hit radius, burst scale and draw
// scale that game modes give an object.

namespace qor::server {

class ServerObject;
class World;

// Whether the point lies in the object's shape placed at its destination of
// this frame: a circle by distance, a box by containment; a point holds
// nothing.
bool containsPoint(const ServerObject& object, float x, float y);

// The least and greatest custom hit radius an object may be given.
struct HitRadiusLimits {
    float least = 1, greatest = 32;
};
HitRadiusLimits hitRadiusLimits(const ServerObject& object);

// Puts a custom hit radius in force (a box keeps its proportions) and takes
// it away again, refreshing the object's box in the grid.
void setHitRadius(World& world, ServerObject& object, float radius);
void restoreHitRadius(World& world, ServerObject& object);

// The scales of an object's burst and of its drawing (1.0 without a record);
// the record goes when no hit radius is in force and both scales are 1.0.
void setBurstScale(ServerObject& object, float scale);
void setDrawScale(ServerObject& object, float scale);
float burstScale(const ServerObject& object);
float drawScale(const ServerObject& object);

} // namespace qor::server
