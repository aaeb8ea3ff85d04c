#pragma once

// The first-person view of the game world, drawn in perspective from the
// stock 2D pictures: walls raised from their pictures, the 2D floor laid on a
// ground grid, painted facades stood up, things as billboards, panels and
// blocks. One object lives in the application; it is handed a Frame each
// frame in which the view is shown. Main thread only.

#include "qorsdl/src/map_view/map_view.h"
#include "qorsdl/src/map_view/view_interfaces.h"
#include "qorsdl/src/view3d/depth_pass.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace qor::client {
class World;
}
namespace qor::things {
class ModifierDb;
struct WallImage;
} // namespace qor::things

namespace qorsdl {

class Effects;
class SpriteCache;
class ThingArt;
struct Sprite;
struct TypeArt;

class View3D {
public:
    static constexpr float kEyeHeight = 44;
    static constexpr float kNear = 2;
    static constexpr float kReach = 760;

    // One corner: camera space, texture coordinates 0..1, colour 0..1.
    struct Vertex {
        float lateral = 0, depth = 0, height = 0;
        float u = 0, v = 0;
        float r = 1, g = 1, b = 1, a = 1;
    };

    struct Batch {
        SDL_Texture* texture = nullptr;
        Sprite* sprite = nullptr;
        std::uint32_t first = 0;
        std::uint32_t count = 0; // a multiple of 3
        std::uint8_t alpha = 255;
        std::uint8_t hd = 0;
        std::uint8_t effectKind = 0; // effect glows need the depth pass
    };

    struct DrawOrder {
        float key = 0;         // distance from the eye, larger farther
        std::uint8_t kind = 0; // 0 batch, 1 screen sprite
        std::uint32_t index = 0;
    };

    struct ScreenSprite {
        Sprite* sprite = nullptr;
        float x = 0, y = 0, w = 0, h = 0;
        std::uint8_t r = 255, g = 255, b = 255;
        std::uint8_t alpha = 255;
        float scale = 0; // focal / depth
    };

    struct WallSegment {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        float height = 0;
    };

    using NearWalls = std::unordered_map<std::uint16_t, const qor::map::Wall*>;

    // A ground segment of a wall piece, before joining.
    struct PieceSegment {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool ownStart = false;
    };

    struct Pick {
        float x = 0, y = 0;
        bool valid = false;
        bool isThing = false;
    };

    struct RayHit {
        bool hit = false;
        float t = 0; // along the forward ray
        float s = 0; // along the segment, 0..1 from its start
    };

    // A camera-facing glow or a band: four corners and its sort depth.
    struct GlowQuad {
        std::array<Vertex, 4> corners{};
        float key = 0;
    };

    // The ring under the object beneath the cursor, filled by the application.
    struct TargetRing {
        float x = 0, y = 0, radius = 0;
        std::uint8_t r = 255, g = 255, b = 255, alpha = 255;
        std::uint8_t shown = 0;
    };

    // A bolt's jitter: the minimal standard generator from the bolt's seed.
    struct BoltJitter {
        std::uint32_t state = 1;
        static BoltJitter seeded(std::uint32_t seed);
        std::uint32_t next();
        float offset(); // −6 .. 6
    };

    struct OpaqueRect {
        std::int32_t x = 0, y = 0, w = 0, h = 0;
    };

    struct Frame {
        SDL_Renderer* renderer = nullptr;
        MapView* mapView = nullptr;
        SpriteCache* sprites = nullptr;
        // The 2D view's camera; free flight (no client world) moves it.
        Camera* camera = nullptr;
        const MapLighting* light = nullptr; // none: every light is white
        const MapView::SceneSprite* sceneSprites = nullptr;
        std::size_t sceneCount = 0;
        const std::set<std::uint32_t>* liveExtents = nullptr;
        const qor::client::World* world = nullptr;
        ThingArt* thingArt = nullptr;
        const qor::things::ModifierDb* modifiers = nullptr;
        double time = 0; // game frames
        bool actionHeld = false;
        const Effects* effects = nullptr;
        const MapSight* sightMap = nullptr;
        bool hdPack = false; // the HD image pack is loaded
    };

    View3D();
    ~View3D();
    View3D(const View3D&) = delete;
    View3D& operator=(const View3D&) = delete;

    // Switches and keys (set by the user and the application).
    std::uint8_t enabled = 0, active = 0, suspended = 0, altHeld = 0;
    std::uint8_t moveForward = 0, moveBack = 0, moveLeft = 0, moveRight = 0;
    std::uint64_t lastSlotTicks = 0;

