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

WeatherOrder weatherOrder(LiveGame& game) {
    WeatherOrder order;
    if (!game.scriptUi)
        return order;
    const qor::modes::script::WeatherState& w = game.scriptUi->weather();
    order.kind = w.kind;
    order.strength = w.strength;
    order.windAngle = w.windAngle;
    order.windSpeed = w.windSpeed;
    order.fadeFrames = w.fade;
    order.serial = w.changes;
    return order;
}

void weatherFrame(LiveGame& game, FrontMenus& front, const Camera& camera) {
    game.weatherRunning = game.weather && !view3dShown(game, front);
    if (!game.weatherRunning)
        return;
    game.weather->update(weatherOrder(game), SDL_GetTicksNS(), camera, game.process.settings.weatherEffects);
}

std::uint32_t weatherTint(LiveGame& game, std::uint32_t ambient) {
    return game.weatherRunning ? game.weather->tintLight(ambient) : ambient;
}

void drawWeather(LiveGame& game, const Camera& camera, bool lit, const MapSight* sight) {
    if (game.weatherRunning && !game.holdingWorld)
        game.weather->draw(game.process.renderer, camera, lit, sight);
}

void weatherSounds(LiveGame& game, Audio& audio) {
    if (!game.weatherRunning)
        return;
    AudioSink sink(audio);
    game.weather->playSounds(sink);
}

} // namespace qorsdl
