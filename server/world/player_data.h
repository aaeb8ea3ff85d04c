#pragma once

// The record of a player's unit: everything the host keeps about the person
// playing. Fields without a rule here belong to other parts of the host and
// are only carried (their names say whose they are).

#include "qor/things/gesture_sequence.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qor::server {

// One queued control of a player's client.
struct PlayerInput {
    std::uint8_t code = 0;
    std::uint32_t value = 0;
    std::uint8_t fresh = 1; // 0: superseded by a newer entry of the same code
};

struct MonitoredObject {
    std::uint32_t id = 0;
    std::uint32_t kinds = 0;
};

struct JournalEntry {
    std::string name;
    std::uint16_t kind = 0;
};

// A spell waiting to be cast; its layout belongs to the spell rules.
struct PendingSpell {
    std::array<std::uint32_t, 8> words{};
};

// How far a joining player's client has been brought up to date; a
// character file applied to the record starts it afresh.
struct JoinState {
    std::array<std::uint8_t, 16> sentCounts{};
    std::array<std::uint8_t, 16> ackedCounts{};
    std::uint32_t progress = 0;
    std::uint32_t value = 0;
    std::uint32_t mask = 0;
};

// The player records made or ended in the process, a copy counting as one.
// Every world's player list is read again after one is made or ended,
// wherever that happened (a record made on an object already stored, or
// taken from one, without a word to the world's player generation, is seen
// all the same); both are seldom.
class PlayerRecordCount {
public:
    PlayerRecordCount() { made().fetch_add(1, std::memory_order_relaxed); }
    PlayerRecordCount(const PlayerRecordCount&) : PlayerRecordCount() {}
    ~PlayerRecordCount() { made().fetch_add(1, std::memory_order_relaxed); }
    PlayerRecordCount& operator=(const PlayerRecordCount&) { return *this; }
    bool operator==(const PlayerRecordCount&) const { return true; }
    static std::uint32_t total() { return made().load(std::memory_order_relaxed); }

private:
    static std::atomic<std::uint32_t>& made() {
        static std::atomic<std::uint32_t> count{0};
        return count;
    }
};

