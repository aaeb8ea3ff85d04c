// Whether the Map panel's texture still shows what this frame would draw:
// a key over the view's state, the camera, the layers, the frame's scene
// sprites and the images the drawn objects show at this moment.

#include "qorsdl/src/editor/view/map_drawing.h"

#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/editor/core/map_editor.h"

#include <cstring>

namespace qorsdl::editor {
namespace {

class KeyMix {
public:
    void add(std::uint64_t word) {
        state_ ^= word + 0x9E3779B97F4A7C15ull + (state_ << 6) + (state_ >> 2);
        state_ *= 0xFF51AFD7ED558CCDull;
    }
    void add(float value) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        add(std::uint64_t{bits});
    }
    void add(const void* pointer) { add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer))); }
    std::uint64_t value() const { return state_ | 1; } // never 0, the key of no picture

private:
    std::uint64_t state_ = 0xCBF29CE484222325ull;
};

// The sprite cache is still bringing images in: what it draws now may be a
// placeholder of what it draws in a moment.
bool imagesArriving(const SpriteCache& sprites) {
    return sprites.mapLoading || !sprites.mapDone || !sprites.sessionDone || !sprites.pendingRawSlots.empty() ||
           !sprites.mapPending.empty() || !sprites.sessionPending.empty() || !sprites.floorWaitTiles.empty() ||
           !sprites.floorWaitComposites.empty();
}

} // namespace

std::vector<MapView::SceneSprite> MapDrawing::sceneSprites() {
    std::vector<MapView::SceneSprite> scene;
    if (editor_.objectTools)
        editor_.objectTools->sceneSprites(editor_, scene);
    for (auto& unit : liveUnitSprites())
        scene.push_back(std::move(unit));
    return scene;
}

std::uint64_t MapDrawing::pictureKey(const std::vector<MapView::SceneSprite>& scene, std::uint64_t ms) {
    KeyMix key;
    key.add(texture_);
    key.add(editor_.mapView.get());
    key.add(viewChanges_);
    key.add(editor_.syncedViewKey);
    key.add(editor_.viewCentre[0]);
    key.add(editor_.viewCentre[1]);
    key.add(editor_.zoom);
    key.add(std::uint64_t{static_cast<std::uint32_t>(textureSize_[0])} << 32 |
            static_cast<std::uint32_t>(textureSize_[1]));
    if (!(drawnLayers_ == editor_.settings.layers)) {
        drawnLayers_ = editor_.settings.layers;
        ++layerChanges_;
    }
    key.add(layerChanges_);
    for (const MapView::SceneSprite& s : scene) {
        key.add(s.key);
        key.add(s.x);
        key.add(s.y);
        key.add(s.image);
        key.add(s.worldX);
        key.add(s.worldY);
        key.add(std::uint64_t{s.alpha} | std::uint64_t{s.silhouette} << 8 | std::uint64_t{s.hasColour} << 16 |
                std::uint64_t{s.colour[0]} << 24 | std::uint64_t{s.colour[1]} << 32 | std::uint64_t{s.colour[2]} << 40 |
                std::uint64_t{s.draw ? 1u : 0u} << 48);
        key.add(s.clipBottom);
        key.add(s.typeArt);
    }
    animated_ = flickering_;
    if (art_.sprites) {
        key.add(art_.sprites->imagesMade);
        animated_ = animated_ || imagesArriving(*art_.sprites);
    }
    if (editor_.mapView) {
        // The images the objects drawn last show now: an animation's next
        // frame is a new picture.
        const MapView& view = *editor_.mapView;
        // Floor tiles the last frame's budget left out come in the next.
        animated_ = animated_ || view.fadeObjects_ || view.floorTilesLeft_ > 0;
        const double time = static_cast<double>(ms) * 30 / 1000;
        view.forEachDrawnObject([&key, time](const MapView::MapObject& o) {
            if (o.isPlate || !o.layers.empty() || !o.art)
                return;
            key.add(o.frameAt(time));
        });
    }
    return key.value();
}

std::uint64_t MapDrawing::floorKey(const Camera& camera, bool squares) {
    if (!art_.sprites || imagesArriving(*art_.sprites) || (editor_.mapView && editor_.mapView->floorTilesLeft_ > 0))
        return 0;
    KeyMix key;
    key.add(floorTexture_);
    key.add(editor_.mapView.get());
    key.add(floorChanges_);
    if (squares) {
        const MapView::FloorLattice at = MapView::floorLattice(camera);
        key.add(std::uint64_t{0x5155u} << 48 | std::uint64_t{static_cast<std::uint32_t>(at.fractionX)} << 16 |
                static_cast<std::uint32_t>(at.fractionY));
    } else {
        key.add(camera.x);
        key.add(camera.y);
    }
    key.add(camera.zoom);
    key.add(std::uint64_t{static_cast<std::uint32_t>(camera.width)} << 32 | static_cast<std::uint32_t>(camera.height));
    key.add(layerChanges_);
    key.add(art_.sprites->imagesMade);
    return key.value();
}

} // namespace qorsdl::editor
