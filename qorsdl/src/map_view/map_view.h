#pragma once

#include "qorsdl/src/draw/colour_set.h"
#include "qorsdl/src/draw/overhanging_copy.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/lighting/map_light.h"
#include "qorsdl/src/map_view/player_art.h"
#include "qorsdl/src/map_view/view_interfaces.h"

#include "mapedit/pending_overlay.h"
#include "qor/map/ambient_data.h"
#include "qor/map/floor_map.h"
#include "qor/map/map_file.h"
#include "qor/map/object_xfer.h"
#include "qor/map/polygons.h"
#include "qor/map/wall_lists.h"
#include "qor/map/wall_map.h"

#include <SDL3/SDL.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qor::things {
class ThingDb;
class ModifierDb;
} // namespace qor::things

namespace qorsdl {

// Everything but the floor is drawn by `draw`; the floor by
// `renderFloorTarget` before it. The view keeps its tables by reference and
// never changes the map it was built from. Main thread only.
class MapView {
public:
    using Rgb = std::array<std::uint8_t, 3>;

    struct Tile {
        float x = 0;
        float y = 0;
        std::uint8_t tile = 0;
        std::int16_t variation = 0;
        std::vector<qor::map::TileEdge> edges;
        std::string key;
        std::uint8_t mark = 0;
        std::int32_t image = -2; // -2 not resolved, -1 none
        std::vector<std::pair<std::int32_t, std::int32_t>> edgeImages;
        std::string hdKey;
        std::int32_t hdScale = 0;
        SpriteCache::Handle hdHandle;
        SpriteCache::Handle edgedHandle;
    };

    struct SecretWall {
        std::uint16_t key = 0;
        bool startsOpen = false;
    };

    struct Region {
        std::vector<std::pair<std::int32_t, std::int32_t>> corners;
        std::int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
        Rgb colour{};
        std::uint8_t group = 0;
    };

    struct FadeState {
        std::uint32_t lastSeen = 0;
        std::uint8_t seen = 0;
        std::uint8_t fading = 0;
        std::uint8_t held = 0;
    };

    struct MapObject {
        // The image its type's art shows for the object's state at `time`
        // (a door's by its facing); null where it shows none.
        const qor::things::ImageRef* frameAt(double time) const;
        float x = 0;
        float y = 0;
        std::uint32_t extent = 0;
        const TypeArt* art = nullptr;
        std::optional<ColourSet> colours;
        std::vector<LookLayer> layers;
        std::uint8_t doorDirection = 0;
        bool isDoor = false;
        std::uint8_t lock = 0;
        bool locked = false;
        bool enabled = true;
        std::optional<std::uint8_t> slave;
        std::uint32_t status = 0;
        double statusTime = 0;
        std::array<float, 2> plateSize{};
        std::array<Rgb, 2> plateColours{};
        bool isPlate = false;
        FadeState fade;
        DrawnSize drawnSize;
        std::uint8_t mark = 0;
        // Gone from the live game's world: not drawn, picked, listed as a
        // door or a sight blocker.
        bool gone = false;
    };

    struct MapLight {
        std::uint32_t extent = 0;
        float x = 0;
        float y = 0;
        float intensity = 0;
        Rgb colour{};
        bool anti = false;
        bool flicker = false;
        std::uint32_t id = 0;
        std::uint16_t direction = 0;
        std::uint16_t penumbra = 0;
        bool directed = false;
        bool isStatic = false;
        bool enabled = true;
        std::optional<float> intensityOverride;
        std::optional<Rgb> colourOverride;
        std::vector<Rgb> colourKeys;
        std::uint16_t colourStep = 0;
        std::vector<std::uint8_t> intensityKeys;
        std::uint32_t animation = 0;
        std::optional<qorsdl::MapLight> cone;
    };

    struct SoundLoop {
        std::uint32_t extent = 0;
        float x = 0;
        float y = 0;
        std::string name;
        std::optional<std::uint16_t> sound;
        bool isStatic = false;
        bool enabled = true;
    };