struct PlayerData {
    std::uint8_t action = 13;
    std::uint8_t previousAction = 13;
    std::uint32_t actionStart = 0;
    std::uint8_t characterClass = 0; // 0 warrior, 1 wizard, 2 conjurer
    std::uint8_t pendingClass = 0xFF;
    float cursorX = 0, cursorY = 0;
    std::uint32_t cursorTarget = 0;
    std::uint32_t hostObjectId = 0; // translated at a map change
    std::uint32_t inputLock = 0;    // bits 0, 1 input not handled; 0x20 out of play
    // The last order given to all its creatures, which a creature he
    // summons or charms takes on arrival: escort until he gives another (a
    // banish here would send each away the moment it comes).
    std::uint8_t creatureCommand = 4;
    std::array<std::uint8_t, 41> guideEntries{};
    std::array<std::int32_t, 2> mapChangeMarks{-1, -1};
    std::array<std::uint32_t, 6> abilityState{};
    std::uint32_t harpoonTarget = 0, harpoonBolt = 0;
    std::array<std::uint32_t, 4> reserved4{};
    std::array<std::uint32_t, 4> markerIds{};
    // Teleports left to each mark before it is used up.
    std::array<std::uint8_t, 4> markerUses{};
    std::uint32_t mapChangeCleared = 0;
    std::array<std::uint32_t, 2> movedBy{};
    float viewHalfWidth = 320, viewHalfHeight = 240;
    std::uint8_t stamina = 100;
    std::uint8_t staminaChanged = 0; // the owning client is told the stamina while set
    std::vector<MonitoredObject> monitored;
    std::uint32_t reservedA = 0;
    std::array<float, 2> camperCheckPos{};
    std::uint32_t camperSeen = 0;
    std::uint8_t camperMarked = 0;
    std::uint16_t lastHealth = 0;
    std::uint32_t questState = 0;
    std::int32_t extraLives = 0;
    std::array<std::uint32_t, 5> questStats{};
    // The quest's tallies of the current stage and the player's marks
    // (kept by the game host's quest rules; `stage` is the stage the
    // tallies were taken in).
    struct QuestTallies {
        std::uint32_t kills = 0, tenPoint = 0, secrets = 0, previousSecrets = 0, stage = 0, exits = 0, livesUsed = 0,
                      secretsThisLife = 0, spare = 0;
    } questTallies;
    std::uint32_t exitMark = 0, warpMark = 0, highestStage = 0, soulGate = 0, gameOverFrame = 0;
    std::array<std::uint32_t, 5> takenAnkhs{};
    // The class last asked for (a forced class is given without changing it).
    std::uint8_t requestedClass = 0xFF;
    std::array<std::uint32_t, 2> questObjectIds{}; // cleared when the player is readied
    std::uint32_t questWord = 0, questObjectId = 0;
    std::uint32_t gold = 0;
    std::uint32_t reservedB = 0;
    // Per client slot, what that client was last told of this player: its
    // extra lives (bytes 0 to 31), its silver key (32 to 63) and its gold key
    // (64 to 95).
    std::array<std::uint8_t, 96> perClient{};
    std::array<std::uint32_t, 5> mapQuestStats{}; // [0] the current map's secrets
    std::uint32_t questStatsDirty = 0x3F;
    std::uint32_t idleSince = 0;
    std::uint8_t reservedC = 0;
    std::array<std::uint32_t, 5> mapChangeWords{};
    std::u16string playerName;
    // The name as the character file gave it, in its fixed 25 units
    // (zero-filled, cut when longer).
    std::array<char16_t, 25> rawName{};
    std::string accountName;
    std::uint8_t hurtSoundWait = 0, runningNow = 0;
    std::uint32_t strength = 0;
    std::int8_t level = 0;
    std::array<std::uint32_t, 3> scores{};
    std::uint8_t observing = 0;
    std::uint8_t reservedD = 0;
    float viewX = 0, viewY = 0;
    std::uint32_t watchedId = 0;
    // The observer camera: the free camera, whether move forward was pressed
    // in this frame's input and the frame before, and a hold on joining play.
    std::uint8_t freeCamera = 0;
    std::uint8_t forwardNow = 0, forwardBefore = 0;
    std::uint8_t joinBlocked = 0;
    // Quest games: set at the client's first state, cleared once its
    // character file has been applied; such a player neither joins the quest
    // nor is saved meanwhile.
    std::uint8_t loading = 0;
    // Set once a character file has restored this player (before his items
    // are rebuilt from it): a quest then keeps every item's recorded wear.
    std::uint8_t fromCharacterFile = 0;
    // Bit 0x4: the player's chat is not relayed.
    std::uint32_t statusBits = 0;
    std::array<std::uint8_t, 3> reservedE{};
    std::array<std::uint8_t, 137> spellLevels{};
    std::uint8_t allClasses = 0;
    std::array<std::uint8_t, 6> allClassAbilities{};
    std::uint32_t nextAttackFrame = 0;
    std::uint8_t punchKind = 0, staffSwing = 0, animFrame = 0, slot = 0;
    std::uint32_t region = 0xDEADFACE;
    std::uint8_t regionTag = 0;
    std::uint16_t reservedF16 = 0;
    std::uint8_t reservedF8 = 0;
    std::uint32_t reservedF32 = 0;
    std::uint32_t harpoonedBy = 0, harpoonedAt = 0;
    // The harpoon's line: the frame it was announced (0 until then, again at
    // each launch), and the stuck check's position and frame (set at the hook).
    std::uint32_t harpoonStartFrame = 0;
    float harpoonCheckX = 0, harpoonCheckY = 0;
    std::uint32_t harpoonCheckFrame = 0;
    std::int32_t reportedHealth = -1;
    std::uint32_t weaponClasses = 0, armourClasses = 0, weaponId = 0;
    float armorValue = 0;
    std::uint8_t itemEnchantment = 0; // reported to the owning client when it changes
    std::uint32_t reservedG32 = 0;
    std::uint8_t reservedG8 = 0;
    std::array<std::uint8_t, 5> colours{};
    std::array<std::uint8_t, 96> look{};
    std::uint8_t lookByte = 0;
    std::int32_t speedStat = 0;
    std::vector<JournalEntry> journal;
    std::string journalText;
    std::uint32_t talkingTo = 0; // the creature whose dialog window is open, 0 none
    std::uint32_t tradeId = 0;
    std::uint8_t quiet = 0, stayDead = 0, attacked = 0, statsChanged = 1;
    // Set once his client's input shows the Action control up after his
    // death: only a press that begins then brings him back, not the held
    // attack he died in.
    std::uint8_t actionUpSinceDeath = 0;
    std::uint16_t mana = 0, maxMana = 0;
    std::int32_t reportedMana = -1;
    std::array<std::uint8_t, 40> reservedH{};
    std::optional<PendingSpell> pendingSpell;
    std::uint32_t chantStart = 0;
    qor::things::GestureSequence chant;
    std::uint8_t chantHeld = 0;
    float aimX = 0, aimY = 0;
    std::uint32_t spellObjectId = 0; // translated at a map change
    std::array<std::uint8_t, 16> spellQueue{};
    std::uint32_t spellQueueWord = 0;
    std::uint8_t spellQueueCount = 0, spellQueueByte = 0;
    std::vector<PlayerInput> inputs;
    // Damage: state flags (0x1 out of play, 0x400 poisoned; 0x423 reported),
    // what hurt it last, the armour carry, the assist and the death count.
    std::uint32_t stateFlags = 0;
    std::uint8_t hitKind = 0;
    std::uint16_t hitDetail = 0;
    float damageCarry = 0;
    std::uint32_t assistId = 0, assistFrame = 0;
    std::uint32_t deaths = 0;
    // King of the Realm: the frame it last took a crown (0 never).
    std::uint32_t crownFrame = 0;
    // Capture the flag: set when it takes an enemy flag.
    std::uint8_t flagCarrier = 0;
    // Contacts: the wall cell of the last run into a wall (x below 0 none),
    // and the glyphs of the player's on the map, which its limit counts.
    std::array<std::int32_t, 2> wallContact{-1, -1};
    std::uint8_t trapCount = 0;
    // What a character file carries that no rule of the host reads: the
    // Attrib section's two further values, its two extra bytes and its
    // colours, the gauntlet value, the warrior's ability cooldowns and the
    // map name the last applied file named (32 bytes, zero-ended when shorter).
    std::array<std::uint32_t, 2> carriedValues{};
    std::uint8_t attribByte1 = 0, attribByte2 = 0;
    std::array<std::array<std::uint8_t, 3>, 5> attribColours{};
    std::uint32_t gauntletValue = 0;
    std::array<std::int32_t, 5> abilityCooldowns{};
    std::array<std::uint8_t, 32> fileMapName{};
    JoinState join;
    std::uint8_t inventoryByte = 0;
    PlayerRecordCount madeCount;
};

} // namespace qor::server
