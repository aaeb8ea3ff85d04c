#pragma once

// The front end's store of spell and scene effects. The host's effect
// messages are queued with their game frame and replayed on the 30-frame game
// clock; every effect steps once a game frame, draws from the Effects' own
// random sequence, and is handed to the map view as scene sprites or drawn
// over the world. One object for the life of the program; main thread only.

#include "qorsdl/src/fx/dots.h"
#include "qorsdl/src/fx/lines.h"
#include "qorsdl/src/fx/particle_ring.h"
#include "qorsdl/src/map_view/effects_seam.h"

#include "client/world.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qor::things {
class GameData;
class ThingDb;
} // namespace qor::things

namespace qorsdl {

class Effects : public EffectsSeam {
public:
    using Visibility = MapView::FadeState;
    using Rgba = std::array<std::uint8_t, 4>;

    // More queued events than this are dropped and counted.
    static constexpr std::size_t kMaxQueued = 65536;
    static constexpr std::size_t kMaxParticles = 20000;
    // Events stamped further ahead than this are applied at once.
    static constexpr std::uint32_t kLookAhead = 90;
    // Bounds on what one message makes from the host's counts.
    static constexpr std::int32_t kMaxExplosionSparks = 4096;
    static constexpr std::int32_t kMaxDeathRaySparks = 10000;

    struct SpriteDefinition {
        Rgba head{};
        Rgba tail{};
        const TypeArt* art = nullptr;
        bool valid = false;
    };

    struct SpriteParticle {
        const SpriteDefinition* definition = nullptr;
        std::int32_t x = 0, y = 0; // 20.12 fixed point
        std::uint8_t direction = 0;
        std::int32_t speed = 0;
        std::int16_t lift = 0;
        std::int8_t spin = 0;
        std::uint32_t made = 0;
        std::uint32_t end = 0;
        float drawX = 0, drawY = 0;
        float previousLift = 0;
        std::int32_t counter = 1;
        std::int32_t framesLeft = 0;
        std::int32_t lifetime = 0;
        std::uint8_t done = 0;
        std::uint8_t fixed = 0;
        std::int32_t flickerFrame = 0;
        std::uint8_t flickerShown = 0;
        std::array<Rgba, 2> fixedDot{};
        std::array<Rgba, 2> fixedGlow{};
        std::int16_t heightOffset = 0;
        std::uint8_t sparkTrail = 0;
        // Tinted sparks: their own light colour in place of their type's, and
        // four colours of their own that the drawing does not read (kept for
        // a look that would).
        std::uint8_t ownLight = 0;
        Rgba lightColour{};
        std::uint8_t ownColours = 0;
        std::array<Rgba, 4> tint{};
        Visibility visibility;
        std::uint8_t shown = 1;
    };

    struct Boom {
        const TypeArt* art = nullptr;
        float x = 0, y = 0, z = 0;
        std::uint32_t startFrame = 0;
        std::uint32_t endFrame = 0;
        std::uint16_t phase = 0;
        std::uint16_t followId = 0;
        std::int32_t rise = 0;
        Visibility visibility;
        std::uint8_t shown = 0;
        std::uint8_t prunable = 0;
        float scale = 1.0f;
    };

    struct Particle {
        std::uint8_t kind = 0;
        std::int32_t x = 0, y = 0, z = 0;
        std::int32_t vx = 0, vy = 0, vz = 0;
        std::int32_t dragX = 0, dragY = 0, dragZ = 0;
        std::int32_t gravity = 0;
        std::uint8_t bounces = 0;
        std::int32_t bounceFactor = 0;
        std::int32_t centreX = 0, centreY = 0;
        std::int32_t offset = 0, offsetSpeed = 0, swayScale = 0;
        std::int32_t life = 0;
        std::int32_t delay = 0;
        std::uint16_t followId = 0;
        Rgba dotColour{255, 255, 255, 255};
        std::int32_t dotSize = 0;
        Rgba glowColour{};
        float glowRadius = 0;
        std::uint8_t glowAlpha = 0;
        float drawX = 0, drawY = 0;
        std::uint8_t sceneSorted = 0;
        Visibility visibility;
        std::uint8_t drawnThisFrame = 0;
    };

