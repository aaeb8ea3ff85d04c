#include "qorsdl/src/app/game_frame.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/bloom.h"
#include "qorsdl/src/app/game_overlays.h"
#include "qorsdl/src/app/mode_screens_setup.h"
#include "qorsdl/src/app/server_options_setup.h"
#include "qorsdl/src/app/weather_frame.h"
#include "qorsdl/src/console/console.h"
#include "qorsdl/src/host/local_host.h"
#include "qorsdl/src/live/frame_feeds.h"
#include "qorsdl/src/live/live_sprites.h"
#include "qorsdl/src/live/overlays.h"
#include "qorsdl/src/overlays/markers.h"

#include "server/host/game_host.h"

#include "qor/core/ascii_case.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

// The game flags of a chat map's game and of a quest.
constexpr std::uint32_t kChatGameFlag = 0x80;
constexpr std::uint32_t kQuestGameFlag = 0x1000;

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
        weatherSounds(app_.game, audio_);
        audio_.updateLoops();
    }

private:
    App& app_;
    Audio& audio_;
};

// The map view's sprites of the frame into the bloom layer, in their draw
// order: the glowing ones through the bright pass, and every later solid one
// that overlaps the glow so far as an occluder darkening it.
void drawBloomRecords(Bloom& bloom, SDL_Renderer* renderer, const std::vector<MapView::DrawnSprite>& records) {
    std::optional<SDL_FRect> bounds;
    for (const MapView::DrawnSprite& d : records) {
        if (!d.sprite || !d.sprite->texture || !(d.sprite->width > 0) || !(d.sprite->height > 0))
            continue;
        // The record's rectangle is in the sprite's own units; its texture
        // may be a page holding it, at another scale for an HD image.
        const SDL_FRect& page = d.sprite->source;
        const float sx = page.w / d.sprite->width, sy = page.h / d.sprite->height;
        const SDL_FRect source{page.x + d.src[0] * sx, page.y + d.src[1] * sy, d.src[2] * sx, d.src[3] * sy};
        const SDL_FRect screen{d.dst[0], d.dst[1], d.dst[2], d.dst[3]};
        if (d.silhouette) {
            if (bounds)
                SDL_GetRectUnionFloat(&*bounds, &screen, &*bounds);
            else
                bounds = screen;
            bloom.drawGlowing(renderer, d.sprite->texture, &source, &screen, SDL_Color{d.r, d.g, d.b, 255}, d.alpha);
        } else if (bounds && SDL_HasRectIntersectionFloat(&*bounds, &screen)) {
            bloom.drawOccluder(renderer, d.sprite->texture, &source, &screen, d.alpha);
        }
    }
}

} // namespace

