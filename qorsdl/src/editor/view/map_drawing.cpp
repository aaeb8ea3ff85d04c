// Building the map view from the document, placing the camera, drawing the
// view into the map texture, the images loaded ahead, the object shapes.

#include "qorsdl/src/editor/view/map_drawing.h"

#include "qorsdl/src/editor/view/drawn_document.h"

#include "mapedit/document/write_document.h"
#include "qor/things/thing_db.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/play_view.h"
#include "qorsdl/src/gpu/render_state.h"
#include "qorsdl/src/map_view/grid_lighting.h"
#include "qorsdl/src/map_view/map_view.h"

#include <imgui.h>

#include <algorithm>
#include <exception>
#include <memory>

namespace qorsdl::editor {

MapDrawing::MapDrawing(MapEditor& editor, DrawingArt art) : editor_(editor), art_(art) {}

MapDrawing::~MapDrawing() {
    if (texture_)
        SDL_DestroyTexture(texture_);
    if (floorTexture_)
        SDL_DestroyTexture(floorTexture_);
    if (floorSpare_)
        SDL_DestroyTexture(floorSpare_);
}

void MapDrawing::refreshMapView() {
    const std::uint64_t key = viewKey(editor_.layerGeneration, editor_.history.revision);
    if (key == editor_.syncedViewKey && (editor_.mapView || unbuiltKey_ == key))
        return;
    if (!editor_.context.things || !art_.art || !art_.modifiers)
        return;
    // Stored first: a view that cannot be built is not tried again every
    // frame, with an older view or none.
    editor_.syncedViewKey = key;
    if (rebuild())
        unbuiltKey_.reset();
    else
        unbuiltKey_ = key;
    placeCamera();
}

bool MapDrawing::rebuild() {
    builtLayerGeneration_ = editor_.layerGeneration;
    ++viewChanges_;
    ++floorChanges_;
    try {
        const qor::things::ThingDb& things = *editor_.context.things;
        const Layers& layers = editor_.settings.layers;
        std::optional<qor::mapedit::MapDocument> copy;
        if (!drawsEveryLayer(layers))
            copy = withoutHiddenLayers(editor_.document, layers);
        const qor::map::MapFile sections = qor::mapedit::writeSections(copy ? *copy : editor_.document, things);
        // A session member's document without a floor is the session's map
        // still on its way: nothing to draw, and nothing wrong to say. A map
        // opened here without one is built, and says why it can't be drawn.
        if (editor_.session && !sections.section("FloorMap"))
            return false;
        auto view = std::make_unique<MapView>(sections, things, *art_.art, *art_.modifiers, 3);
        view->prefetch_ = true;
        view->hdMinZoom_ = 0.5f;
        view->floorBudgetMs_ = 8;
        editor_.mapView = std::move(view);
        syncWalls();
        if (preloadGeneration_ != editor_.documentGeneration && preloadsMapImages())
            preloadMapImages(sections);
        return true;
    } catch (const std::exception& e) {
        editor_.setStatus(std::string("The map can't be drawn: ") + e.what());
        return false;
    }
}

void MapDrawing::placeCamera() {
    if (!editor_.mapView || editor_.viewPlaced)
        return;
    editor_.viewPlaced = true;
    // A view built with the floor hidden has no floor to take the centre of.
    if (editor_.document.tiles.tileCount() > 0)
        editor_.viewCentre = editor_.settings.layers.floor ? editor_.mapView->centre_ : floorCentre(editor_.document);
    else
        editor_.viewCentre = {2944.0f, 2944.0f};
    editor_.zoom = 0.75f;
}

bool MapDrawing::preloadsMapImages() const {
    if (editor_.session)
        return false;
    return !(editor_.context.playTestRunning && editor_.context.playTestRunning());
}

void MapDrawing::preloadMapImages(const qor::map::MapFile& sections) {
    preloadGeneration_ = editor_.documentGeneration;
    if (!art_.sprites || !art_.art || !editor_.mapView || !art_.sprites->hasPack())
        return;
    const std::string label = "editor " + (editor_.mapPath.empty() ? editor_.document.name : editor_.mapPath.string());
    art_.sprites->preloadMap(editor_.mapView->preloadList(sections, *art_.art, *art_.sprites, label));
}

void MapDrawing::renderMap() {
    if (editor_.session)
        editor_.session->updatePendingOverlay(editor_);
    const std::int32_t width = static_cast<std::int32_t>(editor_.viewSize[0]);
    const std::int32_t height = static_cast<std::int32_t>(editor_.viewSize[1]);
    if (width < 8 || height < 8)
        return;
    if (const PlayView* play = editor_.play(); play && play->gameInMapPanel())
        return;
    SDL_Renderer* renderer = editor_.context.renderer;
    if (!renderer)
        return;
    if (texture_ && (textureSize_[0] != width || textureSize_[1] != height)) {
        SDL_DestroyTexture(texture_);
        texture_ = nullptr;
    }
    if (!texture_) {
        texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, width, height);
        if (!texture_)
            return;
        textureSize_ = {width, height};
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        drawnKey_ = 0;
    }
    // The texture keeps its picture while nothing it shows has changed.
    const std::uint64_t ms = SDL_GetTicks();
    std::vector<MapView::SceneSprite> scene = sceneSprites();
    const std::uint64_t key = pictureKey(scene, ms);
    if (key == drawnKey_ && !animated_)
        return;
    drawnKey_ = key;
    ++editor_.mapPictures;
    editor_.mapTexture = texture_;
    const std::uint64_t start = SDL_GetTicksNS();
    const std::uint64_t madeBefore = art_.sprites ? art_.sprites->imagesMade : 0;
    if (!preloadsMapImages()) {
        preloadGeneration_ = 0;
    } else if (preloadGeneration_ != editor_.documentGeneration && editor_.mapView) {
        // Without an image pack there is nothing to load ahead.
        if (!art_.sprites || !art_.sprites->hasPack() || !editor_.context.things) {
            preloadGeneration_ = editor_.documentGeneration;
        } else {
            try {
                preloadMapImages(qor::mapedit::writeSections(editor_.document, *editor_.context.things));
            } catch (const std::exception&) {
                preloadGeneration_ = editor_.documentGeneration;
            }
        }
    }
    // Whatever the GPU layer batched belongs to the target before this one.
    flushRenderStates(renderer);
    SDL_Texture* previous = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, texture_);
    SDL_SetRenderDrawColor(renderer, 10, 10, 12, 255);
    SDL_RenderClear(renderer);
    viewport_ = {width, height};
    if (editor_.mapView && art_.sprites)
        drawView(renderer, scene, ms);
    flushRenderStates(renderer);
    SDL_SetRenderTarget(renderer, previous);

    double hdMs = 0, floorWaitMs = 0;
    std::uint64_t hdRead = 0;
    if (art_.sprites) {
        hdRead = art_.sprites->syncHdCount;
        hdMs = art_.sprites->syncHdMs;
        floorWaitMs = art_.sprites->floorWaitMs;
        art_.sprites->syncHdCount = 0;
        art_.sprites->syncHdMs = 0;
        art_.sprites->floorWaitMs = 0;
    }
    const double elapsed = static_cast<double>(SDL_GetTicksNS() - start) / 1e6;
    if (elapsed > 50) {
        const std::uint64_t made = art_.sprites ? art_.sprites->imagesMade - madeBefore : 0;
        SDL_Log(
            "map editor: the map took %.0f ms to draw (%zu images made, %zu HD read here in %.0f ms, floor waits "
            "%.0f ms, zoom %.3f, at %llu ms)",
            elapsed, static_cast<std::size_t>(made), static_cast<std::size_t>(hdRead), hdMs, floorWaitMs,
            static_cast<double>(editor_.zoom), static_cast<unsigned long long>(SDL_GetTicks()));
    }
}

