#include "qorsdl/src/app/game_light.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/weather_frame.h"
#include "qorsdl/src/live/frame_feeds.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {

LightGrid* buildFrameLight(App& app, const Camera& camera, double time) {
    if (!app.process.lightOn || !app.game.session || !app.process.mapView)
        return nullptr;
    if (!app.game.lightGrid)
        app.game.lightGrid = std::make_unique<LightGrid>();
    LightGrid& grid = *app.game.lightGrid;
    app.process.handLightResources(grid);
    const std::uint32_t ambient = weatherTint(app, app.process.mapView->regionAt(camera.x, camera.y));
    app.game.liveScene.effects = app.process.effects.get();
    const std::vector<LightSource> sources = collectLights(app.game.liveScene, {});
    const double frames = std::isfinite(time) && time > 0 ? std::floor(time) : 0;
    grid.build(lightView(camera), ambient, sources.data(), sources.size(),
               static_cast<std::uint32_t>(std::min(frames, 4294967295.0)));
    return &grid;
}

} // namespace qorsdl
