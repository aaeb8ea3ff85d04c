#include "qorsdl/src/app/game_light.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/weather_frame.h"
#include "qorsdl/src/live/frame_feeds.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {

LightGrid* buildFrameLight(App& app, const Camera& camera, double time) {
    if (!app.lightOn || !app.session || !app.mapView)
        return nullptr;
    if (!app.lightGrid)
        app.lightGrid = std::make_unique<LightGrid>();
    LightGrid& grid = *app.lightGrid;
    app.handLightResources(grid);
    const std::uint32_t ambient = weatherTint(app, app.mapView->regionAt(camera.x, camera.y));
    app.liveScene.effects = app.effects.get();
    const std::vector<LightSource> sources = collectLights(app.liveScene, {});
    const double frames = std::isfinite(time) && time > 0 ? std::floor(time) : 0;
    grid.build(lightView(camera), ambient, sources.data(), sources.size(),
               static_cast<std::uint32_t>(std::min(frames, 4294967295.0)));
    return &grid;
}

} // namespace qorsdl