    struct DoorMark {
        float x = 0;
        float y = 0;
        std::uint8_t direction = 0;
    };

    struct PendingWall {
        std::array<std::uint8_t, 7> wall{};
        std::uint8_t window = 0;
        std::uint8_t mark = 0;
    };

    struct ObjectMark {
        std::string typeName;
        float x = 0;
        float y = 0;
        std::uint8_t mark = 0;
    };

    // One sprite of the world draw.
    struct SceneSprite {
        float key = 0;
        float x = 0;
        float y = 0;
        const Sprite* image = nullptr;
        float worldX = 0;
        float worldY = 0;
        std::uint8_t alpha = 255;
        std::function<void(SDL_Renderer*, const Camera&)> draw;
        std::uint8_t silhouette = 0;
        Rgb colour{};
        std::uint8_t hasColour = 0;
        float clipBottom = 1e9f;
        const TypeArt* typeArt = nullptr;
        std::int32_t sightId = 0;
        float sightZ = 0;
        std::uint8_t sightFacing = 0;
        DrawnSize* drawnSize = nullptr;
        std::uint8_t recordSize = 0;
        FadeState* fade = nullptr;
        std::uint8_t fades = 0;
        std::uint8_t fadeOpaque = 0;
        std::uint8_t isLocalPlayer = 0;
        std::uint8_t isCreature = 0;
        std::uint8_t alwaysOpaque = 0;
        std::uint8_t capAlpha = 0;
        std::uint8_t tint = 0;
        std::int32_t ghostImage = -1;
        float scale = 1.0f;
        float pivotX = std::numeric_limits<float>::quiet_NaN();
        float pivotY = std::numeric_limits<float>::quiet_NaN();
    };

    struct DrawItem {
        float key = 0;
        const qor::map::Wall* wall = nullptr;
        MapObject* object = nullptr;
        const SceneSprite* sprite = nullptr;
        std::int16_t alpha = -1;
        const PendingWall* pendingWall = nullptr;
        // Where `object` is: its index in the map's objects or the pending ones.
        std::uint32_t objectIndex = 0;
        bool pendingObject = false;
    };

    struct DrawnSprite {
        const Sprite* sprite = nullptr;
        std::array<float, 4> src{};
        std::array<float, 4> dst{};
        std::uint8_t r = 255, g = 255, b = 255;
        std::uint8_t alpha = 255;
        std::uint8_t silhouette = 0;
    };

    // A segment, box or circle that a map object puts into the line of sight.
    struct SightBlocker {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        float radius = 0;
        float width = 0, height = 0;
        std::uint32_t id = 0;
    };

    struct PickResult {
        std::uint32_t extent = 0;
        float x = 0;
        float y = 0;
        float depth = 0;
        const TypeArt* art = nullptr;
        bool found = false;
    };

    // The client world's state of one map object, every field optional.
    struct ObjectState {
        std::optional<std::uint8_t> imageOverride;
        std::optional<bool> enabled;
        std::optional<std::int32_t> status;
        std::optional<float> intensity;
        std::optional<Rgb> colour;
        std::optional<bool> locked;
    };

    // An added wall: cell x, y, then the stored wall's bytes 2 to 6.
    struct AddedWall {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::uint16_t zero = 0;
        std::array<std::uint8_t, 5> bytes{};
    };

    // The values a light gives at a frame.
    struct LightState {
        float x = 0, y = 0;
        float intensity = 0;
        Rgb colour{};
        bool anti = false;
        bool flicker = false;
        std::uint32_t id = 0;
        std::uint16_t direction = 0;
        std::uint16_t penumbra = 0;
        bool directed = false;
        bool coneValid = false;
    };

    // A placed image of a wall type's facing with its cut-away form.
    struct WallImage {
        std::int32_t offX = 0, offY = 0;
        qor::things::ImageRef image;
        std::int32_t cutOffX = 0, cutOffY = 0;
        qor::things::ImageRef cutaway;
        bool hasCutaway = false;
    };

