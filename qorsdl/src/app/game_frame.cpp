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
    if (!app.session)
        return static_cast<double>(SDL_GetTicks()) * 30 / 1000;
    if (app.smoothing) {
        const bool smoothObjects = app.settings.smoothing == 1 || app.settings.smoothing == 2;
        const double t = smoothObjects ? app.smoothing->renderTime : app.smoothing->newestTime;
        if (std::isfinite(t) && t > 0)
            return t;
    }
    return static_cast<double>(app.session->client.world.currentFrame);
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
    if (!app.session)
        return 0;
    auto& events = app.session->client.world.events;
    std::size_t queued = 0;
    if (app.audio) {
        for (const auto& event : events) {
            const std::size_t before = app.audio->queuedCues();
            app.audio->queueCue(soundCue(event), gameTime);
            queued += app.audio->queuedCues() > before ? 1 : 0;
        }
        app.audio->cue(gameTime);
    } else
        // Without audio only the casts are taken: they start the incantation.
        for (const auto& event : events)
            if (event.kind == qor::client::WorldEvent::SpellStart)
                app.spellGestures.start(static_cast<std::uint8_t>(event.value & 0xFFu), event.frame);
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
    if (!app.audio || !app.session)
        return false;
    const auto& world = app.session->client.world;
    const auto beat = heartbeatFor(world.health, world.maxHealth);
    if (!beat || !(gameTime - app.lastHeartbeat > beat->interval - 1))
        return false;
    app.lastHeartbeat = gameTime;
    app.playSound(kHeartbeatSound, beat->volume);
    return true;
}

void enterGameStep(App& app) {
    if (!app.session || !app.mapView || app.session->client.state != qor::client::ClientState::InGame ||
        app.gameEnteredAt != 0)
        return;
    app.gameEnteredAt = std::max<std::uint64_t>(SDL_GetTicks(), 1);
    if (app.options.team != 0)
        app.session->client.joinTeam(app.options.team);
}

void questRulesStep(App& app) {
    if (!app.questRulesAsked || !app.localHost || !app.session || !app.mapView)
        return;
    const auto& client = app.session->client;
    if (client.state != qor::client::ClientState::InGame || (client.world.gameFlags & kChatGameFlag) == 0)
        return;
    app.questRulesAsked = false;
    logLine("quest: the rules file OTQuest.rul begins the quest");
    app.localHost->command("execrul OTQuest.rul", client.localPlayerId, [&app](const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            logLine(fmt::format("quest rules: {}", line));
            if (app.console)
                app.console->print(line, 4);
        }
    });
}

bool liveShotDue(const App& app, std::uint64_t ticks) {
    const double after = 1000.0 * app.shotAfterSeconds;
    if (static_cast<double>(ticks) > after + 30000)
        return true;
    const bool inGame = app.session && app.session->client.state == qor::client::ClientState::InGame;
    if (!inGame || app.gameEnteredAt == 0)
        return false;
    const double inGameFor = static_cast<double>(ticks - app.gameEnteredAt);
    // A joiner sent to the session's editor is shot there once it opens (the
    // session's greeting comes a moment after the game); a game that offers
    // no session is shot after a grace.
    if (app.options.sessionEditor && !app.sessionHosted && inGameFor < after + 15000)
        return false;
    return inGameFor >= after;
}

void objectSoundsFrame(App& app) {
    if (!app.audio)
        return;
    AudioLoops loops(app, *app.audio);
    updateObjectSounds(app.liveScene, {}, loops);
}

bool sightWanted(const App& app) {
    return app.sightSet ? app.sightOn : app.session != nullptr;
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
    if (!app.session)
        return;
    const MapSight* sight = app.sight.built() ? &app.sight : nullptr;
    dropPredictedWithItems(app.session->client, scene, [&](const qor::client::Drawable& d) {
        const auto x = static_cast<float>(d.x), y = static_cast<float>(d.y);
        if (sight)
            return !sight->visibleAt(x, y);
        return !(x >= camera.left() && x < camera.right() && y >= camera.top() && y < camera.bottom());
    });
}

const MapSight* buildFrameSight(App& app, const Camera& camera) {
    if (!sightWanted(app) || !app.mapView) {
        app.sight.reset();
        return nullptr;
    }
    app.liveScene.occluders.clear();
    if (app.session)
        collectOccluders(app.liveScene, app.liveScene.occluders);
    const std::int32_t shake = app.effects ? app.effects->shake() : 0;
    const bool classic = app.consoleLink && app.consoleLink->state().classicWalls;
    app.sight.build(camera, *app.mapView, app.things, app.liveScene.occluders, nullptr, shakeEyeOffset(shake), classic,
                    app.softShadowEdge);
    return &app.sight;
}

void drawWorldOverlays(App& app, const Camera& camera) {
    if (!app.session || !app.renderer)
        return;
    drawTeamItemNames(camera, app.liveScene, app.showNames);
    drawHealthBars(app.renderer, camera, app.healthBars);
    drawTeamDots(app.renderer, camera, app.liveScene.teamMarkers);
    drawDamageNumbers(camera, app.liveScene);
    const double now = clientGameTime(app);
    drawChatBubbles(app, std::isfinite(now) && now > 0 ? static_cast<std::uint32_t>(std::min(now, 4294967295.0)) : 0);
    drawMinimap(app, camera);
}

} // namespace qorsdl