    float yaw = -1.5707964f;
    std::array<float, 2> eye{};
    float pitch = 0;
    float tilt = 0;
    float wallScale = 0.25f;
    const MapSight* sightMap = nullptr;
    std::array<float, 4> viewRect{};
    float camX = 0, camY = 0;
    float eyeHeight = kEyeHeight;
    std::array<float, 2> forward{0, -1};
    float focal = 512, centreX = 512, horizonY = 384;
    std::int32_t screenW = 1024, screenH = 768;

    std::vector<Vertex> vertices;
    std::vector<Batch> batches;
    std::vector<ScreenSprite> screenSprites;
    std::vector<DrawOrder> order;
    std::vector<std::array<float, 2>> drawnAt;
    Sprite floorSprite{};
    std::vector<WallSegment> wallSegments;
    std::unique_ptr<DepthPass> depthPass;
    std::vector<GpuVertex> gpuVertices;
    std::vector<GpuDraw> gpuDraws;
    std::vector<GlowQuad> additiveQuads, blendedQuads;
    TargetRing targetRing;

    float pickDistance = kReach;
    std::array<float, 2> pickPoint{};
    std::uint8_t pickFound = 0, pickIsThing = 0;

    std::vector<std::uint8_t> facadeMask;
    std::vector<std::uint8_t> facadeTypes;
    const void* facadeTable = nullptr;
    std::size_t facadeTableSize = 0;

    SDL_Texture* floorTexture = nullptr;
    std::int32_t floorTextureSize = 0;
    std::array<float, 2> floorCorner{};
    float floorScale = 1;
    std::map<std::uint8_t, float> wallHeights;
    std::map<std::int32_t, OpaqueRect> opaqueRects;

    std::uint64_t lastTime = 0; // ns
    float bob = 0;
    double swingStart = -1;
    SDL_Texture* heldTexture = nullptr;
    std::uint8_t depthTried = 0;
    Pick pickResult;
    std::vector<SDL_Vertex> fallbackVertices;

    // Camera conventions.
    std::array<float, 3> toCamera(float x, float y, float z) const;
    std::array<float, 2> project(float lateral, float depth, float height) const;
    static float fade(float distance);
    static std::array<float, 4> fadeColour(std::uint32_t light, float distance);
    RayHit rayHit(float x0, float y0, float x1, float y1) const;
    static int clipNear(const Vertex* in, Vertex* out);
    float groundDistance(float x, float y) const;
    // Places the eye for a frame's passes (tests and the frame step).
    void placeEye(float x, float y, std::int32_t width, std::int32_t height);
    void drawCrosshair(SDL_Renderer* renderer, int kind);

    // Geometry emitters.
    void verticalQuad(Sprite* sprite, const MapLighting* light, bool twoSided, float left, float top, float x0,
                      float y0, float x1, float y1, float lx0, float ly0, float lx1, float ly1, float height,
                      float vScale);
    void wallQuad(Sprite* sprite, const MapLighting* light, float left, float top, float x0, float y0, float x1,
                  float y1, float lx0, float ly0, float lx1, float ly1, float measuredHeight);
    void flatPolygon(Sprite* sprite, const std::array<float, 2>* corners, int count, const MapLighting* light,
                     float left, float top, float height, float lift);
    void flatSprite(Sprite* sprite, const MapLighting* light, float left, float top, float raise);
    void billboard(Sprite* sprite, std::array<std::uint8_t, 3> light, std::uint8_t alpha, float left, float top,
                   float x, float y, float zBias);

    // Walls.
    static std::vector<PieceSegment> wallSegmentsOf(int cellX, int cellY, int shape);
    // The same into four places; the number of segments.
    static int wallSegmentsInto(int cellX, int cellY, int shape, PieceSegment* out);
    const qor::things::WallImage* wallImage(const Frame& frame, const qor::map::Wall& wall) const;
    float wallHeight(const Frame& frame, std::uint8_t definition);
    Sprite* wallSprite(const Frame& frame, const qor::map::Wall& wall, const NearWalls& near, float& left, float& top);
    void buildWalls(const Frame& frame);

    // Floor texture and facades.
    void buildFloorTexture(const Frame& frame);
    void buildFacades(const Frame& frame);
    void buildGroundGrid();

    // Things.
    static bool isSmallPickup(const TypeArt& art);
    static bool isBoxSolid(const TypeArt& art);
    static bool liesFlat(const TypeArt& art);
    OpaqueRect opaqueBounds(const Frame& frame, std::int32_t image);
    float opaqueBottom(const Frame& frame, std::int32_t image, float top, const Sprite& sprite);
    void solid(const Frame& frame, Sprite* sprite, std::int32_t image, const TypeArt& art, const MapLighting* light,
               float left, float top, float x, float y);
    bool hangOnWall(const Frame& frame, Sprite* sprite, float x, float y, const MapLighting* light, float left,
                    float top);
    void pickSprite(const Frame& frame, std::size_t index, std::int32_t image, bool loose, float x, float y);
    void buildThings(const Frame& frame);
    bool drawnNear(float x, float y) const;