    struct FrameContext {
        SDL_Renderer* renderer = nullptr;
        const Camera* camera = nullptr;
        SpriteCache* cache = nullptr;
        const MapLighting* light = nullptr;
        const MapSight* sight = nullptr;
    };

    MapView(const qor::map::MapFile& map, const qor::things::ThingDb& things, ThingArt& art,
            const qor::things::ModifierDb& modifiers, int mode);
    ~MapView();
    MapView(const MapView&) = delete;
    MapView& operator=(const MapView&) = delete;

    // Construction's and the editor's updates.
    void reloadObjects(const qor::map::MapFile& map);
    void setWalls(const std::vector<qor::map::Wall>& walls, const qor::map::WindowWalls& windowWalls,
                  const qor::map::DestructableWalls& breakableWalls, const qor::map::SecretWalls& secretWalls);
    void rebuildWalls(const std::set<std::uint16_t>& broken, const std::set<std::uint16_t>& opened,
                      const std::set<std::uint16_t>& closed, const std::vector<AddedWall>& added);
    void setTile(int col, int row, const qor::map::FloorTile* source);
    static std::array<float, 2> tilePosition(int col, int row);
    static std::uint32_t tileIdAt(float x, float y);
    void resolveTileImages(Tile& tile, SpriteCache& cache) const;

    // Objects.
    void loadObjects(const qor::map::MapFile& map);
    void collectDoors();
    void indexObjects();

    // Pending edits.
    void showPending(const qor::mapedit::PendingOverlay& overlay);

    // Calls `visit` with each map or pending object the last drawing drew, in
    // drawing order. By index: the objects may have been rebuilt since (an
    // edit applied, a pending overlay shown), and the draw list's pointers
    // would then point into freed memory.
    template <class Visit>
    void forEachDrawnObject(Visit&& visit) const {
        for (const DrawItem& item : drawList_) {
            if (!item.object)
                continue;
            const std::vector<MapObject>& list = item.pendingObject ? pendingObjects_ : objects_;
            if (item.objectIndex < list.size())
                visit(list[item.objectIndex]);
        }
    }
    // Changes whenever the view is made or takes its objects or walls
    // afresh, and never comes back to an earlier value, not even across
    // views: what was built over the view from its last revision is stale.
    std::uint64_t revision() const { return revision_; }
    // Pending edits are drawn over the map.
    bool showsPending() const { return pendingShown_; }
    void markHiddenObjects();
    // The map's objects (by extent) gone from the live game's world: hidden
    // with their door marks, shadows, lights and sounds, and again after a
    // reload of the objects.
    void setGoneObjects(const std::set<std::uint32_t>& extents);
    void markGoneObjects();

