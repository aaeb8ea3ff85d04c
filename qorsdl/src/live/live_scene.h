#pragma once

// What the live world view keeps from frame to frame and what it reads of
// the application: the client's world, the art and sprites, the smoothing,
// the camera and mouse, the switches of the screens around it, and the lists
// and records it fills each frame for the painters, the effects and the
// cursor. The application owns one and hands it in; nothing here reaches the
// application itself. Main thread only.

#include "qorsdl/src/map_view/effects_seam.h"
#include "qorsdl/src/map_view/map_view.h"

#include "client/sight_map.h"

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qor::client {
class World;
}
namespace qor::things {
class ModifierDb;
}

namespace qorsdl {

class CreaturePanel;
class Font;
class Interpolator;
class QuickBar;
class SpriteCache;
class ThingArt;
class View3D;
struct TypeArt;

using Rgb = std::array<std::uint8_t, 3>;

// A teammate's health bar, recorded while the world is drawn.
struct HealthBar {
    float x = 0, y = 0, z = 0;
    float width = 0; // round(2 x the type's extent radius)
    std::uint8_t percent = 0;
    std::uint8_t poisoned = 0;
};

// A player's name over its head, with the edit session's marker.
struct NameLabel {
    float x = 0, y = 0;
    std::string text;
    std::array<std::uint8_t, 4> colour{155, 155, 155, 255};
    Rgb markerColour{};
    std::uint8_t markerDimmed = 0;
    std::uint8_t hasMarker = 0;
    // Screen pixels the plate is raised by so that it clears the plates laid
    // out before it in the frame.
    float lift = 0;
};

struct TeamMarker {
    float x = 0, y = 0;
    Rgb colour{};
};

// An object the mode screen marks (one record a mark), where it was drawn.
struct MarkedRecord {
    std::uint16_t mark = 0;
    float x = 0, y = 0, topY = 0;
};

// What lies under the mouse cursor, and what the Action control would use.
struct HoverRecord {
    std::optional<std::uint16_t> cursorObject;
    std::optional<MapView::PickResult> cursorMapObject;
    std::optional<std::uint16_t> actionObject;
    std::optional<MapView::PickResult> actionMapObject;
};

// The objects the frame's pick weighed, where they were drawn, and the
// rules it weighed them by: enough to pick again at another point (a click
// that arrives with its own move) before the next frame draws.
struct PickCandidate {
    std::uint16_t id = 0;
    float x = 0, y = 0, z = 0;
};

struct PickFrame {
    std::vector<PickCandidate> candidates;
    int glyphPolicy = 1;
    bool infravision = false;
    // A frame has drawn since the scene was made: the list is its.
    bool drawn = false;
};

struct AnimationMemory {
    std::uint8_t state = 0;
    double start = 0;
    double hold = -1; // when a held state was first reported as over; -1 none
};

struct NpcMemory {
    std::uint32_t frame = 0;
    std::uint8_t animation = 0;  // the animation drawn
    std::uint8_t remembered = 0; // the random choice kept while it holds
    bool chosen = false;
};

struct BoulderMemory {
    std::int32_t frame = -1;
    std::int32_t x = 0, y = 0;
    bool hasPosition = false;
    std::uint8_t step = 0; // 0..15
    std::uint8_t set = 0;  // 0 or 16
};

// How the map view last saw an object: its fade and the size it was drawn.
struct SightMemory {
    MapView::FadeState fade;
    DrawnSize size;
};

struct DrawScale {
    std::uint16_t id = 0;
    std::uint16_t type = 0;
    float scale = 1;
};

struct MarkedObject {
    std::uint16_t id = 0;
    std::uint16_t mark = 0;
};

struct RosterEntry {
    std::int32_t colour = 0;
    std::uint16_t playerId = 0;
    std::uint8_t state = 0;
};

// A segment, box or circle that an object puts into the line of sight; the
// form the line-of-sight map is built from.
using SightOccluder = qor::client::SightBlocker;

// Where the object sounds go: the audio's listener and loops.
class ObjectSounds {
public:
    virtual ~ObjectSounds() = default;
    // Marks every loop as not heard.
    virtual void setListener(float x, float y, float panCentreX, float panHalfWidth) = 0;
    virtual void objectSound(std::uint64_t key, std::int32_t sound, bool audible, float x, float y) = 0;
    // After every sound of the update: the weather's own, then stopping the
    // loops not heard.
    virtual void finish() = 0;
};

struct LiveScene {
    // Inputs. The world is null outside a live game.
    const qor::client::World* world = nullptr;
    ThingArt* art = nullptr;
    SpriteCache* cache = nullptr;
    const qor::things::ModifierDb* modifiers = nullptr;
    const Interpolator* interpolator = nullptr;
    bool smoothObjects = false; // positions at the render time, else the newest snapshot's
    EffectsSeam* effects = nullptr;
    MapView* mapView = nullptr;
    // The first-person view: while it is on, billboards turn to its eye and
    // the pick follows its crosshair. Null without one.
    const View3D* view3d = nullptr;
    Camera camera;
    float mouseX = 0, mouseY = 0;
    // The line-of-sight map of the previous frame; null when the switch is
    // off or the map holds no more than one span set.
    const MapSight* sight = nullptr;
    const CreaturePanel* panel = nullptr;
    bool panelOpen = false;
    const QuickBar* hud = nullptr;
    Font* font = nullptr;
    bool fontsOn = false;
    bool editSessionJoined = false;
    std::vector<RosterEntry> roster;
    std::set<std::uint16_t> sessionEditors;
    bool coop = false;
    std::vector<std::uint16_t> coopFriends; // sorted
    bool showNames = false;
    std::vector<DrawScale> drawScales;       // sorted by id, then type
    std::vector<MarkedObject> markedObjects; // sorted by id
    std::unordered_map<std::uint16_t, std::int32_t> typeSounds;
    std::mt19937 random;
    bool bloom = false;
    double startMs = 0, nowMs = 0; // for the lights' clock outside a game

    // Type arts looked up by name once.
    std::optional<const TypeArt*> newPlayerArt, flagArt, skullArt, crownArt;

    // Filled by each frame's live sprites.
    AnchorTable anchors;
    std::vector<TeamMarker> teamMarkers;
    std::vector<std::uint16_t> flagIds;
    std::vector<std::uint16_t> damageIds;
    std::vector<MarkedRecord> markedRecords;
    HoverRecord hover;
    PickFrame pick;
    // The name plates laid out so far, at the camera's zoom with the
    // camera's place left out (their lifts included).
    std::vector<SDL_FRect> namePlates;

    // Memories of the objects handled in the previous frame.
    std::unordered_map<std::uint16_t, AnimationMemory> animations;
    std::unordered_map<std::uint16_t, NpcMemory> npcs;
    std::unordered_map<std::uint16_t, BoulderMemory> boulders;
    std::unordered_map<std::uint16_t, SightMemory> sightMemory;

    // The frame feeds.
    std::vector<SightOccluder> occluders;
    // The map objects' extents that the client shows as live objects.
    std::set<std::uint32_t> liveExtents;
    std::uint32_t wallCounter = 0;
    bool wallsHanded = false;
    const MapView* goneView = nullptr;
    std::uint32_t goneCounter = 0;
};

} // namespace qorsdl