    struct Emitter {
        std::uint16_t drawable = 0;
        std::int32_t framesRun = 1;
        std::int32_t counter = 1;
        float value = 0;
        std::int32_t duration = 0;
    };

    // The height track a lasting spell keeps on an object.
    // What the effects keep of a missile, orb or falling object between game
    // frames: its last positions, trail point, fall height and light.
    struct Track {
        std::uint16_t id = 0;
        float x = 0, y = 0;
        float prevX = 0, prevY = 0;
        float trailX = 0, trailY = 0;
        float bob = 0;
        std::uint32_t startFrame = 0;
        std::int32_t size = 0;
        std::optional<LightSource> light;
        std::uint32_t lastFrame = 0;
        float height = 0, previousHeight = 0, rate = 0, bounce = 0;
        bool usedThisFrame = false;
    };

    // A fading trail segment behind a magic orb, missile or arrow.
    struct TrailSegment {
        std::uint8_t kind = 0; // 0 magic, 1 magic missile, 2 arrow, 3 weak arrow
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        std::uint32_t startFrame = 0, endFrame = 0;
        Visibility visibility;
        std::uint8_t shown = 1;
    };

    // One end of a link: a drawable and an offset from it, or (id 0) a world point.
    struct LinkEnd {
        std::uint16_t id = 0;
        float x = 0, y = 0;
    };

    // A bolt, beam or rope between two ends, timed or lasting until closed.
    struct Link {
        std::uint8_t kind = 0; // 0 lightning, 1 chain lightning, 2 energy bolt, 3 green bolt,
                               // 4 drain mana, 5 greater heal, 6 charm, 7 harpoon rope
        LinkEnd from, to;
        std::uint8_t lasting = 0;
        std::uint16_t fromId = 0, toId = 0;
        std::uint32_t endFrame = 0;
        std::uint8_t strength = 0;
        std::uint32_t seed = 0;
        std::int32_t midX = 0, midY = 0;
        std::uint8_t hasMid = 0;
        std::uint32_t startFrame = 0;
        std::uint8_t shown = 1;
        Visibility visibility;
    };

    struct SentryRay {
        std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        std::uint32_t frame = 0;
    };

    // A small glowing ball flying to a point, or swirling round it.
    struct Orb {
        const TypeArt* art = nullptr;
        PackedColour coreColour = 0;
        PackedColour glowColour = 0;
        std::int32_t x = 0, y = 0;
        std::int32_t prevX = 0, prevY = 0;
        std::int32_t targetX = 0, targetY = 0;
        std::int32_t speed = 0;
        std::int32_t size = 0;
        std::int32_t shrinkPeriod = 0;
        std::int32_t shrinkCountdown = 0;
        std::uint8_t done = 0;
        std::uint8_t swirl = 0;
        std::uint8_t swirlForward = 0;
        std::int32_t swirlAngle = 0;
        std::int32_t swirlRadius = 0;
        std::uint32_t swirlStart = 0;
        std::uint32_t createdFrame = 0;
        std::uint8_t shown = 1;
        Visibility visibility;
    };

    // A creature being summoned: the circle at the spot and the creature fading in.
    struct Summon {
        std::int16_t summonId = 0;
        std::int32_t x = 0, y = 0;
        std::int16_t thingType = 0;
        std::uint8_t directionCode = 4;
        std::uint32_t startFrame = 0;
        std::uint16_t duration = 0;
        std::uint16_t phase = 0;
        Visibility visibility;
        std::uint8_t shown = 0;
    };

    // One of the blue orbs a turn-undead ring sends out from its centre.
    struct UndeadOrb {
        std::int32_t x = 0, y = 0;
        std::uint8_t angle = 0;
        std::uint32_t startFrame = 0;
        Visibility visibility;
        std::uint8_t shown = 1;
    };

    // An orb spiralling in and rising round a vortex source.
    struct VortexOrb {
        std::int32_t x = 0, y = 0;
        std::int32_t startX = 0, startY = 0;
        std::int32_t angle = 0;
        std::int32_t step = 0;
        std::int32_t radius = 50;
        std::int32_t count = 0;
        Visibility visibility;
    };

    // An orb falling from the top of the view onto a spot.
    struct RainOrb {
        std::uint8_t blue = 0;
        std::int32_t x = 0, y = 0;
        std::int32_t height = 0, previousHeight = 0;
        std::int32_t fall = 0;
        std::int32_t size = 0;
        std::int32_t sourceX = 0, sourceY = 0;
        Visibility visibility;
    };