    // Floor.
    const qor::things::ImageRef* tileImage(std::uint8_t tile, std::int16_t variation) const;
    const qor::things::ImageRef* edgeImage(const qor::map::TileEdge& edge) const;
    const qor::video::DecodedImage* tilePixels(std::uint8_t tile, std::int16_t variation, SpriteCache& cache) const;
    Sprite* edgedTile(const Tile& tile, SpriteCache& cache) const;
    // The tile composed from the HD image pack's raw tiles at 2 or more times
    // the stock size, made on the image decoder; null while its pieces or its
    // pixels are on their way (then *pending is set) or when no piece is HD.
    Sprite* hdTile(const Tile& tile, SpriteCache& cache, bool* pending) const;
    // While the map is first shown with a pack: true while an HD tile of the
    // view is still on its way.
    bool firstViewHdPending(const Camera& camera, SpriteCache& cache);
    // The images this map will show, for the cache to decode ahead: floor
    // (with the bytes of its HD composites), walls, doors, other objects,
    // monsters. A damaged map only shortens the list.
    PreloadList preloadList(const qor::map::MapFile& map, ThingArt& art, SpriteCache& cache, std::string name) const;
    void renderFloorTarget(SDL_Renderer* renderer, const Camera& camera, SpriteCache& cache, const MapLighting* light,
                           const MapSight* sight);
    // `only`: these tiles in their order in place of the view's own, drawn
    // without HD pieces.
    void drawFloor(SDL_Renderer* renderer, const Camera& camera, SpriteCache& cache, bool hdAllowed,
                   const std::vector<const Tile*>* only = nullptr);
    // Zoomed out, the whole floor drawn at full size and scaled down is the
    // cost of a frame. There (below full size, where no HD piece is drawn)
    // the floor can be drawn unlit in squares of the screen
    // (floor_squares.cpp), each from a full-size picture of its own scaled
    // into it and cut to it, so that drawing again only the squares some
    // world areas touch gives the pixels drawing them all gives. The
    // squares are fixed to the world at the zoom (floorLattice), so a view
    // panned by whole pixels shows the same squares moved: drawing again
    // only those its newly shown `screenAreas` (rectangles of the target)
    // touch gives the pixels drawing them all gives. Both null draws them
    // all over a target cleared black.
    bool floorInSquares(const Camera& camera, const SpriteCache& cache) const;
    void renderFloorSquares(SDL_Renderer* renderer, const Camera& camera, SpriteCache& cache,
                            const std::vector<SDL_FRect>* areas, const std::vector<SDL_Rect>* screenAreas = nullptr);
    // Where the view's corner lies on the squares' lattice of screen pixels:
    // a whole pixel and a fraction of one, in 64ths. Two views of the same
    // zoom and size with the same fractions show the same squares, moved by
    // the difference of their pixels.
    struct FloorLattice {
        std::int64_t x = 0;
        std::int64_t y = 0;
        std::int32_t fractionX = 0;
        std::int32_t fractionY = 0;
    };
    static FloorLattice floorLattice(const Camera& camera);
    // Where setTile changed the floor since the last call: each tile's
    // picture, in world coordinates, before and after (a tile removed moves
    // the last one into its place in the drawing order).
    std::vector<SDL_FRect> takeChangedFloor() { return std::exchange(changedFloor_, {}); }
    // Opaque black over rectangles of the current target, as a copy of a
    // cleared target would leave them.
    static void fillBlack(SDL_Renderer* renderer, const SDL_FRect* rects, int count);
    // The floor target at least this size; false, logged once a size, when
    // the renderer refuses it.
    bool ensureFloorTarget(SDL_Renderer* renderer, int width, int height);
    // The target a floor square is scaled into, at least side x side; after
    // the floor target, whose format it takes.
    bool ensureSquareTarget(SDL_Renderer* renderer, int side);
    static bool tileInView(const Camera& camera, float x, float y, float margin);
    // Makes the images of the view's tiles, of the walls and objects near it,
    // until SDL's nanosecond clock passes the deadline: true when it stopped
    // there with images left to make. Called each frame while a map is first
    // shown, until it answers false.
    bool prepareFirstView(const Camera& camera, SpriteCache& cache, std::uint64_t deadline);
    // The floor target's supersampling factor and its size for a view.
    static int floorFactor(float zoom, bool hasPack);
    static std::array<int, 2> floorTargetSize(const Camera& camera, bool hasPack);
    // The pixels of a floor target drawn through `chunk` that the tiles in
    // view (pending ones too) may cover, within `width` x `height`; empty
    // when none is in view.
    SDL_Rect floorCover(const Camera& chunk, int width, int height) const;
    // renderFloorTarget's single unscaled target on the software renderer:
    // the floor within floorCover, copied at the view's corner (L, T) with
    // black around it; `drawn` is where the floor went on the screen.
    void drawCoveredFloor(SDL_Renderer* renderer, const Camera& camera, const Camera& chunk, SpriteCache& cache,
                          const MapLighting* light, float L, float T, SDL_Rect& drawn);

    // World draw.
    void draw(SDL_Renderer* renderer, const Camera& camera, SpriteCache& cache, const SceneSprite* sprites,
              std::size_t count, const std::set<std::uint32_t>* liveExtents, const MapLighting* light,
              const MapSight* sight);
    static float wallKey(const qor::map::Wall& wall, const Camera& camera);

