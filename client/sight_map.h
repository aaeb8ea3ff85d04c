#pragma once

// The local player's line of sight for one frame: an angular sweep from the
// eye (the view's centre) over the walls, doors and sight-blocking objects,
// turned into a visibility polygon with per-row runs, marks on the wall
// cells in sight and a seen flag per blocker. The map view, the effects and
// the overlays ask it during the frame; the front end draws its shadow.
// No SDL here: the front end fills the plain records below.
//
// Units are world pixels, y down; walls lie on 23-pixel cells of a 256 × 256
// grid. Everything that reaches it from maps and the host is clamped, so
// rows, cells and the shadow stay bounded whatever the input.

#include "client/sight_angles.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace qor::map {
struct Wall;
}
namespace qor::things {
class ThingDb;
}

namespace qor::client {

// The view's camera: centre, output pixels per world pixel, output size.
struct SightCamera {
    float x = 0, y = 0;
    float zoom = 1;
    std::int32_t width = 0, height = 0;
};

struct ViewRect {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    std::int32_t eyeOffset = 0;
};

struct WallEntry {
    std::uint8_t x = 0, y = 0;
    std::uint8_t facing = 0; // bit 7 cleared
    std::uint8_t blocksSight = 0;
    std::uint8_t window = 0;
};

// An object that blocks sight, as the frame gathers it.
struct SightBlocker {
    float x = 0, y = 0;
    float x2 = 0, y2 = 0; // the far end of a door leaf, else x, y
    float radius = 0;
    float boxA = 0, boxB = 0;
    std::int32_t id = 0; // drawable + 0x10000, or map object index | 0x80000000; 0 none
};

struct SightObject {
    std::int32_t x = 0, y = 0, x2 = 0, y2 = 0;
    float radius = 0;
    std::uint8_t hasBox = 0;
    std::array<float, 8> corners{};
};

struct SightCell {
    std::uint8_t arms = 0;
    std::uint8_t seen = 0;
    std::uint8_t south = 0;
    std::uint8_t seeThrough = 0;
};

struct SightSpan {
    std::int32_t lo = 0, hi = 0;
    std::int32_t dist = 0;
    std::uint8_t alive = 1;
    std::uint8_t kind = 0; // 0 wall, 1-4 borders, 6 segment, 7 round, 8-14 box faces
    std::uint8_t arm = 0;
    std::int32_t cellX = 0, cellY = 0;
    std::int32_t object = -1;
};

struct SightPoint {
    std::int32_t x = 0, y = 0;
    std::uint8_t kind = 0; // the span's kind, 12 for the start of a jump
    std::int32_t tag = 0;
};

struct BreakEdge {
    std::int32_t px = 0, py = 0, qx = 0, qy = 0;
    std::int32_t dirX = 0, dirY = 0; // unit normal into the polygon
};

struct Ray {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A sprite as the sight tests it.
struct SightProbe {
    std::int32_t x = 0, y = 0;
    std::int32_t zOffset = 0;
    std::uint8_t isRound = 0;
    float radius = 0;
    std::array<float, 8> corners{};
    float bottomHeight = 0, topHeight = 0;
    std::uint8_t hasSize = 0;
    std::uint16_t frameW = 0, frameH = 0;
};

struct SpriteSize {
    std::uint8_t hasSize = 0;
    std::uint16_t frameW = 0, frameH = 0;
};

// A thing type's sight fields, filled by the front end from its art.
struct SightType {
    std::uint32_t classFlags = 0; // 0x80: door
    std::uint32_t doorFlags = 0;  // 4: a door that never blocks sight
    std::uint8_t blocksSight = 0;
    float radius = 0;
    std::uint8_t hasBox = 0;
    float boxA = 0, boxB = 0;
    float bottomHeight = 0, topHeight = 0;
};

struct WallPieceView {
    bool valid = false;
    std::int32_t drawFacing = 0;
    std::int32_t facing = 0;
    std::int32_t left = 0;
    bool hasLeft = false;
    std::int32_t right = 0;
    bool hasRight = false;
    std::uint8_t south = 0;
};

struct WallProbe {
    std::int32_t cellX = 0, cellY = 0;
    std::uint8_t seeThrough = 0;
};

// The box's corners relative to its centre.
std::array<float, 8> boxCorners(float a, float b);
// The arm bits of facings 0 to 10, and back (−1 for masks no facing has).
std::uint8_t facingArms(std::uint8_t facing);
std::int32_t armsToFacing(std::uint8_t arms);

bool rayHitsRisingWall(const Ray& ray, float c, float xa, float xb, float& x, float& y);
bool rayHitsFallingWall(const Ray& ray, float c, float xa, float xb, float& x, float& y);
bool rayHitsWallPiece(std::int32_t cellX, std::int32_t cellY, std::uint8_t arm, const Ray& ray, float& x, float& y);
bool segmentIntersection(const Ray& ray, float& x, float& y, float ax, float ay, float bx, float by);
// Whether segments a-b and c-d touch or cross (exact).
bool segmentsCross(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t cx, std::int64_t cy,
                   std::int64_t dx, std::int64_t dy);

// One sweep over one rectangle.
class SightPass {
public:
    static constexpr std::size_t kMaxCrossings = 32;

