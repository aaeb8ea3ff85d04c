#pragma once

// The small per-kind records a ServerObject owns (copied field for field with
// the object). The larger ones, player and monster data, have headers of their
// own.

#include "server/world/handler_atom.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qor::server {

class ServerObject;

// A map-script handler slot {argument word, running flag, atom}.
struct ScriptHandlerSlot {
    std::uint32_t argument = 0;
    std::uint8_t running = 0;
    const HandlerAtom* atom = nullptr;
};

// A thrown chakram's flight state.
struct ChakramData {
    std::uint8_t bounces = 0;
    std::uint8_t state = 0; // 2 outgoing, 0 returning, 1 lost
    std::uint32_t target = 0;
    std::uint32_t lastHit = 0;
    float returnX = 0, returnY = 0;
};

struct GlyphData {
    std::array<std::uint32_t, 5> spells{};
    std::uint8_t spellCount = 0;
    std::array<std::uint32_t, 2> target{};
    float pointX = 0, pointY = 0;
};

struct TriggerData {
    std::uint32_t flags = 0;     // 1 pressed this frame, 2 once only, 4 pressed before, 8 reset since enabled
    std::uint8_t state = 0;      // 0 idle, 1 pressed (or on and let go), 3 on and held, 5 spent
    std::uint32_t toucherId = 0; // what pressed it, written by its collide handler
    ScriptHandlerSlot touch, press, release;
    std::uint32_t allowedClasses = 0;
    std::uint32_t ignoredClasses = 0;
    std::uint8_t allowedTeam = 0;
    std::uint8_t ignoredTeam = 0;
};

// A transporter's target; the first word is the target transporter's id.
struct TransporterData {
    std::uint32_t target = 0;
    std::uint32_t value = 0;
    std::uint8_t byte = 0;
    // A pentagram's sending: 0 idle, 1 sending, 2 receiving; its animation;
    // whether something stood on it this frame (set by its collide handler).
    std::uint8_t mode = 0, stage = 0, tick = 0, animStep = 0;
    std::uint8_t touched = 0;
};

// A trap door (class HOLE with "TrapDoorCollide").
struct TrapDoorData {
    std::uint32_t argument = 0;
    std::uint8_t running = 0;
    const HandlerAtom* steppedOn = nullptr;
    float fallX = 0, fallY = 0;
    std::uint32_t timing1 = 0; // the frame at which the door next opens or shuts
    std::uint16_t timing2 = 0;
    std::uint8_t stepped = 0; // cleared while the door is enabled and at rest
};

// A shooting skull's text (the second word of its UPDATE line).
struct ShooterData {
    std::string text; // the missile type
    std::uint32_t lookCountdown = 0, shotCountdown = 0;
    std::uint8_t engaged = 0; // an enemy was seen at the last look
    std::uint8_t armed = 0;   // reset since it was last switched on
};

struct SentryData {
    std::array<float, 3> values{}; // beam angle, rest angle, turn per frame (radians)
};

struct MoverData {
    std::uint8_t state = 0;                // 0 waiting, 1 running, 2 paused, 3 finished
    std::array<std::uint32_t, 4> values{}; // speed setting, start, current and previous waypoint
    std::uint32_t more = 0;                // the link id of what it carries; 0 nothing
    std::uint32_t loadId = 0;              // the carried object's own id once found
};

struct FlagData {
    float homeX = 0, homeY = 0;
    std::uint32_t dropped = 0;
};

// The game ball's state; its layout belongs to the game rules.
struct BallData {
    std::array<std::uint32_t, 8> words{};
};

struct CrownData {
    std::uint32_t value = 0;
};

// A monster generator: its creature templates, shared between copies.
struct GeneratorTemplate {
    std::shared_ptr<const ServerObject> creature;
    std::vector<std::shared_ptr<const ServerObject>> carried;
};
struct GeneratorData {
    std::array<std::vector<GeneratorTemplate>, 3> templates;
    std::array<ScriptHandlerSlot, 4> handlers; // hurt, death, collide, spawn
    std::array<std::uint8_t, 3> rateSlots{};
    std::array<std::uint8_t, 3> limitSlots{};
    std::uint32_t spawnMode = 2; // 0x1 a player is near, 0x2 a player can see it
    std::uint8_t aliveCount = 0; // creatures of this generator alive now
    std::uint8_t mostAlive = 0;
    std::uint32_t lastSpawnFrame = 0;
    std::uint8_t prepared = 0;
};

struct RewardData {
    std::uint32_t kinds = 0;
    std::uint32_t listChoice = 0;
    std::array<std::uint8_t, 137> spells{};
    // By ability id: 0 ("ABILITY_INVALID", which a marker may name and which
    // gives no book) to 5.
    std::array<std::uint8_t, 6> abilities{};
    std::array<std::uint8_t, 40> guides{};
    std::uint32_t chance = 0;
    std::uint8_t flags = 0;
};

struct AwardEntry {
    std::u16string playerName;
    std::string account;
    std::uint8_t flag = 0;
    std::uint32_t number = 0;
};
struct AwardList {
    std::array<AwardEntry, 64> entries;
    std::uint32_t count = 0;
};

struct ShopItem {
    std::string typeName;
    std::uint8_t count = 0;
    std::uint32_t number = 0;
    std::string bookName;
    std::array<std::uint8_t, 4> modifiers{255, 255, 255, 255};
};
struct ShopData {
    float sellMultiple = 1.0f;
    float buyFraction = 0.33333f;
    std::string greeting;
    std::vector<ShopItem> items;
};

// A custom hit radius: the shape saved while it is in force (inUse), the
// owner a missile has flown clear of (objectId), and the burst and draw scales.
struct ShapeOverride {
    std::uint8_t kind = 0;
    float radius = 0, width = 0, height = 0;
    std::uint8_t inUse = 0;
    std::uint32_t objectId = 0;
    float burstScale = 1.0f, drawScale = 1.0f;
};

} // namespace qor::server
