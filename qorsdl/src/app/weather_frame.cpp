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
    if (!app.game.scriptUi)
        return order;
    const qor::modes::script::WeatherState& w = app.game.scriptUi->weather();
    order.kind = w.kind;
    order.strength = w.strength;
    order.windAngle = w.windAngle;
    order.windSpeed = w.windSpeed;
    order.fadeFrames = w.fade;
    order.serial = w.changes;
    return order;
}

void weatherFrame(App& app, const Camera& camera) {
    app.game.weatherRunning = app.game.weather && !view3dShown(app);
    if (!app.game.weatherRunning)
        return;
    app.game.weather->update(weatherOrder(app), SDL_GetTicksNS(), camera, app.process.settings.weatherEffects);
}

std::uint32_t weatherTint(App& app, std::uint32_t ambient) {
    return app.game.weatherRunning ? app.game.weather->tintLight(ambient) : ambient;
}

void drawWeather(App& app, const Camera& camera, bool lit, const MapSight* sight) {
    if (app.game.weatherRunning && !app.game.holdingWorld)
        app.game.weather->draw(app.process.renderer, camera, lit, sight);
}

void weatherSounds(App& app, Audio& audio) {
    if (!app.game.weatherRunning)
        return;
    AudioSink sink(audio);
    app.game.weather->playSounds(sink);
}

} // namespace qorsdl
