#pragma once

// The map document drawn through the game's own map view into a texture
// that the Map panel shows: the view built (and rebuilt when the piecewise
// patching could not keep it current), patched after each edit, drawn once
// a frame with the map's light; the camera placed once per document; the
// conversion between the panel's screen points and world points; the
// object shapes the extent overlays draw. Main thread only.

#include "qorsdl/src/editor/view/edit_preview.h"
#include "qorsdl/src/editor/view/live_units.h"
#include "qorsdl/src/editor/view/object_shape.h"
#include "qorsdl/src/editor/view/view_transform.h"

#include "mapedit/base/layers.h"
#include "mapedit/edits/edit.h"
#include "qor/tables/modifier_db.h"
#include "qorsdl/src/lighting/light_grid.h"
#include "qorsdl/src/map_view/map_view.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qor::map {
class MapFile;
}

namespace qorsdl {
class MapEditor;
class SpriteCache;
class ThingArt;
} // namespace qorsdl

namespace qorsdl::editor {

using qor::mapedit::Layers;

struct LiveUnit;

// What the drawing needs of the application's art; without the art or the
// sprites no view is built and the panel shows the empty backdrop.
struct DrawingArt {
    ThingArt* art = nullptr;
    SpriteCache* sprites = nullptr;
    const qor::things::ModifierDb* modifiers = nullptr;
};

// The key for which the map view is current: the layer generation in the
// high bits, the history's revision in the low ones.
constexpr std::uint64_t viewKey(std::uint64_t layerGeneration, std::uint64_t revision) {
    return (layerGeneration << 40) ^ revision;
}

class MapDrawing {
public:
    MapDrawing(MapEditor& editor, DrawingArt art);
    ~MapDrawing();
    MapDrawing(const MapDrawing&) = delete;
    MapDrawing& operator=(const MapDrawing&) = delete;

    // Once a frame, before the interface.
    void refreshMapView();
    void renderMap();

    // After an edit is applied, undone or redone, or a preview is placed or
    // withdrawn.
    void syncView(const qor::mapedit::Edit& edit);
    // Tile coordinates packed x | y << 16 (y may be -1).
    void syncTiles(const std::vector<std::uint32_t>& tiles);
    void syncWalls();
    void syncObjects();
    // An edit of moves alone moves the drawn objects, their lights and
    // sounds, in place; false, with nothing changed, where it cannot.
    bool moveDrawnObjects(const qor::mapedit::Edit& edit);
    void syncAmbient();

    bool preloadsMapImages() const;
    void preloadMapImages(const qor::map::MapFile& sections);

    const ObjectShape& objectShape(const std::string& typeName);

    // The conversion of this frame's map area.
    ViewTransform transform() const;
    std::optional<std::array<float, 2>> mouseWorld() const;
    std::array<float, 2> worldToScreen(std::array<float, 2> world) const;
    // The document object whose picture the map view draws over this world
    // point, the one in front where pictures overlap (drawn_pick.cpp); none
    // where no picture is, or while objects are not drawn.
    std::optional<std::uint32_t> objectDrawnAt(std::array<float, 2> world) const;

    SDL_Texture* texture() const { return texture_; }
    // How often a pan moved the kept floor rather than drawing it whole.
    std::uint64_t keptFloorMoves() const { return floorMoves_; }
    std::array<std::int32_t, 2> textureSize() const { return textureSize_; }

    // The mouse is over the map image; written by the Map panel each frame.
    bool hovered = false;
    // The mouse in screen pixels when no Dear ImGui frame reports it.
    std::optional<std::array<float, 2>> mouseOverride;

    static constexpr std::uint64_t forcedRebuild = ~std::uint64_t{0};

    // A gesture's live result on the document (edit_preview.cpp).
    void setPreview(const PreviewKey& key, const PreviewBuilder& builder);
    void dropPreview();
    // A new document: the preview goes unreverted with the old one.
    void forgetPreview();
    const PreviewState& preview() const { return preview_; }