void MapDrawing::drawView(SDL_Renderer* renderer, std::vector<MapView::SceneSprite>& scene, std::uint64_t ms) {
    MapView& view = *editor_.mapView;
    SpriteCache& sprites = *art_.sprites;
    const Layers& layers = editor_.settings.layers;
    const Camera camera{editor_.viewCentre[0], editor_.viewCentre[1], editor_.zoom, viewport_[0], viewport_[1]};
    view.time_ = static_cast<double>(ms) * 30 / 1000;
    std::optional<GridLighting> lighting;
    flickering_ = false;
    if (layers.lighting) {
        const auto phase = static_cast<std::uint32_t>(ms * 30 / 1000);
        std::vector<LightSource> sources;
        appendMapLights(view, static_cast<int>(phase & 0x7FFFFFFF), false, nullptr, sources);
        const std::uint32_t ambient = view.regionAt(camera.x, camera.y);
        lightGrid_.build(lightView(camera), ambient, sources.data(), sources.size(), phase);
        lighting.emplace(lightGrid_);
        flickering_ = std::any_of(sources.begin(), sources.end(), [](const LightSource& s) { return s.flicker != 0; });
    }
    const MapLighting* light = lighting ? &*lighting : nullptr;
    if (light || editor_.session || !isSoftwareRenderer(renderer)) {
        view.renderFloorTarget(renderer, camera, sprites, light, nullptr);
        // The kept floor missed what changed meanwhile.
        view.takeChangedFloor();
        floorKey_ = 0;
    } else {
        drawFloor(renderer, camera);
    }
    view.seeThroughWalls_ = layers.seeThroughWalls;
    view.draw(renderer, camera, sprites, scene.data(), scene.size(), nullptr, light, nullptr);
    drawLiveUnitSeeThrough();
}