    // Lit sprites and walls.
    void drawLitSprite(SDL_Renderer* renderer, SpriteCache& cache, const Camera& camera, const Sprite* sprite,
                       std::uint32_t colour, float x, float y, float clipLeft, float clipRight, float clipBottom,
                       float scale, float pivotX, float pivotY, std::uint8_t alpha, std::uint8_t silhouette,
                       std::uint8_t tint, std::int32_t ghostImage);
    Sprite* drawWall(const FrameContext& frame, const qor::map::Wall& wall, bool fetchOnly, const PendingWall* pending);
    static std::optional<WallImage> wallImage(const qor::things::WallRecord& type, int facing, int variation);
    bool wallInFront(const qor::map::Wall& wall, float px, float py) const;
    void drawOutline(SDL_Renderer* renderer, const Camera& camera, const MapObject& object) const;
    bool objectVisible(std::size_t index, const MapSight* sight) const;

    // Regions and queries.
    std::uint32_t regionAt(float x, float y);
    std::uint8_t groupAt(float x, float y);
    std::optional<std::uint8_t> regionGroup(float x, float y) const;
    void setRegions(const qor::map::AmbientData* ambient, const qor::map::Polygons& polygons);
    PickResult pickAt(const MapSight* sight, float x, float y) const;
    void applyDoorStates(const std::map<std::uint32_t, std::uint8_t>& states);
    void applyObjectStates(const std::map<std::uint32_t, ObjectState>& states);
    void sightBlockers(std::vector<SightBlocker>& out, const std::set<std::uint32_t>* live) const;
    LightState lightState(const MapLight& light, int frame) const;

    // Tables the view was built with.
    const qor::things::ThingDb& things_;
    ThingArt& art_;
    const qor::things::ModifierDb& modifiers_;
    std::int32_t mode_ = 0;

    // Floor.
    std::vector<Tile> tiles_;
    std::unordered_map<std::uint32_t, std::size_t> tileIndex_;
    std::array<float, 2> centre_{};

    // Walls.
    std::vector<qor::map::Wall> walls_;
    std::unordered_map<std::uint16_t, std::size_t> wallIndex_;
    std::vector<qor::map::Wall> baseWalls_;
    std::vector<std::uint16_t> breakableWalls_;
    std::vector<SecretWall> secretWalls_;
    std::set<std::uint16_t> windowWalls_;
    std::bitset<65536> drawnWalls_;

    // Regions and their query cache.
    Rgb ambient_{25, 25, 25};
    std::vector<Region> regions_;
    std::uint32_t lastRegion_ = 0xDEADFACE;
    std::array<std::int32_t, 2> lastPoint_{};
    Rgb lastColour_{25, 25, 25};
    std::uint8_t lastGroup_ = 1;
    std::int32_t polygonTests_ = 0;

    // Doors.
    std::array<const qor::things::ImageRef*, 4> doorLockImages_{};

    // Objects.
    std::vector<MapObject> objects_;
    std::map<std::uint32_t, std::size_t> objectByExtent_;
    std::vector<DoorMark> doors_;
    std::vector<MapLight> lights_;
    std::vector<SoundLoop> soundLoops_;
    std::vector<std::size_t> doorObjects_;
    std::vector<std::size_t> shadowObjects_;
    std::vector<std::size_t> pickableObjects_;
    std::unordered_map<std::uint32_t, std::size_t> lightByExtent_;
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> soundLoopsByExtent_;

    // Pending edits.
    bool pendingShown_ = false;
    std::unordered_set<std::uint16_t> hiddenWalls_;
    std::unordered_map<std::uint16_t, std::uint8_t> wallTints_;
    std::vector<PendingWall> pendingWalls_;
    std::unordered_set<std::uint32_t> hiddenTiles_;
    std::vector<Tile> pendingTiles_;
    std::vector<MapObject> pendingObjects_;
    std::vector<ObjectMark> hiddenObjectMarks_;
    std::vector<std::uint8_t> hiddenObjects_;
    std::set<std::uint32_t> goneExtents_;