    // Effect glows and the target ring (only with the depth pass).
    static float glowScale(float distance);
    void glowDisc(std::uint32_t colour, int shape, int row, float x, float y, float z, float halfSize, float alpha);
    void glowBeam(std::uint32_t colour, bool additive, float x1, float y1, float z1, float x2, float y2, float z2,
                  float halfWidth, float alpha);
    void buildBolt(std::uint8_t kind, std::uint8_t width, std::uint32_t seed, float x1, float y1, float x2, float y2);
    // A straight ray, fading from its start frame to its end frame.
    void buildRay(std::uint8_t kind, float x1, float y1, float x2, float y2, double start, double end, double now);
    // A missile or pixie by its type's special draw: a glow and a core, or a
    // glow and a band to its target point.
    void buildFlyer(int specialDraw, int size, float x, float y, float z, float targetX, float targetY);
    void buildEffectGlows(const Frame& frame);
    void buildTargetRing();
    void quadsToBatches();

    // The depth pass's side of the frame.
    GpuVertex clipVertex(const Vertex& v) const;
    bool drawWithDepth(const Frame& frame);

    // The frame step.
    void draw(const Frame& frame);
    void drawBackToFront(SDL_Renderer* renderer);
    void settlePick();
    void drawHeldItems(const Frame& frame);
    bool hiddenAt(float x, float y) const;
    bool hiddenSprite(const MapView::SceneSprite& s) const;
    void releaseTextures();
    static bool viewDebug();

    // Input.
    bool handleEvent(SDL_Event& event, std::string& action);
    void setLook(float yawDegrees, float pitchDegrees);
    std::optional<std::array<float, 2>> pickScreenPoint(const Camera& camera, bool keepOut) const;
    Camera lightCamera(const Camera& camera) const;
    // The player's facing in 256ths of a turn while the view runs; none
    // otherwise, so the pointer's direction stands.
    std::optional<std::uint8_t> facing() const;
    bool slotRecently() const;
    bool wantsMove(bool forwardOnly) const;
    std::uint8_t moveDirection(std::uint8_t fallback, bool forwardOnly) const;
    std::uint8_t spriteFacing(std::uint8_t code, float x, float y) const;
    bool looking() const { return enabled && active && !suspended && !altHeld; }
    bool inPlay() const { return enabled && active && !suspended; }

    // Emitter statistics for the debug lines.
    std::set<std::int32_t> floorFailures_; // sizes already logged
    std::set<std::string> loggedTypes_;

private:
    // Per rounded ground point of the wall pass: segment ends there, and the
    // octants in which segments leave it.
    struct PointUse {
        int ends = 0;
        std::uint8_t leaving = 0;
    };
    NearWalls nearWalls_;
    std::unordered_map<std::uint64_t, PointUse> wallPoints_;
    std::vector<const qor::map::Wall*> passWalls_;
    std::vector<std::array<float, 2>> drawnSorted_;
    // The frame's wall segments in buckets of 64 units, for the things
    // that look for the nearest wall; rebuilt when the segments change.
    std::vector<std::vector<std::uint32_t>> segmentBuckets_;
    std::vector<std::uint32_t> bucketHits_;
    const TypeArt* undeadArt_ = nullptr;
    bool undeadLooked_ = false;
    float bucketLeft_ = 0, bucketTop_ = 0;
    int bucketColumns_ = 0, bucketRows_ = 0;
    std::size_t bucketedSegments_ = 0;
    bool bucketsStale_ = true;
    void bucketSegments();

    void quadVertex(const Sprite& sprite, float texW, float texH, float x0, float y0, float x1, float y1, float lx0,
                    float ly0, float lx1, float ly1, float left, float top, float vScale, float t, float z,
                    const std::array<float, 4>& colour);
    bool textureSize(const Sprite* sprite, float& w, float& h) const;
    void texCoord(const Sprite& sprite, float texW, float texH, float px, float py, float& u, float& v) const;
    void doorPanel(const Frame& frame, Sprite* sprite, const MapView::MapObject& o, std::int32_t image, float top,
                   std::pair<int, int> d);
    std::uint32_t lightOf(const MapLighting* light, float x, float y) const;
};

} // namespace qorsdl
