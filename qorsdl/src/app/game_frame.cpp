#include "qorsdl/src/app/game_frame.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/game_overlays.h"
#include "qorsdl/src/app/weather_frame.h"
#include "qorsdl/src/console/console.h"
#include "qorsdl/src/host/local_host.h"
#include "qorsdl/src/live/frame_feeds.h"
#include "qorsdl/src/live/live_sprites.h"
#include "qorsdl/src/live/overlays.h"
#include "qorsdl/src/overlays/markers.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

// The game flag of a chat map's game.
constexpr std::uint32_t kChatGameFlag = 0x80;

// The object loops go to the audio's listener and loops.
class AudioLoops : public ObjectSounds {
public:
    AudioLoops(App& app, Audio& audio) : app_(app), audio_(audio) {}
    void setListener(float x, float y, float panCentreX, float panHalfWidth) override {
        audio_.setListener({x, y, panCentreX, panHalfWidth});
    }
    void objectSound(std::uint64_t key, std::int32_t sound, bool audible, float x, float y) override {
        audio_.objectSound(key, sound, audible, x, y);
    }
    void finish() override {
        weatherSounds(app_, audio_);
        audio_.updateLoops();
    }

private:
    App& app_;
    Audio& audio_;
};

} // namespace

double clientGameTime(const App& app) {
    if (!app.game.session)
        return static_cast<double>(SDL_GetTicks()) * 30 / 1000;
    if (app.game.smoothing) {
        const bool smoothObjects = app.process.settings.smoothing == 1 || app.process.settings.smoothing == 2;
        const double t = smoothObjects ? app.game.smoothing->renderTime : app.game.smoothing->newestTime;
        if (std::isfinite(t) && t > 0)
            return t;
    }
    return static_cast<double>(app.game.session->client.world.currentFrame);
}

Audio::Cue soundCue(const qor::client::WorldEvent& event) {
    Audio::Cue cue;
    cue.time = event.frame;
    cue.kind = event.kind;
    cue.id = event.value;
    cue.volume = event.level;
    cue.pan = static_cast<std::int8_t>(event.extra);
    return cue;
}

std::size_t playSoundEvents(App& app, double gameTime) {
    if (!app.game.session)
        return 0;
    auto& events = app.game.session->client.world.events;
    std::size_t queued = 0;
    if (app.process.audio) {
        for (const auto& event : events) {
            const std::size_t before = app.process.audio->queuedCues();
            app.process.audio->queueCue(soundCue(event), gameTime);
            queued += app.process.audio->queuedCues() > before ? 1 : 0;
        }
        app.process.audio->cue(gameTime);
    } else
        // Without audio only the casts are taken: they start the incantation.
        for (const auto& event : events)
            if (event.kind == qor::client::WorldEvent::SpellStart)
                app.game.spellGestures.start(static_cast<std::uint8_t>(event.value & 0xFFu), event.frame);
    events.clear();
    return queued;
}

std::optional<Heartbeat> heartbeatFor(std::int32_t health, std::int32_t maxHealth) {
    const std::int32_t threshold = 2 * maxHealth / 5;
    if (health <= 0 || health >= threshold)
        return std::nullopt;
    return Heartbeat{health * 22 / threshold + 10, (threshold - health) * 66 / threshold + 33};
}

bool heartbeatStep(App& app, double gameTime) {
    if (!app.process.audio || !app.game.session)
        return false;
    const auto& world = app.game.session->client.world;
    const auto beat = heartbeatFor(world.health, world.maxHealth);
    if (!beat || !(gameTime - app.game.lastHeartbeat > beat->interval - 1))
        return false;
    app.game.lastHeartbeat = gameTime;
    app.process.playSound(kHeartbeatSound, beat->volume);
    return true;
}

void enterGameStep(App& app) {
    if (!app.game.session || !app.process.mapView ||
        app.game.session->client.state != qor::client::ClientState::InGame || app.game.gameEnteredAt != 0)
        return;
    app.game.gameEnteredAt = std::max<std::uint64_t>(SDL_GetTicks(), 1);
    if (app.process.options.team != 0)
        app.game.session->client.joinTeam(app.process.options.team);
}