    // The running game's units over the map (live_units.cpp): a new
    // snapshot taken from the editor's live units, where a unit is shown
    // now, this frame's sprites, their see-through copies, the labels.
    void updateLiveUnits();
    std::array<float, 2> liveUnitPosition(const LiveUnit& unit) const;
    std::vector<MapView::SceneSprite> liveUnitSprites();
    void drawLiveUnitSeeThrough();
    void drawLiveUnitLabels(ImDrawList* draw, std::array<float, 2> corner);
    const LiveUnitStore& liveUnits() const { return live_; }

private:
    bool rebuild();
    void placeCamera();
    void drawView(SDL_Renderer* renderer, std::vector<MapView::SceneSprite>& scene, std::uint64_t ms);
    // The floor into the map texture: on the software renderer, unlit, out
    // of a texture of its own that keeps it while nothing it shows changed
    // (a drag moves objects over a still floor), else drawn there directly.
    // Zoomed out, a pan by whole pixels moves the kept floor and draws only
    // what came into view.
    void drawFloor(SDL_Renderer* renderer, const Camera& camera);
    // The kept floor moved by whole pixels of the squares' lattice, its
    // newly shown strips in `shown`; false where it cannot be.
    bool shiftKeptFloor(SDL_Renderer* renderer, std::int64_t dx, std::int64_t dy, std::vector<SDL_Rect>& shown);
    // The map picture's still key (picture_key.cpp): the frame's scene
    // sprites, and what the texture's picture is made of, at this moment.
    std::vector<MapView::SceneSprite> sceneSprites();
    std::uint64_t pictureKey(const std::vector<MapView::SceneSprite>& scene, std::uint64_t ms);
    // The key of the floor's picture at that camera; 0 while its images are
    // still arriving, when it is not kept. Drawn in squares, the key leaves
    // out where on their lattice the view lies, but not the fraction of a
    // pixel it lies off it.
    std::uint64_t floorKey(const Camera& camera, bool squares);

    qor::mapedit::Edit revertPreview();

    MapEditor& editor_;
    DrawingArt art_;
    PreviewState preview_;
    LiveUnitStore live_;
    SDL_Texture* texture_ = nullptr;
    std::array<std::int32_t, 2> textureSize_{0, 0};
    // The kept floor, the key of the picture it holds, where on the squares'
    // lattice it lies, and the view's patches and rebuilds that may change
    // the floor, counted; the texture a pan moves it into.
    SDL_Texture* floorTexture_ = nullptr;
    SDL_Texture* floorSpare_ = nullptr;
    std::array<std::int32_t, 2> floorTextureSize_{0, 0};
    std::uint64_t floorKey_ = 0;
    std::array<std::int64_t, 2> floorAt_{0, 0};
    std::uint64_t floorMoves_ = 0;
    std::uint64_t floorChanges_ = 0;
    std::array<std::int32_t, 2> viewport_{0, 0};
    std::uint64_t preloadGeneration_ = 0;
    // The layer generation the view was last built for; a patch stores it
    // in its key so that a layer switch in the same frame still rebuilds.
    std::uint64_t builtLayerGeneration_ = 0;
    // The view key whose build failed or was put off, while no view stands:
    // tried again only once the key changes.
    std::optional<std::uint64_t> unbuiltKey_;
    LightGrid lightGrid_;
    // The view's patches and rebuilds, counted; the key of the picture in
    // the texture; whether it moves by itself (flickering lights, fading
    // objects, images still loading), so that it is drawn every frame.
    std::uint64_t viewChanges_ = 0;
    std::uint64_t drawnKey_ = 0;
    bool animated_ = false;
    bool flickering_ = false;
    Layers drawnLayers_;
    std::uint64_t layerChanges_ = 0;
    std::map<std::string, ObjectShape, std::less<>> shapes_;
};

} // namespace qorsdl::editor
