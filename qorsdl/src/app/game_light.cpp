#include "qorsdl/src/app/game_light.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/weather_frame.h"
#include "qorsdl/src/live/frame_feeds.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {

void watchMapAlone(LiveGame& game, const Camera& camera) {
    // A map shown without a game: its own lights and loops, on the clock
    // of the program.
    LiveScene& scene = game.liveScene;
    scene.world = nullptr;
    scene.mapView = game.process.mapView.get();
    scene.effects = game.process.effects.get();
    scene.camera = camera;
    scene.nowMs = static_cast<double>(SDL_GetTicks());
    if (scene.startMs == 0)
        scene.startMs = scene.nowMs;
}

LightGrid* buildFrameLight(LiveGame& game, const Camera& camera, double time,
                           const std::set<std::uint32_t>* liveExtents) {
    if (!game.process.lightOn || !game.process.mapView)
        return nullptr;
    // A map shown alone is lit by its own lights, on the program's clock.
    if (!game.session)
        watchMapAlone(game, camera);
    if (!game.lightGrid)
        game.lightGrid = std::make_unique<LightGrid>();
    LightGrid& grid = *game.lightGrid;
    game.process.handLightResources(grid);
    const std::uint32_t ambient = weatherTint(game, game.process.mapView->regionAt(camera.x, camera.y));
    game.liveScene.effects = game.process.effects.get();
    const std::vector<LightSource> sources =
        collectLights(game.liveScene, game.liveScene.world && liveExtents ? *liveExtents : ReplacedObjects{});
    const double frames = std::isfinite(time) && time > 0 ? std::floor(time) : 0;
    grid.build(lightView(camera), ambient, sources.data(), sources.size(),
               static_cast<std::uint32_t>(std::min(frames, 4294967295.0)));
    return &grid;
}

} // namespace qorsdl
