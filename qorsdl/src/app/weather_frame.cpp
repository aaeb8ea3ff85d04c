#include "qorsdl/src/app/weather_frame.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/view3d_frame.h"

#include "modes/client/script_ui_client.h"

namespace qorsdl {
namespace {

class AudioSink : public WeatherSounds {
public:
    explicit AudioSink(Audio& audio) : audio_(audio) {}
    void keepLoop(std::uint64_t key, std::uint32_t sound, std::int32_t volume) override {
        audio_.loopSound(key, static_cast<std::int32_t>(sound), volume);
    }
    void playOnce(std::uint32_t sound, std::int32_t volume) override { audio_.play(sound, volume); }

private:
    Audio& audio_;
};

} // namespace

WeatherOrder weatherOrder(App& app) {
    WeatherOrder order;
    if (!app.scriptUi)
        return order;
    const qor::modes::script::WeatherState& w = app.scriptUi->weather();
    order.kind = w.kind;
    order.strength = w.strength;
    order.windAngle = w.windAngle;
    order.windSpeed = w.windSpeed;
    order.fadeFrames = w.fade;
    order.serial = w.changes;
    return order;
}

void weatherFrame(App& app, const Camera& camera) {
    app.weatherRunning = app.weather && !view3dShown(app);
    if (!app.weatherRunning)
        return;
    app.weather->update(weatherOrder(app), SDL_GetTicksNS(), camera, app.settings.weatherEffects);
}

std::uint32_t weatherTint(App& app, std::uint32_t ambient) {
    return app.weatherRunning ? app.weather->tintLight(ambient) : ambient;
}

void drawWeather(App& app, const Camera& camera, bool lit, const MapSight* sight) {
    if (app.weatherRunning && !app.holdingWorld)
        app.weather->draw(app.renderer, camera, lit, sight);
}

void weatherSounds(App& app, Audio& audio) {
    if (!app.weatherRunning)
        return;
    AudioSink sink(audio);
    app.weather->playSounds(sink);
}

} // namespace qorsdl