void questRulesStep(App& app) {
    if (!app.game.questRulesAsked || !app.game.localHost || !app.game.session || !app.process.mapView)
        return;
    const auto& client = app.game.session->client;
    if (client.state != qor::client::ClientState::InGame || (client.world.gameFlags & kChatGameFlag) == 0)
        return;
    app.game.questRulesAsked = false;
    logLine("quest: the rules file OTQuest.rul begins the quest");
    app.game.localHost->command("execrul OTQuest.rul", client.localPlayerId,
                                [&app](const std::vector<std::string>& lines) {
                                    for (const std::string& line : lines) {
                                        logLine(fmt::format("quest rules: {}", line));
                                        if (app.process.console)
                                            app.process.console->print(line, 4);
                                    }
                                });
}

bool liveShotDue(const App& app, std::uint64_t ticks) {
    const double after = 1000.0 * app.process.shotAfterSeconds;
    if (static_cast<double>(ticks) > after + 30000)
        return true;
    const bool inGame = app.game.session && app.game.session->client.state == qor::client::ClientState::InGame;
    if (!inGame || app.game.gameEnteredAt == 0)
        return false;
    const double inGameFor = static_cast<double>(ticks - app.game.gameEnteredAt);
    // A joiner sent to the session's editor is shot there once it opens (the
    // session's greeting comes a moment after the game); a game that offers
    // no session is shot after a grace.
    if (app.process.options.sessionEditor && !app.editing.sessionHosted && inGameFor < after + 15000)
        return false;
    return inGameFor >= after;
}

void objectSoundsFrame(App& app) {
    if (!app.process.audio)
        return;
    AudioLoops loops(app, *app.process.audio);
    updateObjectSounds(app.game.liveScene, {}, loops);
}

bool sightWanted(const App& app) {
    return app.process.sightSet ? app.process.sightOn : app.game.session != nullptr;
}

void dropPredictedWithItems(qor::client::HeadlessClient& client, std::vector<MapView::SceneSprite>& scene,
                            const std::function<bool(const qor::client::Drawable&)>& gone) {
    client.world.dropPredicted([&](const qor::client::Drawable& d) {
        if (!gone(d))
            return false;
        const std::int32_t key = static_cast<std::int32_t>(d.id) | 0x10000;
        std::erase_if(scene, [&](const MapView::SceneSprite& s) { return s.sightId == key; });
        return true;
    });
}

void dropUnseenPredictions(App& app, const Camera& camera, std::vector<MapView::SceneSprite>& scene) {
    if (!app.game.session)
        return;
    const MapSight* sight = app.game.sight.built() ? &app.game.sight : nullptr;
    dropPredictedWithItems(app.game.session->client, scene, [&](const qor::client::Drawable& d) {
        const auto x = static_cast<float>(d.x), y = static_cast<float>(d.y);
        if (sight)
            return !sight->visibleAt(x, y);
        return !(x >= camera.left() && x < camera.right() && y >= camera.top() && y < camera.bottom());
    });
}

const MapSight* buildFrameSight(App& app, const Camera& camera) {
    if (!sightWanted(app) || !app.process.mapView) {
        app.game.sight.reset();
        return nullptr;
    }
    app.game.liveScene.occluders.clear();
    if (app.game.session)
        collectOccluders(app.game.liveScene, app.game.liveScene.occluders);
    const std::int32_t shake = app.process.effects ? app.process.effects->shake() : 0;
    const bool classic = app.process.consoleLink && app.process.consoleLink->state().classicWalls;
    app.game.sight.build(camera, *app.process.mapView, app.process.things, app.game.liveScene.occluders, nullptr,
                         shakeEyeOffset(shake), classic, app.process.softShadowEdge);
    return &app.game.sight;
}

void drawWorldOverlays(App& app, const Camera& camera) {
    if (!app.game.session || !app.process.renderer)
        return;
    drawTeamItemNames(camera, app.game.liveScene, app.process.showNames);
    drawHealthBars(app.process.renderer, camera, app.game.healthBars);
    drawTeamDots(app.process.renderer, camera, app.game.liveScene.teamMarkers);
    drawDamageNumbers(camera, app.game.liveScene);
    const double now = clientGameTime(app);
    drawChatBubbles(app, std::isfinite(now) && now > 0 ? static_cast<std::uint32_t>(std::min(now, 4294967295.0)) : 0);
    drawMinimap(app, camera);
}

} // namespace qorsdl
