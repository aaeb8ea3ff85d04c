#pragma once

// The contact step's working context and the rules it applies to each pair of
// touching things: which objects may touch, the spring pushes between
// circles and boxes, elevators and shafts, doors and team gates, and the
// walls of the 23-unit wall grid. Pushes add force / mass to the pushed
// object's force; the step's integration turns that into velocity.

#include "server/world/object_grid.h"

#include <cstdint>
#include <random>
#include <vector>

namespace qor::server {

class ServerObject;
class World;
struct ContactEvent;

// The id a wall and a hole take in contact events and pair keys.
inline constexpr std::uint32_t wallContactId = 0xFFFFFFFFu;
inline constexpr std::uint32_t holeContactId = 0xFFFFFFFEu;

// A circle against a box turned 45 degrees: how deep it reaches in (below 0
// when apart) and the unit normal pointing from the box to the circle.
struct BoxDepth {
    float depth = -1;
    float nx = 0, ny = 0;
};
BoxDepth circleBoxDepth(float bx, float by, float width, float height, float cx, float cy, float radius,
                        std::minstd_rand& random);

// Whether the point lies strictly inside the object's box placed about (cx, cy).
bool boxCrossesSegment(const ServerObject& box, float cx, float cy, float px, float py);

// Whether the object takes part in the contact step at all.
bool takesContacts(const ServerObject& object);
// Adds the object to the contact step's candidates, with what the step
// keeps beside each: where it started and whether its action stack holds
// the under-cursor dependency, which keeps it from moving.
void joinContactStep(World& world, ServerObject& object);

// The wall cells a box covers (23-unit cells, coordinates truncated toward
// zero), clamped to the 256 x 256 wall grid; empty when the box has a NaN
// edge or lies wholly outside.
struct WallCellRange {
    std::int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool empty() const noexcept { return x1 < x0 || y1 < y0; }
};
WallCellRange wallCellsUnder(const GridBox& box) noexcept;

// Who may touch whom (World::canCollide(o, p) when oFirst, else (p, o)) for
// a pair neither of which refuses contact, where p has none of the flags and
// classes the rules beyond the plain refusals ask about and neither atom of
// the pentagram's refusal: for such a pair only a flyer over a hole or a
// transporter and an owner's side can answer no.
bool mayTouchPlain(World& world, const ServerObject& o, const ServerObject& p, bool oFirst);

// One running contact step: the world, its candidates, the random engine,
// the frame and whether events are kept.
struct ContactPass {
    World& world;
    std::vector<ServerObject*>& candidates;
    std::minstd_rand& random;
    std::uint32_t frame = 0;
    bool keepEvents = false;

    void addEvent(std::uint32_t a, std::uint32_t b, float x, float y);
    void wakeIfStill(ServerObject& object);
    void queueNow(ServerObject& object);

    // Stage 1 of a pass for one candidate: the objects its box touches, then
    // the walls. `index` is its place among the candidates.
    void objectContacts(ServerObject& a);
    void wallContacts(ServerObject& a, std::size_t index);

    // The pair rules (a is the candidate).
    void pairRule(ServerObject& a, ServerObject& b);
    // The rules of a pair with no door, elevator or shaft: by their shapes.
    // `plainPair` when neither side has a ruled flag or class (ALLOW_OVERLAP
    // among them), which leaves fewer push conditions to ask.
    void shapePair(ServerObject& a, ServerObject& b, bool plainPair = false);
    // Two circles; inline in the pair walk (tests reach it through pairRule).
    void circleCircle(ServerObject& a, ServerObject& b, bool plainPair = false);
    void circleBox(ServerObject& circle, ServerObject& box, bool boxFirst);
    void boxBox(ServerObject& a, ServerObject& b);
    void doorCircle(ServerObject& door, ServerObject& o, bool oFirst);
    void doorBox(ServerObject& door, ServerObject& o, bool oFirst);
    void elevatorContact(ServerObject& o, ServerObject& elevator);
    void shaftContact(ServerObject& shaft, ServerObject& o);
    void doorPushed(ServerObject& door, ServerObject& o, bool oFirst, float depth);

    // The wall rules; whether the cell was touched. circleWall takes the
    // shape (0 to 10) the cell shows the circle.
    bool circleWall(ServerObject& o, std::int32_t cx, std::int32_t cy, int shape);
    bool circleWallPoint(ServerObject& o, float px, float py);
    bool boxWall(ServerObject& o, std::int32_t cx, std::int32_t cy, std::size_t index);
    void touchSecretWall(ServerObject& o, std::int32_t cx, std::int32_t cy);
};

// The circle's deepest reach past the wall points of one cell, with its centre
// at (x, y); `depth` only grows. Used by the probes, which push nothing.
void probeCircleWall(World& world, const ServerObject& o, float x, float y, std::int32_t cx, std::int32_t cy,
                     float& depth);

// Whether the segment between two points crosses no wall of the kinds the
// mode selects (the wall grid's ray test).
bool rayClear(World& world, std::uint32_t mode, float x0, float y0, float x1, float y1);

} // namespace qor::server