    // A small bubble an enchantment leaves about a creature.
    struct Bubble {
        PackedColour colour = 0;
        PackedColour lightColour = 0;
        std::int32_t x = 0, y = 0;
        std::int32_t height = 0, previousHeight = 0;
        std::int32_t frame = 0;
        std::uint8_t state = 1; // 1 growing, 2 shrinking, 3 dying
        std::int32_t countdown = 0;
        std::int32_t period = 0;
        std::int32_t step = 0;
        std::uint32_t endFrame = 0;
        const TypeArt* art = nullptr;
        Visibility visibility;
    };

    // A soft shader-drawn cloud of smoke.
    struct Puff {
        float x = 0, y = 0, z = 0;
        float prevX = 0, prevY = 0, prevZ = 0, prevSize = 0;
        float vx = 0, vy = 0, vz = 0;
        float damping = 1;
        float size = 0;
        float growth = 0;
        Rgba colour{};
        std::uint32_t startFrame = 0, endFrame = 0;
        std::uint32_t seed = 0;
        const TypeArt* art = nullptr;
        std::uint8_t prunable = 0;
        Visibility visibility;
        std::uint8_t shown = 1;
    };

    // More live links than this close the oldest; more summons drop the oldest.
    static constexpr std::size_t kMaxLinks = 256;
    static constexpr std::size_t kMaxSummons = 256;
    // Orbs share the particles' bound: more drop the oldest.
    static constexpr std::size_t kMaxOrbs = kMaxParticles;

    using PositionFallback = std::function<std::optional<SDL_FPoint>(std::uint16_t)>;
    using ExplosionScale = std::function<std::optional<float>(float, float, std::optional<int>)>;

    Effects(const qor::things::ThingDb& things, ThingArt& art);
    ~Effects() override;
    Effects(const Effects&) = delete;
    Effects& operator=(const Effects&) = delete;

    // The queue and the clock.
    void push(qor::client::FxEvent event);
    void clear();
    void refreshManaBombRadius(const qor::things::GameData* gameData, std::uint32_t gameFlags);
    void advance(const AnchorTable* drawables, SpriteCache* sprites, double time);
    void applyEvent(const qor::client::FxEvent& event, std::uint32_t frame);
    void dispatch(const qor::client::FxEvent& event, std::uint32_t frame);
    void advanceFrame(std::uint32_t frame);
    void updateParticles(std::uint32_t frame);

    // The frame's passes.
    void beginFrame(const MapSight* sight, bool glowOn, bool fadeObjects);
    void updateVisibility();
    void draw(SDL_Renderer* renderer, const Camera& camera, const MapSight* sight, bool glowOn, bool groundPass,
              bool bloomPass);
    void sceneSprites(SpriteCache& sprites, std::vector<MapView::SceneSprite>& out);
    Track* useTrack(std::uint16_t id);
    bool isShown(Visibility& state, const TypeArt* art, float x, float y, float z);
    void setViewRect(float left, float top, float width, float height) { view_ = {left, top, width, height}; }

    // Random draws from the Effects' own sequence.
    int randomBetween(int a, int b);

    // Sprite particles, particles, booms and sparks.
    const SpriteDefinition* spriteDefinition(std::string_view typeName);
    SpriteParticle& addSpriteParticle(const SpriteDefinition& definition, int x, int y, std::uint32_t frame);
    Particle& addParticle(int x, int y, int z, int life);
    void particleBurst(const qor::client::FxEvent& event);
    bool addBoom(std::string_view typeName, float x, float y, float z, std::uint32_t frame);
    void sparkBurst(std::string_view spriteName, int count, int speedLimit, int minimumLife, int x, int y,
                    std::uint32_t frame);
    void sparkSpray(std::string_view spriteName, int x, int y, int strength, std::uint32_t frame);
    void prune();
    SDL_Texture* softDiscTexture(SDL_Renderer* renderer);
    // The soft disc while glows are on, else none.
    SDL_Texture* glowTexture(SDL_Renderer* renderer) { return glowOn_ ? softDiscTexture(renderer) : nullptr; }
    void drawParticle(SDL_Renderer* renderer, const Camera& camera, SDL_Texture* texture, const Particle& p,
                      float fraction) const;
    float fraction() const;

