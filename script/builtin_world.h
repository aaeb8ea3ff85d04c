#pragma once
// What the game builtins need of the world, as ids and plain values. Every
// operation has a harmless default (nothing there, nothing done), so a world
// that does not yet have a rule simply lets the builtin do nothing. The
// server's world fills it in; tests use a recording fake.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::script {

class ScriptHost;
class Vm;
class QuestVariables;

// Class bits, object flags and subclass bits the builtins look at.
namespace object_bits {
inline constexpr std::uint32_t kMissile = 1u << 0;
inline constexpr std::uint32_t kMonster = 1u << 1;
inline constexpr std::uint32_t kPlayer = 1u << 2;
inline constexpr std::uint32_t kDoor = 1u << 7;
inline constexpr std::uint32_t kFire = 1u << 13;
inline constexpr std::uint32_t kElevator = 1u << 14;
inline constexpr std::uint32_t kReadable = 1u << 18;
inline constexpr std::uint32_t kFlag = 1u << 28;

inline constexpr std::uint32_t kNoCollide = 1u << 6;
inline constexpr std::uint32_t kDead = 1u << 15;
inline constexpr std::uint32_t kEnabled = 1u << 24;

inline constexpr unsigned kMonitorBit = 7;
inline constexpr unsigned kMigrateBit = 8;
} // namespace object_bits

// A live object as the builtins see it.
struct ObjectFacts {
    std::uint32_t classes = 0;
    std::uint32_t subclasses = 0;
    std::uint32_t flags = 0;
    float x = 0, y = 0, z = 0;
    std::int16_t facing = 0;
    std::uint32_t holder = 0; // object id; 0 none
    std::uint8_t lockByte = 0;
    bool hasPlayerRecord = false;
    std::string_view typeName;
};

struct WaypointFacts {
    float x = 0, y = 0;
    std::uint8_t enabled = 0;
};

struct WallCellFacts {
    bool secret = false;
    std::uint8_t state = 0; // 1 shut, 2 closing, 3 open, 4 opening
    std::uint32_t type = 0; // wall type index
};

// A world group: kind 0 objects, 1 waypoints, 2 walls, 3 groups.
struct ScriptGroup {
    std::uint8_t kind = 0;
    std::vector<std::uint32_t> members;
    std::vector<std::pair<std::int32_t, std::int32_t>> walls; // (column, row)
};

// The host player's character as it joined.
struct CharacterValues {
    std::uint32_t speed = 0, strength = 0, maxMana = 0, maxHealth = 0;
    std::int8_t playerClass = 0, female = 0;
};

class BuiltinWorld {
public:
    // The solo flag of the world's flags word: a local front end plays.
    static constexpr std::uint32_t kSoloFlag = 0x800;

    virtual ~BuiltinWorld() = default;

    // The builtins the world's rules own, and those that reach the players'
    // screens. Until their rules are plugged in they take their arguments
    // and give 0 where they have a result.
    virtual int worldBuiltin(ScriptHost& host, unsigned id, Vm& vm);
    virtual int clientBuiltin(ScriptHost& host, unsigned id, Vm& vm);

    // Objects (ids; 0 none).
    virtual std::optional<ObjectFacts> object(std::uint32_t) const { return std::nullopt; }
    virtual std::uint32_t objectByName(std::string_view) const { return 0; }
    virtual std::uint32_t hostPlayer() const { return 0; }
    virtual std::optional<CharacterValues> hostCharacter() const { return std::nullopt; }
    virtual std::vector<std::uint32_t> playersBySlot() const { return {}; }
    virtual void setOn(std::uint32_t, bool) {}
    virtual void setNoCollide(std::uint32_t, bool) {}
    virtual int activateObject(std::uint32_t) { return 0; }
    virtual void deleteObject(std::uint32_t) {}
    virtual void setLockByte(std::uint32_t, std::uint8_t) {}
    virtual void placeObject(std::uint32_t, double, double) {}
    virtual void setSubclassBit(std::uint32_t, unsigned, bool) {}
    // None when no thing type has that exact name; else the new object's id.
    virtual std::optional<std::uint32_t> createObject(std::string_view, float, float) { return std::nullopt; }
    // The new mover's id; 0 when none was made.
    virtual std::uint32_t createMover(std::uint32_t, std::uint32_t, std::int32_t) { return 0; }
    virtual void sendMover(std::uint32_t, std::uint32_t) {}
    virtual void orderMoveTo(std::uint32_t, std::uint32_t) {}
    // owner 0 clears the object's owner.
    virtual void setOwner(std::uint32_t, std::uint32_t) {}
    virtual void clearOwner(std::uint32_t) {}
    virtual void makePet(std::uint32_t, std::uint32_t) {}
    virtual void releaseCreature(std::uint32_t, std::uint32_t) {}
    // A MONSTER with an AI record: its handler slot `slot` calls `function`.
    virtual void setMonsterHandler(std::uint32_t, int, std::string_view) {}
    // A bomber's glyph takes the three spells (names as the script gave them).
    virtual void trapSpells(std::uint32_t, std::string_view, std::string_view, std::string_view) {}