void MapDrawing::drawFloor(SDL_Renderer* renderer, const Camera& camera) {
    if (floorTexture_ && textureSize_ != floorTextureSize_) {
        SDL_DestroyTexture(floorTexture_);
        floorTexture_ = nullptr;
        if (floorSpare_)
            SDL_DestroyTexture(floorSpare_);
        floorSpare_ = nullptr;
    }
    if (!floorTexture_) {
        floorTexture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, textureSize_[0],
                                          textureSize_[1]);
        if (!floorTexture_) {
            editor_.mapView->renderFloorTarget(renderer, camera, *art_.sprites, nullptr, nullptr);
            editor_.mapView->takeChangedFloor();
            return;
        }
        floorTextureSize_ = textureSize_;
        SDL_SetTextureBlendMode(floorTexture_, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(floorTexture_, SDL_SCALEMODE_NEAREST);
        floorKey_ = 0;
    }
    MapView& view = *editor_.mapView;
    // Zoomed out, painted tiles draw again only the squares they touch.
    const bool squares = view.floorInSquares(camera, *art_.sprites);
    const std::uint64_t key = floorKey(camera, squares);
    const MapView::FloorLattice at = MapView::floorLattice(camera);
    const std::vector<SDL_FRect> changed = view.takeChangedFloor();
    bool whole = key == 0 || key != floorKey_ || (!changed.empty() && !squares);
    std::vector<SDL_Rect> shown;
    if (!whole && squares && (at.x != floorAt_[0] || at.y != floorAt_[1]))
        whole = !shiftKeptFloor(renderer, at.x - floorAt_[0], at.y - floorAt_[1], shown);
    if (whole || !changed.empty() || !shown.empty()) {
        SDL_Texture* previous = SDL_GetRenderTarget(renderer);
        SDL_SetRenderTarget(renderer, floorTexture_);
        if (squares) {
            view.renderFloorSquares(renderer, camera, *art_.sprites, whole ? nullptr : &changed,
                                    whole ? nullptr : &shown);
        } else {
            // Over the backdrop the map texture is cleared to, as it would be.
            SDL_SetRenderDrawColor(renderer, 10, 10, 12, 255);
            SDL_RenderClear(renderer);
            view.renderFloorTarget(renderer, camera, *art_.sprites, nullptr, nullptr);
        }
        flushRenderStates(renderer);
        SDL_SetRenderTarget(renderer, previous);
        // Images made while it drew are in the picture now.
        floorKey_ = floorKey(camera, squares);
        floorAt_ = {at.x, at.y};
    }
    SDL_RenderTexture(renderer, floorTexture_, nullptr, nullptr);
}