    // Links, orbs, summons and turn-undead orbs.
    std::optional<SDL_FPoint> objectPosition(std::uint16_t id) const;
    LinkEnd linkEndAt(float x, float y) const;
    std::optional<SDL_FPoint> linkEndPosition(const LinkEnd& end) const;
    bool linkEvent(const qor::client::FxEvent& event, std::uint32_t frame);
    void addLink(int kind, int x1, int y1, int x2, int y2, std::uint32_t endFrame);
    void updateLinks(std::uint32_t frame);
    void sparksAlong(std::string_view spriteName, std::uint32_t frame, SDL_FPoint from, SDL_FPoint to);
    void drawLinks(SDL_Renderer* renderer, const Camera& camera, const MapSight* sight, SDL_Texture* glowSprite);
    void drawHarpoonRope(SDL_Renderer* renderer, const Camera& camera, const Link& link);
    void addOrb(std::string_view typeName, int x, int y, int targetX, int targetY, std::optional<int> speed = {});
    void moveOrbs(std::uint32_t frame);
    void drawOrbs(SDL_Renderer* renderer, const Camera& camera, SDL_Texture* glowSprite, float t);
    static SDL_FPoint undeadOrbPosition(const UndeadOrb& orb, double t);
    bool stepUndeadOrb(const UndeadOrb& orb, std::uint32_t frame, const MapSight* sight);
    void drawUndeadOrbs(SDL_Renderer* renderer, const Camera& camera, SDL_Texture* glowSprite);
    void stepSummons(std::uint32_t frame);
    void summonSprites(SpriteCache& sprites, std::vector<MapView::SceneSprite>& out);
    const TypeArt* linkArt(int kind);
    const TypeArt* undeadArt();
    const TypeArt* summonArt();

    // Object tracks and their marks.
    void trackObjects(std::uint32_t now);
    std::optional<float> heightOverride(std::uint32_t id, std::uint16_t type) override;
    std::optional<LightSource> trackLight(std::uint16_t id) const;
    std::optional<LightSource> objectLight(std::uint32_t id) override;
    SpriteParticle& addTintedSparkParticle(const SpriteDefinition& definition, int x, int y, int lift, int life,
                                           const std::array<Rgba, 4>& colours, const Rgba& glowColour, int heightOffset,
                                           std::uint32_t now);
    void drawTrailSegments(SDL_Renderer* renderer, const Camera& camera);
    void drawTrackMarks(SDL_Renderer* renderer, const Camera& camera, SDL_Texture* glowSprite);
    void emitTypeEffects(float x, float y, const TypeArt& art, std::uint32_t now);
    const TypeArt* trailArt(int kind);
    void updateOrbRains(std::uint32_t now);
    void rainSprites(std::vector<MapView::SceneSprite>& out);
    void addBubble(int kind, int x, int y, int height, int frame, int period, int step, int lifetime,
                   std::uint32_t now);
    void emitEnchantParticles(std::uint32_t now);
    void updateBubbles(std::uint32_t now);
    void bubbleSprites(std::vector<MapView::SceneSprite>& out);
    void addCloudPuff(int x, int y, int radius, std::uint32_t now);
    void addSmokeBurst(int x, int y, std::uint32_t now);
    void updatePuffs(std::uint32_t now);
    void drawPuffs(SDL_Renderer* renderer, const Camera& camera, float fraction);
    // The light the puffs are drawn in; none: as they are.
    void setLighting(const MapLighting* lighting) { lighting_ = lighting; }

    // Enchantment marks.
    struct NamedSlot {
        const qor::things::Animation* animation = nullptr;
        bool looked = false;
    };
    struct ReflectiveSlot {
        const TypeArt* art = nullptr;
        bool looked = false;
    };
    const qor::things::Animation* namedAnimation(NamedSlot& slot, std::string_view name);
    void animationMark(const qor::things::Animation* animation, float x, float y, const Rgba& colour,
                       std::uint8_t alpha, float sortX, float sortY, SpriteCache& sprites,
                       std::vector<MapView::SceneSprite>& out);