double clientGameTime(const LiveGame& game) {
    if (!game.session)
        return static_cast<double>(SDL_GetTicks()) * 30 / 1000;
    if (game.smoothing) {
        const bool smoothObjects = game.process.settings.smoothing == 1 || game.process.settings.smoothing == 2;
        const double t = smoothObjects ? game.smoothing->renderTime : game.smoothing->newestTime;
        if (std::isfinite(t) && t > 0)
            return t;
    }
    return static_cast<double>(game.session->client.world.currentFrame);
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

std::size_t playSoundEvents(LiveGame& game, double gameTime) {
    if (!game.session)
        return 0;
    auto& events = game.session->client.world.events;
    std::size_t queued = 0;
    if (game.process.audio) {
        for (const auto& event : events) {
            const std::size_t before = game.process.audio->queuedCues();
            game.process.audio->queueCue(soundCue(event), gameTime);
            queued += game.process.audio->queuedCues() > before ? 1 : 0;
        }
        game.process.audio->cue(gameTime);
    } else
        // Without audio only the casts are taken: they start the incantation.
        for (const auto& event : events)
            if (event.kind == qor::client::WorldEvent::SpellStart)
                game.spellGestures.start(static_cast<std::uint8_t>(event.value & 0xFFu), event.frame);
    events.clear();
    return queued;
}

std::optional<Heartbeat> heartbeatFor(std::int32_t health, std::int32_t maxHealth) {
    const std::int32_t threshold = 2 * maxHealth / 5;
    if (health <= 0 || health >= threshold)
        return std::nullopt;
    return Heartbeat{health * 22 / threshold + 10, (threshold - health) * 66 / threshold + 33};
}

bool heartbeatStep(LiveGame& game, double gameTime) {
    if (!game.process.audio || !game.session)
        return false;
    const auto& world = game.session->client.world;
    const auto beat = heartbeatFor(world.health, world.maxHealth);
    if (!beat || !(gameTime - game.lastHeartbeat > beat->interval - 1))
        return false;
    game.lastHeartbeat = gameTime;
    game.process.playSound(kHeartbeatSound, beat->volume);
    return true;
}

void enterGameStep(LiveGame& game) {
    if (!game.session || !game.process.mapView || game.session->client.state != qor::client::ClientState::InGame ||
        game.gameEnteredAt != 0)
        return;
    game.gameEnteredAt = std::max<std::uint64_t>(SDL_GetTicks(), 1);
    if (game.process.options.team != 0)
        game.session->client.joinTeam(game.process.options.team);
}

void questRulesStep(LiveGame& game) {
    if (!game.questRulesAsked || !game.localHost || !game.session || !game.process.mapView)
        return;
    const auto& client = game.session->client;
    if (client.state != qor::client::ClientState::InGame || (client.world.gameFlags & kChatGameFlag) == 0)
        return;
    game.questRulesAsked = false;
    // The quest's chat map opens no server options: the quest picks its maps.
    game.chatMapNoted = client.mapsLoaded;
    logLine("quest: the rules file OTQuest.rul begins the quest");
    game.localHost->command("execrul OTQuest.rul", client.localPlayerId,
                            [&game](const std::vector<std::string>& lines) {
                                for (const std::string& line : lines) {
                                    logLine(fmt::format("quest rules: {}", line));
                                    if (game.process.console)
                                        game.process.console->print(line, 4);
                                }
                            });
}

void chatMapOptionsStep(LiveGame& game) {
    if (!game.localHost || !game.session || !game.process.mapView)
        return;
    // Not while the host is still starting or already ending its game, and
    // never over a game mode's lobby or an edit session: those choose their
    // maps themselves.
    LocalHost& host = *game.localHost;
    if (!host.started() || host.quitting() || host.hasMode() || host.hasEditSession())
        return;
    const auto& client = game.session->client;
    if (client.state != qor::client::ClientState::InGame || client.mapsLoaded == game.chatMapNoted)
        return;
    // The flags the client holds may still be the last map's for a moment
    // after the new one is in (Go from the chat map into an arena would
    // then look like another chat map): the host's own world tells what
    // the game on this map is, once it plays the map the client shows.
    const auto [flags, hostMap] = host.withGame([](qor::server::GameHost& g) {
        return std::pair{g.world().flags, g.world().mapName};
    });
    if (!qor::equalsIgnoringCase(hostMap, client.mapName))
        return;
    game.chatMapNoted = client.mapsLoaded;
    if ((flags & kChatGameFlag) == 0 || (flags & kQuestGameFlag) != 0)
        return;
    ServerOptions* options = serverOptionsFor(game);
    if (!options || options->isOpen())
        return;
    logLine(fmt::format("server options: open on the chat map {}", client.mapName));
    toggleServerOptions(game);
}

bool liveShotDue(const Editing& editing, std::uint64_t ticks) {
    const double after = 1000.0 * editing.process.shotAfterSeconds;
    if (static_cast<double>(ticks) > after + 30000)
        return true;
    const bool inGame = editing.game.session && editing.game.session->client.state == qor::client::ClientState::InGame;
    if (!inGame || editing.game.gameEnteredAt == 0)
        return false;
    const double inGameFor = static_cast<double>(ticks - editing.game.gameEnteredAt);
    // A joiner sent to the session's editor is shot there once it opens (the
    // session's greeting comes a moment after the game); a game that offers
    // no session is shot after a grace.
    if (editing.process.options.sessionEditor && !editing.sessionHosted && inGameFor < after + 15000)
        return false;
    return inGameFor >= after;
}

void objectSoundsFrame(App& app) {
    if (!app.process.audio)
        return;
    AudioLoops loops(app, *app.process.audio);
    updateObjectSounds(app.game.liveScene, replacedMapObjects(app.game.liveScene), loops);
}

bool sightWanted(const LiveGame& game) {
    return game.process.sightSet ? game.process.sightOn : game.session != nullptr;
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

void dropUnseenPredictions(LiveGame& game, const Camera& camera, std::vector<MapView::SceneSprite>& scene) {
    if (!game.session)
        return;
    const MapSight* sight = game.sight.built() ? &game.sight : nullptr;
    dropPredictedWithItems(game.session->client, scene, [&](const qor::client::Drawable& d) {
        const auto x = static_cast<float>(d.x), y = static_cast<float>(d.y);
        if (sight)
            return !sight->visibleAt(x, y);
        return !(x >= camera.left() && x < camera.right() && y >= camera.top() && y < camera.bottom());
    });
}

const std::set<std::uint32_t>* frameLiveExtents(LiveGame& game) {
    if (!game.session)
        return nullptr;
    std::set<std::uint32_t>& live = game.liveScene.liveExtents;
    live.clear();
    for (const auto& [id, object] : game.session->client.world.drawables)
        live.insert(id);
    return &live;
}

const MapSight* buildFrameSight(LiveGame& game, const Camera& camera, const std::set<std::uint32_t>* liveExtents) {
    if (!sightWanted(game) || !game.process.mapView) {
        game.sight.reset();
        return nullptr;
    }
    game.liveScene.occluders.clear();
    if (game.session)
        collectOccluders(game.liveScene, game.liveScene.occluders);
    const std::int32_t shake = game.process.effects ? game.process.effects->shake() : 0;
    const bool classic = game.process.consoleLink && game.process.consoleLink->state().classicWalls;
    game.sight.build(camera, *game.process.mapView, game.process.things, game.liveScene.occluders, liveExtents,
                     shakeEyeOffset(shake), classic, game.process.softShadowEdge);
    return &game.sight;
}

void drawWorld(LiveGame& game, const Camera& camera, const std::vector<MapView::SceneSprite>& scene,
               const MapLighting* light, const MapSight* sight, const std::set<std::uint32_t>* liveExtents) {
    if (!game.process.mapView || !game.process.sprites)
        return;
    const std::uint64_t start = game.process.frameStats ? SDL_GetTicksNS() : 0;
    // A new map's world shows once its first view's images are made.
    if (game.holdingWorld)
        return;
    if (game.process.effects)
        game.process.effects->beginFrame(sight, game.process.renderGlow, game.process.fadeObjects);
    MapView& view = *game.process.mapView;
    // The map's objects animate and fade on the game's clock (milliseconds
    // as frames without a game); objects leaving sight fade out with
    // "FadeObjects"; a quest's locked doors show their locks; the sprites
    // are recorded for the bloom layer.
    view.time_ = clientGameTime(game);
    view.fadeObjects_ = game.process.fadeObjects;
    view.showDoorLocks_ = game.session && (game.session->client.world.gameFlags & 0x1000u) != 0;
    view.recordSilhouettes_ = game.process.frameTargets != nullptr;
    game.process.mapView->renderFloorTarget(game.process.renderer, camera, *game.process.sprites, light, sight);
    // A mode's pictures lie flat on the floor, under the walls and things.
    if (game.session)
        modeUisDrawOverWorld(game);
    game.process.mapView->draw(game.process.renderer, camera, *game.process.sprites, scene.data(), scene.size(),
                               liveExtents, light, sight);
    if (game.process.effects) {
        game.process.effects->draw(game.process.renderer, camera, sight, game.process.renderGlow, true, false);
        // The glowing effects again, blurred and laid over the picture.
        if (game.process.frameTargets &&
            game.process.frameTargets->begin(game.process.renderer, camera.width, camera.height)) {
            drawBloomRecords(*game.process.frameTargets, game.process.renderer, view.drawnSprites_);
            game.process.effects->draw(game.process.renderer, camera, sight, game.process.renderGlow, false, true);
            game.process.frameTargets->finish(game.process.renderer);
        }
    }
    if (game.process.frameStats)
        game.process.worldDrawTimes.push_back(static_cast<float>(static_cast<double>(SDL_GetTicksNS() - start) / 1e6));
}

void drawWorldOverlays(LiveGame& game, const Camera& camera) {
    if (!game.session || !game.process.renderer)
        return;
    drawTeamItemNames(camera, game.liveScene, game.process.showNames);
    drawHealthBars(game.process.renderer, camera, game.healthBars);
    drawTeamDots(game.process.renderer, camera, game.liveScene.teamMarkers);
    drawDamageNumbers(camera, game.liveScene);
    const double now = clientGameTime(game);
    drawChatBubbles(game, std::isfinite(now) && now > 0 ? static_cast<std::uint32_t>(std::min(now, 4294967295.0)) : 0);
    drawMinimap(game, camera);
}

} // namespace qorsdl