bool MapDrawing::shiftKeptFloor(SDL_Renderer* renderer, std::int64_t dx, std::int64_t dy,
                                std::vector<SDL_Rect>& shown) {
    const std::int32_t width = floorTextureSize_[0], height = floorTextureSize_[1];
    if (dx <= -width || dx >= width || dy <= -height || dy >= height)
        return false;
    if (!floorSpare_) {
        floorSpare_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, width, height);
        if (!floorSpare_)
            return false;
        SDL_SetTextureBlendMode(floorSpare_, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(floorSpare_, SDL_SCALEMODE_NEAREST);
    }
    const auto w = static_cast<int>(dx), h = static_cast<int>(dy);
    const int keptW = width - std::abs(w), keptH = height - std::abs(h);
    const auto f = [](int v) { return static_cast<float>(v); };
    const SDL_FRect from{f(std::max(w, 0)), f(std::max(h, 0)), f(keptW), f(keptH)};
    const SDL_FRect to{f(std::max(-w, 0)), f(std::max(-h, 0)), f(keptW), f(keptH)};
    SDL_Texture* previous = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, floorSpare_);
    SDL_RenderTexture(renderer, floorTexture_, &from, &to);
    SDL_SetRenderTarget(renderer, previous);
    std::swap(floorTexture_, floorSpare_);
    ++floorMoves_;
    // The floor's picture key names the texture that holds it.
    floorKey_ = 0;
    if (w > 0)
        shown.push_back({width - w, 0, w, height});
    else if (w < 0)
        shown.push_back({0, 0, -w, height});
    if (h > 0)
        shown.push_back({0, height - h, width, h});
    else if (h < 0)
        shown.push_back({0, 0, width, -h});
    return true;
}

const ObjectShape& MapDrawing::objectShape(const std::string& typeName) {
    if (const auto found = shapes_.find(typeName); found != shapes_.end())
        return found->second;
    ObjectShape shape;
    if (editor_.context.things)
        shape = readObjectShape(*editor_.context.things, typeName);
    return shapes_.emplace(typeName, shape).first->second;
}

ViewTransform MapDrawing::transform() const {
    ViewTransform t;
    t.centre = editor_.viewCentre;
    t.zoom = editor_.zoom;
    t.viewport = viewport_;
    if (t.viewport[0] <= 0 || t.viewport[1] <= 0)
        t.viewport = {static_cast<std::int32_t>(editor_.viewSize[0]), static_cast<std::int32_t>(editor_.viewSize[1])};
    t.areaPos = editor_.viewPos;
    t.areaSize = editor_.viewSize;
    return t;
}

std::optional<std::array<float, 2>> MapDrawing::mouseWorld() const {
    std::optional<std::array<float, 2>> mouse = mouseOverride;
    if (!mouse && ImGui::GetCurrentContext()) {
        const ImVec2 p = ImGui::GetIO().MousePos;
        if (ImGui::IsMousePosValid(&p))
            mouse = std::array<float, 2>{p.x, p.y};
    }
    if (!mouse)
        return std::nullopt;
    return transform().worldAt(*mouse);
}

std::array<float, 2> MapDrawing::worldToScreen(std::array<float, 2> world) const {
    return transform().worldToScreen(world);
}

} // namespace qorsdl::editor