    // EffectsSeam.
    void enchantSprites(const Anchor& anchor, std::uint32_t id, int layer, SpriteCache& sprites,
                        std::vector<MapView::SceneSprite>& out) override;
    void markSeen(std::uint32_t id) override;
    void lights(std::vector<LightSource>& out, bool dynamic) override;

    // What the application reads and installs.
    std::int32_t shake() const { return shake_; }
    bool flashOn(std::uint32_t wholeFrame) const { return flash_ && flashFrame_ == wholeFrame; }
    // Whether the frame drawn at nowMs clears to white: the flash's own game
    // frame, and for no longer than one game frame (1/30 s) of real time from
    // its first white picture, since a paused game's clock stands on that
    // frame (a level-up freezes a solo game for seconds).
    bool takeFlash(std::uint32_t wholeFrame, std::uint64_t nowMs);
    std::uint32_t frame() const { return frame_; }
    bool started() const { return started_; }
    double time() const { return time_; }
    std::uint64_t droppedEvents() const { return droppedEvents_; }
    std::int32_t manaBombRadius() const { return manaBombRadius_; }
    void setPositionFallback(PositionFallback f) { positionFallback_ = std::move(f); }
    void setExplosionScale(ExplosionScale f) { explosionScale_ = std::move(f); }

    // The lists, read by tests and benchmarks.
    const std::deque<qor::client::FxEvent>& queue() const { return queue_; }
    const std::map<std::uint16_t, float>& pendingHeights() const { return pendingHeights_; }
    const std::vector<SpriteParticle>& spriteParticles() const { return spriteParticles_; }
    const std::vector<Boom>& booms() const { return booms_; }
    std::vector<Boom>& booms() { return booms_; }
    const ParticleRing<Particle>& particles() const { return particles_; }
    const std::vector<Emitter>& emitters() const { return emitters_; }
    const std::unordered_map<std::uint16_t, Track>& tracks() const { return tracks_; }
    std::unordered_map<std::uint16_t, Track>& tracks() { return tracks_; }
    const std::vector<TrailSegment>& trailSegments() const { return trailSegments_; }
    const std::vector<VortexOrb>& vortexOrbs() const { return vortexOrbs_; }
    const std::vector<RainOrb>& rainOrbs() const { return rainOrbs_; }
    const std::vector<Bubble>& bubbles() const { return bubbles_; }
    const std::vector<Puff>& puffs() const { return puffs_; }
    std::vector<Puff>& puffs() { return puffs_; }
    std::vector<Bubble>& bubbles() { return bubbles_; }
    std::vector<TrailSegment>& trailSegments() { return trailSegments_; }
    std::size_t definitionLookups() const { return definitionLookups_; }
    const std::vector<Link>& links() const { return links_; }
    std::vector<Link>& links() { return links_; }
    const std::vector<SentryRay>& sentryRays() const { return sentryRays_; }
    // The drawn objects of the last advance (none before the first).
    const AnchorTable* drawables() const { return drawables_; }
    const std::vector<Orb>& orbs() const { return orbs_; }
    std::vector<Orb>& orbs() { return orbs_; }
    const std::vector<Summon>& summons() const { return summons_; }
    const std::vector<UndeadOrb>& undeadOrbs() const { return undeadOrbs_; }

private:
    struct ManaBombKey {
        const qor::things::GameData* gameData = nullptr;
        std::uint32_t flags = 0;
        bool valid = false;
    };

    // The whole game frame of the effect time, 0 when it is not positive.
    std::uint32_t wholeTime() const;
    std::optional<SDL_FPoint> drawablePosition(std::uint16_t id) const;
    void stepSpriteParticles(std::uint32_t frame);
    void stepBooms(std::uint32_t frame);
    void spreadOverImage(const qor::video::DecodedImage& image, int count,
                         const std::function<void(int column, int row)>& emit);
    void shield(const qor::net::FxShield& m, std::uint32_t frame);
    void sparkExplosion(int x, int y, int strength, std::uint32_t frame);
    void deathRay(const qor::net::FxDeathRay& m, std::uint32_t frame);
    void manaBombCancel(int x, int y, std::uint32_t frame);
    void drawSpriteParticles(SDL_Renderer* renderer, const Camera& camera, SDL_Texture* texture, float f,
                             DotBatches* batches);
    const TypeArt* particleArt();

