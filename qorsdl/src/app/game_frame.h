#pragma once

// The live game's share of the game frame: the client's sound events into
// the audio's cue queue, the low-health heartbeat, the object sounds, the
// line of sight, the predicted objects the viewer cannot see, and the
// overlays painted over the world from what its draw recorded.

#include "qorsdl/src/audio.h"
#include "qorsdl/src/map_view/map_view.h"

#include "client/world.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace qor::client {
class HeadlessClient;
}

namespace qorsdl {

class App;
struct Editing;
struct LiveGame;

// The game time of a frame with a client, in game frames: the smoothing's
// clock (its render time while objects are smoothed), else the client's
// newest frame.
double clientGameTime(const LiveGame& game);

// A sound event of the client as the audio's cue takes it.
Audio::Cue soundCue(const qor::client::WorldEvent& event);
// Hands over (and forgets) the client's sound events of the frame: queued
// and run for the game time with audio; without it nothing else takes them
// in this build. Returns how many were queued.
std::size_t playSoundEvents(LiveGame& game, double gameTime);

// The heartbeat's beat for health h of a maximum: its interval in game
// frames and its volume, none above 40% of the maximum or at 0.
struct Heartbeat {
    std::int32_t interval = 0;
    std::int32_t volume = 0;
};
std::optional<Heartbeat> heartbeatFor(std::int32_t health, std::int32_t maxHealth);
inline constexpr std::uint32_t kHeartbeatSound = 896;
// Plays the beat when it is due; true when it played.
bool heartbeatStep(LiveGame& game, double gameTime);

// The first frame in game with a map: notes when the game was entered and
// asks for the team --team named.
void enterGameStep(LiveGame& game);

// A quest hosted here, once its player is in on the chat map: the host runs
// "execrul OTQuest.rul" for him, which begins the quest; the lines it prints
// go to the console and the log.
void questRulesStep(LiveGame& game);
// A chat map's game hosted here (not a quest's): the server options open by
// themselves once on each map, for the host to choose the game's map.
void chatMapOptionsStep(LiveGame& game);
// Whether a live game's screenshot is due at `ticks`: once the game has
// been shown for the --shot-after time, or 30 s after it in any case.
bool liveShotDue(const Editing& editing, std::uint64_t ticks);

// The map's and the objects' sound loops around the listener.
void objectSoundsFrame(App& app);

// Whether the line of sight is on this frame: as --sight or the V key set
// it, else whenever there is a client.
bool sightWanted(const LiveGame& game);

// Removes from the client's world every predicted object the predicate
// takes, and the predicate removes its sprites from the scene.
void dropPredictedWithItems(qor::client::HeadlessClient& client, std::vector<MapView::SceneSprite>& scene,
                            const std::function<bool(const qor::client::Drawable&)>& gone);
// The predicted objects the viewer does not see (outside the sight, or
// outside the camera's rectangle without one) go with their sprites.
void dropUnseenPredictions(LiveGame& game, const Camera& camera, std::vector<MapView::SceneSprite>& scene);

// The extents of the map's objects that the client's world shows as live
// objects this frame (the host gives a map object its extent as its id):
// the map view leaves them to their live sprites, so each is drawn, blocks
// sight and stands in the 3D view once. Null without a live game.
const std::set<std::uint32_t>* frameLiveExtents(LiveGame& game);

// Builds the frame's sight when it is on (and forgets the last one when
// not); the sight the world is drawn with, or null.
const MapSight* buildFrameSight(LiveGame& game, const Camera& camera, const std::set<std::uint32_t>* liveExtents);

// The world: floor, walls, the map's objects but those in `liveExtents`,
// and the effects, lit by the frame's light when there is one and cut to
// the viewer's sight when it is on.
void drawWorld(LiveGame& game, const Camera& camera, const std::vector<MapView::SceneSprite>& scene,
               const MapLighting* light, const MapSight* sight, const std::set<std::uint32_t>* liveExtents);

// The flags' team names, the teammates' bars, the team markers and the
// damage numbers that the world's draw recorded, over the world.
void drawWorldOverlays(LiveGame& game, const Camera& camera);

} // namespace qorsdl