    // Waypoints and groups (ids; 0 none).
    virtual std::optional<WaypointFacts> waypoint(std::uint32_t) const { return std::nullopt; }
    virtual std::uint32_t waypointByName(std::string_view) const { return 0; }
    virtual void setWaypointEnabled(std::uint32_t, std::uint8_t) {}
    virtual void setWaypointPosition(std::uint32_t, double, double) {}
    // Valid until the world changes its groups; null when none.
    virtual const ScriptGroup* group(std::uint32_t) const { return nullptr; }
    virtual std::uint32_t groupByName(std::string_view, std::uint8_t) const { return 0; }

    // Walls.
    virtual std::optional<WallCellFacts> wallCell(std::int32_t, std::int32_t) const { return std::nullopt; }
    virtual void setWallState(std::int32_t, std::int32_t, std::uint8_t) {}
    virtual void breakWall(std::int32_t, std::int32_t) {}
    // The wall type's open or close sound; empty when it has none.
    virtual std::string_view wallSound(std::uint32_t, bool) const { return {}; }

    // Sound, text and messages to the clients.
    virtual void playSound(std::uint32_t, std::uint32_t) {}
    virtual void playSoundNamedAt(std::string_view, float, float) {}
    virtual void informText(std::uint32_t, std::string_view) {}
    virtual void informAll(std::string_view) {}
    // A speech bubble of the key's text; in a solo game the text's voice too.
    virtual void say(std::uint32_t, std::string_view) {}
    // 0: every bubble.
    virtual void killChat(std::uint32_t) {}
    // A message for one player's client, or for every client (0).
    virtual void queueClientMessage(std::vector<std::uint8_t>, std::uint32_t) {}
    // The local front end's music, in a solo game with a host client.
    virtual void hostClientMusic(int, int) {}
    virtual void jiggle(float, float, float) {}

    // Game state.
    virtual QuestVariables* questVariables() { return nullptr; }
    virtual void giveExperience(std::uint32_t, float) {}
    virtual void autoSave() {}
    virtual bool hostIsTrading() const { return false; }
    virtual void setShopGreeting(std::uint32_t, std::string_view) {}
    // Only a PLAYER with a player record; its team's score follows.
    virtual void changeScore(std::uint32_t, std::int32_t) {}
    virtual std::optional<std::int32_t> score(std::uint32_t) const { return std::nullopt; }

    // Dialogs and journals.
    virtual void setDialog(std::uint32_t, std::uint8_t, std::int32_t, std::int32_t) {}
    virtual void clearDialog(std::uint32_t) {}
    virtual void setPortrait(std::uint32_t, std::string_view) {}
    virtual void tellStory(std::uint32_t, std::uint32_t, std::string_view, std::string_view) {}
    // The npc's start function when the talk begins; none otherwise.
    virtual std::optional<std::uint32_t> talkToNpc(std::uint32_t, std::uint32_t) { return std::nullopt; }
    virtual std::uint8_t answerOf(std::uint32_t) const { return 0; }
    virtual bool hostIsTalking() const { return false; }
    virtual void journalAdd(std::uint32_t, std::string_view, std::uint16_t) {}
    // The first entry of that exact name; false when there is none.
    virtual bool journalRemove(std::uint32_t, std::string_view) { return false; }
    virtual bool journalEdit(std::uint32_t, std::string_view, std::uint16_t) { return false; }
};

} // namespace qor::script