    void durationSpell(const qor::net::FxDurationSpell& m, std::uint32_t frame);
    void pushLink(Link link);
    void addSummon(const qor::net::FxSummon& m, std::uint32_t frame);
    void cancelSummon(std::uint16_t summonId, std::uint32_t frame);
    void addSentryRay(int x1, int y1, int x2, int y2, std::uint32_t frame);
    void addUndeadOrbs(int x, int y, std::uint32_t frame);
    void addSceneSprite(Summon& summon, const qor::things::ImageRef& image, const TypeArt* art, std::uint8_t alpha,
                        float x, float y, SpriteCache& sprites, std::vector<MapView::SceneSprite>& out);
    void startTrack(std::uint16_t id, float height, float rate, float bounce);
    void trailStep(Track& track, float x, float y, int kind, std::uint32_t duration, std::uint32_t now);

    const qor::things::ThingDb& things_;
    ThingArt& art_;
    std::deque<qor::client::FxEvent> queue_;
    std::map<std::uint16_t, float> pendingHeights_;
    std::vector<SpriteParticle> spriteParticles_;
    std::vector<Boom> booms_;
    ParticleRing<Particle> particles_{kMaxParticles};
    const MapSight* sight_ = nullptr;
    bool glowOn_ = true;
    bool fadeObjects_ = true;
    std::uint32_t wholeFrame_ = 0;
    std::uint32_t previousWholeFrame_ = 0;
    const TypeArt* particleArt_ = nullptr;
    bool particleArtLooked_ = false;
    std::vector<Emitter> emitters_;
    std::unordered_map<std::uint16_t, Track> tracks_;
    std::array<float, 4> view_{};
    std::int32_t shake_ = 0;
    ManaBombKey manaBombKey_;
    std::int32_t manaBombRadius_ = 0;
    std::uint32_t flashFrame_ = 0;
    bool flash_ = false;
    // The tick of the flash's first white picture; none before it.
    std::optional<std::uint64_t> flashShownAt_;
    const AnchorTable* drawables_ = nullptr;
    PositionFallback positionFallback_;
    ExplosionScale explosionScale_;
    SpriteCache* spriteCache_ = nullptr;
    std::unordered_map<std::uint16_t, SDL_FPoint> followed_;
    std::map<std::string, SpriteDefinition, std::less<>> spriteDefinitions_;
    std::size_t definitionLookups_ = 0;
    std::minstd_rand random_{12345};
    std::uint32_t frame_ = 0;
    bool started_ = false;
    double time_ = 0;
    SDL_Texture* softDisc_ = nullptr;
    SDL_Renderer* softDiscRenderer_ = nullptr;
    std::uint64_t droppedEvents_ = 0;
    bool droppedLogged_ = false;
    DotBatches batches_;
    std::vector<Link> links_;
    std::vector<SentryRay> sentryRays_;
    std::vector<Orb> orbs_;
    std::vector<Summon> summons_;
    std::vector<UndeadOrb> undeadOrbs_;
    std::array<const TypeArt*, 8> linkArts_{};
    const TypeArt* undeadArt_ = nullptr;
    bool undeadArtLooked_ = false;
    const TypeArt* summonArt_ = nullptr;
    bool summonArtLooked_ = false;
    std::vector<Segment> path_, core_;
    NamedSlot birdies_, shieldAnimation_;
    std::array<ReflectiveSlot, 9> reflectiveShields_{};
    std::minstd_rand spriteRandom_{1};
    std::vector<TrailSegment> trailSegments_;
    std::array<const TypeArt*, 4> trailArts_{};
    std::vector<VortexOrb> vortexOrbs_;
    std::vector<RainOrb> rainOrbs_;
    ReflectiveSlot vortexArt_, rainWhiteArt_, rainBlueArt_;
    std::vector<Bubble> bubbles_;
    std::array<ReflectiveSlot, 8> bubbleArts_{};
    std::unordered_map<std::uint16_t, std::array<std::int32_t, 2>> lastPositions_;
    const TypeArt* slotArt(ReflectiveSlot& slot, std::string_view name);
    std::vector<Puff> puffs_;
    std::uint32_t puffCounter_ = 0;
    const MapLighting* lighting_ = nullptr;
};

} // namespace qorsdl