    ViewRect rect;
    std::uint8_t extended = 0;
    std::int32_t gridX = 0, gridY = 0, gridW = 0, gridH = 0;
    std::vector<SightCell> cells;
    std::vector<bool> objectSeenBits;
    std::vector<SightSpan> work;
    std::vector<SightSpan> visible;
    std::vector<SightPoint> points;
    // Per view row: up to 32 sorted crossings, stored flat.
    std::vector<std::uint8_t> rowCounts;
    std::vector<std::int32_t> rowCrossings;

    void compute(const ViewRect& rect, const WallEntry* walls, std::size_t wallCount, const SightObject* objects,
                 std::size_t objectCount);

    std::int32_t eyeX() const { return rect.x + rect.w / 2; }
    std::int32_t eyeY() const { return rect.y + rect.h / 2 + rect.eyeOffset; }

    // The sweep.
    void pushSpan(const SightSpan& s);
    void pushWallPiece(std::int32_t cx, std::int32_t cy, std::uint8_t arm);
    void sweep();

    // The polygon and rows.
    void tracePolygon(const SightObject* objects);
    void markBreaks();
    void mergeCollinear();
    void rasterise();
    void insertCrossing(std::int32_t x, std::int32_t row);
    std::vector<BreakEdge> breakEdges() const;
    std::size_t rowCount() const { return rowCounts.size(); }
    const std::int32_t* row(std::size_t r, std::size_t& count) const {
        count = rowCounts[r];
        return rowCrossings.data() + r * kMaxCrossings;
    }

    // Queries.
    bool pointInRows(std::int64_t x, std::int64_t y) const;
    bool segmentClear(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) const;
    bool pointInPolygon(std::int64_t x, std::int64_t y) const;
    bool spriteVisible(const SightProbe& probe) const;
    bool objectSeen(std::size_t index) const { return index < objectSeenBits.size() && objectSeenBits[index]; }
    const SightCell* cellAt(std::int32_t cx, std::int32_t cy) const;

    // Wall pieces.
    WallPieceView wallPiece(std::int32_t cellX, std::int32_t cellY, std::uint8_t wallFacing, bool window) const;
    bool visibleRun(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t& lo,
                    std::int32_t& hi, const WallProbe& probe) const;
    bool wallSeenAt(std::int32_t row, const WallProbe& probe, float x) const;
    const SightSpan* spanAt(std::int32_t direction) const;

private:
    SightCell* cellRef(std::int32_t cx, std::int32_t cy);
    void pushObjectSpans(const SightObject* objects, std::size_t count);
    void pushWallSpans(const WallEntry* walls, std::size_t count);
    bool inRun(std::int32_t row, std::int64_t x) const;
    bool positionSeen(std::int32_t row, float x, const WallProbe& probe) const;

    std::vector<std::int32_t> wallIndex_;
};

class SightMap {
public:
    SightPass viewPass;
    SightPass extendedPass;
    std::uint8_t classicCulling = 0;
    std::uint8_t softEdge = 0;
    std::vector<float> polygon; // x, y pairs, absolute
    // Blocker id to object index, sorted by id (a later blocker of the same
    // id wins); kept between frames so a build allocates nothing.
    std::vector<std::pair<std::int32_t, std::size_t>> blockerIndex;
    std::vector<WallEntry> walls;
    std::vector<SightObject> objects;

    // The largest world extent a view may cover, a side: the map's.
    static constexpr float kMapSide = 5888;

    void build(const SightCamera& camera, const qor::map::Wall* walls, std::size_t wallCount,
               const std::set<std::uint16_t>& windowWalls, const qor::things::ThingDb* things,
               const SightBlocker* blockers, std::size_t blockerCount, std::int32_t eyeOffset);

    // The view and grown rectangles of a camera, after clamping.
    static ViewRect viewRect(const SightCamera& camera, std::int32_t eyeOffset);
    static ViewRect grownRect(const ViewRect& view);

    bool visibleFraction(float x, float y) const;
    // `doorOffset`: the 32-pixel offset of the facing (the front end's
    // facingOffset), used for doors that do not block sight.
    std::int32_t drawableVisibility(const SightType& type, std::int32_t id, std::array<std::int32_t, 2> doorOffset,
                                    SpriteSize size, float x, float y, float zOffset) const;
    std::int32_t blockerSeen(std::int32_t id) const;
    // The pass the map view asks for wall pieces and the south flags.
    const SightPass& wallPass() const { return classicCulling ? viewPass : extendedPass; }
};

} // namespace qor::client