    // Draw state.
    std::vector<DrawItem> drawList_;
    std::vector<const qor::map::Wall*> firstPassWalls_;
    std::vector<const qor::map::Wall*> frontWalls_;
    std::vector<DrawnSprite> drawnSprites_;
    std::vector<std::uint32_t> collectedExtents_;
    std::set<std::uint16_t> pendingWallsDrawn_;
    bool seeThroughWalls_ = true;
    bool fadeObjects_ = false;
    bool showDoorLocks_ = false;
    bool recordSilhouettes_ = false;
    bool prefetch_ = false;
    // While the world draw runs: the sprite cache's scaled copies may stand
    // in for its sprites drawn smaller.
    bool copiesUsable_ = false;
    double time_ = 0;
    std::array<float, 4> lastView_{};
    std::int64_t lastSpriteCount_ = -1;
    float hdMinZoom_ = 0;
    double floorBudgetMs_ = 0;
    // While a floor is drawn: SDL's nanosecond clock past which no floor
    // image not yet made is made (0 for none); the tiles that left for a
    // later frame, counted from the frame's first floor draw.
    std::uint64_t floorDeadline_ = 0;
    bool floorMadeOne_ = false;
    std::size_t floorTilesLeft_ = 0;

    // Floor target.
    SDL_Texture* floorTarget_ = nullptr;
    SDL_Texture* squareTarget_ = nullptr; // a floor square scaled, before it is cut to its place
    OverhangingCopy scaledFloor_;         // the floor scaled past the view's edges
    std::int32_t floorTargetWidth_ = 0;
    std::int32_t floorTargetHeight_ = 0;
    std::set<std::pair<int, int>> floorTargetFailures_; // sizes already logged
    std::vector<SDL_FRect> changedFloor_;
    struct DeferredTile {
        const Tile* tile = nullptr;
        Sprite* sprite = nullptr;
    };
    std::vector<DeferredTile> deferredTiles_;
    std::vector<const Tile*> waitingTiles_;
    std::vector<const Tile*> ringTiles_;

    std::uint64_t viewId_ = 0;
    std::uint64_t revision_ = 0;
    void bumpRevision();
    // Drops the last drawing's list before what it points into is rebuilt.
    void forgetDrawing();

private:
    void addTile(std::vector<Tile>& into, float x, float y, const qor::map::FloorTile& half);
    void addLight(const TypeArt& art, const qor::map::ObjectXfer& record, bool isStatic);
    // SDL's nanosecond clock when this frame's floor budget is used up; 0
    // without a budget.
    std::uint64_t floorDeadlineFromNow() const;
    void drawTileWith(SDL_Renderer* renderer, const Camera& camera, SpriteCache& cache, const Tile& tile,
                      Sprite* sprite);
    void drawObjectItem(const FrameContext& frame, MapObject& object, std::int16_t alpha);
    std::uint32_t lightColourAt(const MapLighting* light, float x, float y) const;
};

// The composite key of a tile: "tile.variation" then "|tile.variation.edge.direction" per edge.
std::string tileKey(std::uint8_t tile, std::int16_t variation, const std::vector<qor::map::TileEdge>& edges);

// Whether (px, py) lies in the polygon, by a ray to one corner of the map
// chosen by the counter, which the call advances.
bool pointInPolygon(const std::pair<std::int32_t, std::int32_t>* corners, std::size_t count, std::int32_t px,
                    std::int32_t py, std::int32_t& counter);

// The pending-edit filter over RGBA pixels: mark 1 greyed, 2 hatched ghost.
void markPixels(std::vector<std::uint8_t>& pixels, int width, std::uint8_t mark, int cell);

// A float world coordinate as an integer: truncated, with NaN and values
// beyond the 32-bit range giving the most negative integer.
std::int32_t worldInt(float v);

} // namespace qorsdl
