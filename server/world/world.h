#pragma once

// The world of the current map: its objects with their registry and grid,
// the map's static elements, the outgoing messages and the per-map rule
// state. A map load builds a new world and replaces the old one whole.

#include "server/world/contact_log.h"
#include "server/world/game_variables.h"
#include "server/world/map_state.h"
#include "server/world/mode_state.h"
#include "server/world/object_grid.h"
#include "server/world/object_list_cache.h"
#include "server/world/object_prototypes.h"
#include "server/world/object_store.h"
#include "server/world/quest_state.h"
#include "server/world/server_object.h"
#include "server/world/spell_queue.h"
#include "server/world/spell_records.h"
#include "server/world/team.h"
#include "server/world/trade_records.h"
#include "server/world/wall_records.h"
#include "server/world/world_seams.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qor::things {
class ThingDb;
class GameData;
class ModifierDb;
class MonsterDb;
class SoundSetDb;
struct WallRecord;
} // namespace qor::things
namespace qor::strings {
class StringTable;
}
namespace qor::audio {
struct SoundSetting;
}

namespace qor::server {

class ModeHooks;
class ScriptHost;
struct MeleeBlow;
class HostClient;
struct ChapterScreenWait;
struct PlayerAnimationTable;
struct NavGrid;
struct MapPlacement;
struct QuestRecord;
struct PlayerMotion;
struct PriceMultipliers; // item prices
struct Segment;
struct RayPoint;
struct RayHit;

// World flags used by the core.
namespace world_flag {
enum : std::uint32_t {
    Intermission = 0x8,
    KingOfTheRealm = 0x10,
    CaptureTheFlag = 0x20,
    Flagball = 0x40,
    ChatMap = 0x80,
    Deathmatch = 0x100,
    CoopTeams = 0x200,
    Elimination = 0x400,
    Solo = 0x800,
    Quest = 0x1000,
    Arena = 0x2000,
    Paused = 0x40000,
    SoundsOff = 0x80000,
    StaticAsObjects = 0x200000,
    SuddenDeath = 0x4000000,
    InHostWork = 0x8000000,
    ModeMask = 0x17F0,
};
}

struct OutgoingMessage {
    std::vector<std::uint8_t> bytes;
    std::uint8_t reliable = 0;
    std::uint32_t target = 0; // 0 every client
};

// A sound made this frame. Modes: 0 every client in range hears it, 1 the
// clients of team `value`, 2 the client whose unit is `value`.
struct SoundEvent {
    std::uint32_t sound = 0;
    float x = 0, y = 0;
    std::uint32_t objectId = 0; // the maker; 0 a point sound or a destroyed maker
    std::uint8_t mode = 0;
    std::uint32_t value = 0;
};

// A sound the monsters may hear, made by a creature or a player (or by what
// they own).
struct CreatureNoise {
    std::uint32_t sound = 0;
    std::uint32_t objectId = 0;
    float x = 0, y = 0;
    std::uint32_t frame = 0;
};

struct SoundListener;

// A contact found by the contact step: the mover and what it touched (an
// object id, 0xFFFFFFFF a wall, 0xFFFFFFFE a hole), and the contact normal
// (the offset between the centres for two circles; 0 for holes).
struct ContactEvent {
    std::uint32_t mover = 0;
    std::uint32_t other = 0;
    float x = 0, y = 0;
};

struct Waypoint {
    std::uint32_t id = 0;
    std::string name;
    float x = 0, y = 0;
    std::uint8_t enabled = 0;
    std::uint8_t roamClasses = 0; // the classes of every link from or to it
    std::vector<std::uint32_t> links;
    std::vector<std::uint8_t> linkClasses;
};

struct MapPolygon {
    struct Point {
        std::int32_t x = 0, y = 0;
    };
    std::vector<Point> points;
    std::int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    // The player-enter and the monster-enter handler names.
    std::string enterHandler, exitHandler;
    std::uint8_t minimapGroup = 0;
    std::int32_t enterNumber = 0, exitNumber = 0;
    const HandlerAtom* enterAtom = nullptr;
    const HandlerAtom* exitAtom = nullptr;
    std::uint32_t flags = 0;
    std::uint32_t own = 0;
    // Player slots that have entered the polygon since the map was loaded.
    std::uint32_t visitedSlots = 0;
};

struct ObjectGroup {
    std::uint32_t id = 0;
    std::string name;
    std::uint8_t kind = 0; // 3: a group of groups
    std::vector<std::uint32_t> members;
    struct Cell {
        std::int32_t x = 0, y = 0;
    };
    std::vector<Cell> wallMembers;
};

// An object the map holds apart from the registry.
struct MapObjectRecord {
    std::int32_t id = 0;
    std::unique_ptr<ServerObject> object;
    bool present = false;
};

struct PendingEvent {
    std::uint8_t kind = 0;
    std::uint32_t arg = 0;
    std::uint32_t startFrame = 0;
    std::uint32_t delay = 0;
};

class World {
public:
    World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World();

    // Game flags and tables.
    std::uint32_t flags = 0x2100;
    const qor::things::GameData* gameData = nullptr;
    const qor::strings::StringTable* strings = nullptr;
    ScriptHost* mapScript = nullptr;
    HostClient* hostClient = nullptr;
    ModeHooks* modeHooks = nullptr;
    std::minstd_rand* rng = nullptr;
    std::uint32_t teamRules = 0;
    std::uint8_t questRestartPending = 0;
    std::uint32_t questRestartCountdown = 0;
    std::int32_t questLevel = 0;
    std::array<std::uint8_t, 14> hostSwitches{};
    std::uint32_t mapFlags = 0;
    std::array<std::uint16_t, 6> scoreLimits{};
    std::array<std::uint8_t, 6> timeLimits{};
    std::uint8_t teamAssignment = 0;
    std::uint64_t stepCount = 0;
    std::uint64_t pauseUntil = 0;
    PendingEvent pendingEvent;
    std::string saveName;
    // The map script's AutoSave paused the game until the end of the frame
    // has carried out its save.
    std::uint8_t saveHoldsPause = 0;
    std::uint32_t ruleFlags = 0;
    std::uint8_t ruleByteA = 0, ruleByteA2 = 0, ruleByteB = 0;
    const qor::things::MonsterDb* monsters = nullptr;
    const qor::things::SoundSetDb* soundSets = nullptr;
    const qor::audio::SoundSetting* soundTable = nullptr; // 1024 entries, by sound id
    const qor::things::ThingDb* thingDb = nullptr;
    const PlayerAnimationTable* playerAnimations = nullptr;
    std::uint32_t frame = 0;
    std::uint32_t ownerSeqCounter = 0;
    std::uint32_t creatureReports = 0;
    std::uint64_t soundLimit = 0;
    std::optional<std::string> nextMapName;
    std::string mapName;
    std::uint32_t pendingAbility = 0;
    // The solo campaign's chapter, kept in character files.
    std::uint8_t chapter = 0;
    // The named variables of a solo game, kept in character files in this
    // order (game_variables.cpp); updated by name, else appended.
    std::vector<GameVariable> gameVariables;
    void setVariable(std::string_view name, std::uint32_t kind, std::uint32_t value);
    // Copied into the join state of every player record a file resets.
    std::uint32_t joinValue = 0;
    // A byte the front end keeps in the world across map changes.
    std::uint8_t keptByte = 0;
    // A solo save was loaded: the notice the front end takes down, and the
    // save's folder.
    std::uint8_t loadedSaveNotice = 0;
    std::string loadedSavePath;
    const qor::things::ModifierDb* modifierTable = nullptr;
    // The objects pass's player list while it runs; null otherwise.
    const std::vector<ServerObject*>* framePlayers = nullptr;
    // The edit session's switches, set by the host: players cannot die, and
    // the hold while its members edit (no score changes).
    std::uint8_t playersImmortal = 0;
    std::uint8_t editHold = 0;
    // Set from the map being loaded: while set, inventory requests are refused.
    std::uint8_t inventoryLock = 0;
    // Whether the console may start a solo quest on this host, and the
    // frames before a started one begins.
    std::uint8_t soloQuestAllowed = 0;
    // A game listed on the internet: the host-wide rules file applies.
    std::uint8_t internetGame = 0;
    // Item types the host's rules keep out of the game, by type name.
    std::set<std::string, std::less<>> disabledItemTypes;
    std::int32_t soloQuestDelay = 0;

    // The registry.
    std::vector<std::uint32_t> reservedIds;
    ObjectStore objects;
    std::vector<ServerObject*> objectIndex;
    std::vector<std::uint64_t> objectIndexBits;
    // Every stored object in ascending id order: the index for ids up to
    // 65535, then the ordered store from 65536 on. Cheaper than walking the
    // store's tree for the same objects.
    template <class Visit>
    void forEachStoredObject(Visit&& visit) {
        for (std::size_t word = 0; word < objectIndexBits.size(); ++word) {
            std::uint64_t b = objectIndexBits[word];
            while (b) {
                const int bit = __builtin_ctzll(b);
                b &= b - 1;
                const std::size_t id = word * 64 + static_cast<std::size_t>(bit);
                if (ServerObject* o = objectIndex[id])
                    visit(*o);
            }
        }
        for (auto it = objects.lower_bound(65536); it != objects.end(); ++it)
            visit(it->second);
    }
    // Generations of the cached per-kind lists and of deletions: raised when
    // an object gains or loses a player, sentry or ball record, or is deleted.
    std::uint32_t playerListRevision = 0;
    std::uint32_t sentryListRevision = 0;
    std::uint32_t kindListRevision = 0;
    std::uint32_t deletionCount = 0;
    // The ids counted in deletionCount since the last sweep, so that a frame
    // finds its deleted objects without walking the store. Whole while its
    // length is deletionCount - deletionsBeforePending; a count raised with
    // no id (an older caller) makes collectDeletedIds walk the store instead.
    std::vector<std::uint32_t> pendingDeletions;
    std::uint32_t deletionsBeforePending = 0;
    // Counts one deletion and keeps its id for the next sweep.
    void noteDeletedId(std::uint32_t id) {
        ++deletionCount;
        pendingDeletions.push_back(id);
    }
    // The ids of the stored objects marked deleted, in ascending order.
    void collectDeletedIds(std::vector<std::uint32_t>& out);
    std::map<std::uint32_t, std::vector<std::uint32_t>> linkedIds;
    ObjectListCache playerListCache;
    std::vector<MapObjectRecord> mapObjectRecords;
    ObjectGrid objectGrid;
    std::vector<std::uint32_t> newObjectIds;
    ObjectPrototypes prototypes;
    ContactLog contactLog;
    std::vector<OutgoingMessage> clientMessages;
    // Player object ids whose clients are to be sent everything in view anew;
    // taken over by the host each frame.
    std::vector<std::uint32_t> viewResets;
    // Items: ids carried off the ground this frame; any class may pick up.
    std::vector<std::uint32_t> takenIds;
    std::uint8_t anyClassPickup = 0;
    // Items: whether a dead holder's modifiable items are reported taken off.
    std::uint8_t reportDeathDequips = 0;
    // Items: a unit may pick up a weapon or armour piece like one it carries;
    // the rules' respawn records by type name, whose types nobody picks up.
    std::uint8_t allowDuplicates = 0;
    // The map's monsters and items are not put back once gone; the flags
    // and the ball still go home.
    std::uint8_t noMapRespawns = 0;
    // Players who join are characters of every class (a game mode's wish):
    // their records are made with `allClasses` set.
    std::uint8_t allClassPlayers = 0;
    std::map<std::string, std::uint32_t, std::less<>> respawnTypes;
    std::vector<Waypoint> waypoints;
    std::vector<MapPolygon> polygons;
    std::vector<SoundEvent> soundEvents;
    std::uint32_t polygonRayTurn = 0;
    // The polygon the region check found for each sound event this frame, for
    // each phase of the polygon test's ray turn it began at (the answer on an
    // edge follows the turn), so that it runs at most once per event and
    // phase rather than once per listener. An entry holds for its frame, the
    // event's exact place and the polygons as they were (their shapes are
    // fixed once the map is loaded); `turns` is how far that check moved the
    // turn, repeated on reuse.
    struct SoundRegionMemo {
        float x = 0, y = 0;
        std::uint32_t frame = 0;
        std::uint32_t polygonCount = 0; // polygons.size() at the checks
        std::array<std::uint32_t, 4> polygon{};
        std::array<std::uint32_t, 4> turns{};
        std::uint8_t phases = 0; // bit k: the check beginning at phase k (polygonRayTurn % 4) is remembered
    };
    std::vector<SoundRegionMemo> soundRegionMemo;
    std::vector<ObjectGroup> groups;
    std::uint32_t nextObjectId = 0x4000;
    std::deque<std::uint32_t> freeObjectIds;
    std::uint32_t nextScriptId = 1000000000;
    // Ids the default removal took out at its last run, given back at its next.
    std::vector<std::uint32_t> idsToFree;
    const WorldSeams* seams = &installedSeams();
    // Spell requests: the arena level switches, the spells the host disabled,
    // each player's casting state and the players casting, oldest first.
    bool fixedArenaLevels = false, ownLevelsInArena = false, ownLevelsBlocked = false;
    std::array<std::uint8_t, 137> spellDisabled{};
    std::map<std::uint32_t, SpellCaster> spellCasters;
    std::vector<std::uint32_t> castingPlayers;
    // Chants, respawn and group orders (chants.cpp, respawn.cpp, group_ops.cpp):
    // the gesture-voice options (voices play unless the first is set and the
    // second clear), the bone-heap switches, and the frame after the last
    // attack order a script gave.
    std::uint8_t phonemeOptionA = 0, phonemeOptionB = 0;
    std::uint8_t boneSwitchA = 0, boneSwitchB = 0;
    std::uint32_t attackOrderFrame = 0;
    void respawnPlayer(Fight& ctx, ServerObject& player, bool keepKit);
    std::pair<float, float> playerStart(ServerObject& player, std::minstd_rand& random);
    // Lasting spells: the running records with their id and summon counters.
    LastingSpellList lastingSpells;
    // Warrior abilities (warrior_abilities.cpp): the running abilities, oldest
    // first, and the frame after the last Tread Lightly began.
    std::vector<RunningAbility> runningAbilities;
    std::uint32_t lastSneakFrame = 0;
    // Magic walls (magic_walls.cpp): the cells the Wall spell raised, in order
    // of raising; wall changes for clients; the walls a restored save brings
    // back. Takes down every raised cell that passes the test; raises a
    // player's pending walls again (false without his running Wall spell).
    std::vector<MagicWall> magicWalls;
    std::vector<WallMessage> wallMessages;
    std::vector<PendingWall> pendingWalls;
    void removeMagicWalls(const std::function<bool(const MagicWall&)>& test);
    bool restoreMagicWalls(ServerObject& player);

    // The map's static data (see map_state.h).
    WallRecords wallRecords;
    std::int32_t wallRecordCount = 0;
    std::vector<std::uint64_t> secretWallCells, breakableWallCells;
    std::vector<FloorCell> floor;
    // Per floor half (cell index times two, plus one for the top half): its
    // kind as floorTypeAt answers it when the half has no edge pieces, and
    // floorHalfEdged when it has, so that a point's kind is one read of a
    // small table rather than of the half's record. Set by indexFloor once
    // the floor is written (at the map's load); floorTypeAt reads the
    // records while the table's size is not twice the floor's.
    std::vector<std::int32_t> floorHalfKinds;
    static constexpr std::int32_t floorHalfEdged = INT32_MIN;
    void indexFloor();
    bool hasFloor = false;
    std::vector<bool> noTeleportKinds;
    // The wall kinds (materials) of the thing database, in its order: their
    // flags, the health of a wall of the kind, the number of variants of its
    // straight walls and its name (wall_kinds.cpp reads them).
    std::vector<std::uint32_t> wallMaterialFlags;
    std::vector<std::uint8_t> wallMaterialHealths, wallMaterialBytes;
    std::vector<std::string> wallMaterialNames;
    // Appends the kinds of the thing database's wall records, in order.
    void takeWallKinds(const std::vector<qor::things::WallRecord>& kinds);
    // The index of the kind of that exact name, or -1; a kind's health and
    // its variant count, 0 for a kind the map does not have.
    int wallMaterialIndex(std::string_view name) const;
    std::uint8_t wallMaterialHealth(std::uint32_t index) const;
    std::uint8_t wallMaterialByte(std::uint32_t index) const;
    std::string_view wallMaterialName(std::uint32_t index) const;
    // The same by a signed kind: the health a wall raised by a spell keeps,
    // and the variant count its straight walls choose among.
    std::uint8_t wallKindByteA(std::int32_t kind) const;
    std::uint8_t wallKindByteB(std::int32_t kind) const;
    int wallKindByName(std::string_view name) const;
    std::vector<StaticObject> staticObjects;
    std::vector<std::uint32_t> mapPlacedIds;
    // {owner extent, owned object's extent} of the placed objects whose
    // owner was written with them, in load order; a saved map's owners are
    // restored from it once the host player stands in the map.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ownerLinks;
    // {script id, group id} pairs of the map's objects.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> groupMembership;
    std::uint32_t nextSerial = 0;
    // The last waypoint route search: 2 none, 0 complete, 1 cut.
    std::uint32_t routeStatus = 2;
    // Removals of the last sweep, readable until the next.
    struct Removal {
        // The object's own node, taken out of the store whole: the object
        // stays where it was (its grid entry still points at it) and a
        // removal allocates nothing. `object` is the node's object.
        ObjectStore::node_type entry;
        ServerObject* object = nullptr;
        bool scriptVisible = false;
    };
    std::vector<Removal> removals;
    // The fixed objects of the map (drawn by every client from its own copy
    // of the map) that have left the world, by the number clients know them
    // by: every one since the map was loaded, for the clients that come
    // later, and those of the last sweeps not yet told to the clients in the
    // game (the host takes them). Ids in quietRemovals leave without either:
    // the edit session removes those from every member's map itself.
    std::vector<std::uint16_t> goneStatics, goneStaticsToTell;
    std::vector<std::uint32_t> quietRemovals;
    std::vector<ServerObject> pendingCarriers;
    // The ids of the objects that left the world this frame (emptied as
    // each frame begins).
    std::vector<std::uint32_t> leftThisFrame;
    // The navigation grid of the path search (path_search.h).
    std::shared_ptr<NavGrid> navGrid;
    bool obstaclesCurrent = false;

    // Lookups by id. An id of the index's range is answered inline: the
    // creatures and the contact rules ask thousands of times a frame.
    ServerObject* objectById(std::uint32_t id) const {
        if (id > 0xFFFF)
            return objectByMapId(id);
        ServerObject* o = id < objectIndex.size() ? objectIndex[id] : nullptr;
        return o && !(o->flags & object_flag::DESTROYED) ? o : nullptr;
    }
    ServerObject* objectByMapId(std::uint32_t id) const; // an id above the index's range
    // The store's object under an id, destroyed or not, as objects.find
    // answers but from the index in its range: a map load's passes look up
    // every object, and a tree walk each is most of a large map's load.
    ServerObject* storedObject(std::uint32_t id) const {
        if (id <= 0xFFFF)
            return id < objectIndex.size() ? objectIndex[id] : nullptr;
        auto it = objects.find(id);
        return it == objects.end() ? nullptr : const_cast<ServerObject*>(&it->second);
    }
    ServerObject* liveObject(std::uint32_t id) const;
    ServerObject* objectByRef(std::uint32_t ref) const;
    ServerObject* objectByPlainRef(std::uint32_t ref) const;
    ServerObject* objectByScriptId(std::uint32_t scriptId);
    // Script id to object id, checked on every use and refilled by a scan.
    std::unordered_map<std::uint32_t, std::uint32_t> scriptIdCache;
    ServerObject* objectByName(std::string_view name);
    // The named objects by name, for objectByName: the ids under each whole
    // name and under each name's part after its first ':', in id order, with
    // the name each had when listed. Objects that took an id since are read
    // at the next lookup; a listed id whose object is gone or renamed is
    // passed over, and a lookup that finds nothing listed walks the store.
    struct NameIndex {
        struct Entry {
            std::uint32_t id = 0;
            const HandlerAtom* name = nullptr;
        };
        struct Hash {
            using is_transparent = void;
            std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
        };
        std::unordered_map<std::string, std::vector<Entry>, Hash, std::equal_to<>> whole, local;
        std::vector<std::uint32_t> pending; // ids taken since the last lookup
        bool built = false;
        std::size_t listed = 0; // entries under whole names
        std::size_t stale = 0;  // listed entries found gone or renamed
    };
    NameIndex nameIndex;
    // An object's script name was changed in place: the index is built again.
    void noteObjectRenamed() noexcept { nameIndex.built = false; }

    // Links between objects and the map extents they answer for.
    void registerLink(const ServerObject& object);
    void setLinkId(ServerObject& object, std::uint32_t linkId);
    void pairObjects(const std::vector<std::uint32_t>& ids);
    void refreshReference(ServerObject& object);

    // Ids.
    std::uint32_t newObjectId();
    std::vector<std::uint32_t> takeNewObjectIds();
    void releaseObjectId(std::uint32_t id);
    // The store entry for an id (made with the default state when new) with
    // the id index pointing at it; whether it was made.
    std::pair<ServerObject*, bool> objectSlot(std::uint32_t id);
    // A store entry in the default state that stands apart from the store,
    // for filling in place: filing it moves no object.
    using ObjectEntry = ObjectStore::node_type;
    static ObjectEntry looseEntry();
    static ObjectEntry looseEntry(const ServerObject& copyOf);
    // Files an entry under its object's id, with the id index pointing at
    // it; an entry already under that id takes the object over.
    ServerObject& storeEntry(ObjectEntry entry);
    // Takes an object out of the store and the index (no other bookkeeping).
    void eraseObject(std::uint32_t id);

    // Map elements.
    const Waypoint* waypointById(std::uint32_t id) const;
    const Waypoint* waypointByName(std::string_view name) const;
    const ObjectGroup* groupById(std::uint32_t id) const;
    std::optional<std::uint8_t> groupKind(const ObjectGroup& group) const;
    const ObjectGroup* groupByName(std::string_view name, std::uint8_t kind) const;
    std::uint32_t polygonAt(std::int32_t x, std::int32_t y, std::uint32_t hint, bool scriptedOnly);
    bool pointInPolygon(const MapPolygon& polygon, std::int32_t x, std::int32_t y, bool scriptedOnly);

    // A game-data number for this world's game kind; 0 when unknown.
    float gameNumber(std::string_view name, std::uint64_t index = 0) const;
    // A creature's sound set: the sound set table's own spelling of the name
    // (empty when the table lacks it), or the name as given without a table.
    void setSoundSet(ServerObject& object, std::string_view name) const;

    // The grid (see object_grid.h).
    void moveObject(ServerObject& object, const GridBox* box, float x, float y);
    void linkObject(ServerObject& object, const GridBox* box, float x, float y);
    void unlinkObject(ServerObject& object);
    void updateGrid();

    // Creation by type name.
    ServerObject* createObject(const qor::things::ThingDb& things, std::string_view typeName, float x, float y);
    ServerObject* spawnObject(const qor::things::ThingDb& things, std::string_view typeName, std::uint32_t frame,
                              float x, float y);
    // Marks an object deleted; it leaves at the end of the frame.
    void deleteObject(ServerObject& object);
    // The end-of-frame sweep with the world's own random engine.
    void removeDeletedObjects(const std::vector<std::uint32_t>* ids);

    // Players.
    std::shared_ptr<const std::vector<ServerObject*>> playerObjects();
    // The same list for a range loop: the range holds it, so the loop stays
    // valid when its body makes the cache build a new list (a loop over
    // `*playerObjects()` keeps no hold of its own).
    struct HeldObjects {
        std::shared_ptr<const std::vector<ServerObject*>> list;
        auto begin() const { return list->begin(); }
        auto end() const { return list->end(); }
    };
    HeldObjects playersHeld() { return {playerObjects()}; }
    const std::vector<ServerObject*>& playersBySlot(std::vector<ServerObject*>& out);
    // The objects that carry a sentry ray (its far end in targetX, targetY),
    // in id order; rebuilt only when the object count or the sentry
    // generation changed.
    const std::vector<ServerObject*>& rayObjects();
    std::vector<ServerObject*> rayObjectsCache;
    std::size_t rayObjectsCount = 0;
    std::uint32_t rayObjectsRevision = 0;
    bool rayObjectsValid = false;
    // The ball an owner holds: the first object in id order with a ball
    // record, owned by it and not destroyed, or null. It looks through the
    // ids of the objects with a ball record, rebuilt only when the ball
    // generation moves (an object gains or loses the record, or leaves), so
    // a throw costs the balls, not the world's objects; owners are read as
    // they are, so no change of hands can leave it stale.
    ServerObject* ballHeldBy(std::uint32_t ownerId);
    std::vector<std::uint32_t> ballIdsCache;
    std::uint32_t ballIdsRevision = 0;
    bool ballIdsValid = false;

    // Owner chains and hostility.
    ServerObject& ownerTop(ServerObject& object);
    ServerObject* owningPlayer(ServerObject* object);
    bool isEnemy(ServerObject& a, ServerObject& b);
    ServerObject* objectUnderCursor(ServerObject& player);

    // Summons, control and friend bits.
    bool ownedBy(const ServerObject& owner, const ServerObject& object) const;
    bool mayControlMore(const qor::things::ThingDb& things, const ServerObject& owner, int index) const;
    std::vector<ServerObject*> summonedCreaturesOf(const ServerObject& owner);
    bool isFriendOf(ServerObject& player, ServerObject& object);
    void noteWatchers(ServerObject& object);
    void refreshPlayerFriendBits(ServerObject& player);
    // An object's friendly-to mask after a change of its owner: each bit
    // that changed is flipped and marked for its player's client.
    void refreshFriendBits(ServerObject& object);
    void resetFriends(ServerObject& player);
    void acquireCreature(ServerObject& player, ServerObject& creature);
    void reportSimpleObject(ServerObject& player, ServerObject& object);

    // Messages.
    void queueMessage(std::vector<std::uint8_t> bytes, std::uint8_t reliable, std::uint32_t target);
    void textToAll(std::u16string_view text, std::uint8_t flags);
    void informText(const ServerObject& player, std::string_view key,
                    std::optional<std::u16string_view> argument = std::nullopt);
    void say(const ServerObject& speaker, std::u16string_view text, std::uint16_t frames);
    void endSpeech(const ServerObject* speaker);

    // The contact log.
    bool addContactPair(std::uint32_t a, std::uint32_t b);

    // The contact step and its rules (contact_step.cpp, contact_rules.cpp,
    // door_frame.cpp, contact_probes.cpp, sub_step.cpp): the objects asking
    // for contacts, the running step's candidates with their positions before
    // the last sub-step, and the scratch of the motion between frames.
    struct ContactRequest {
        std::uint32_t id = 0;
        std::uint64_t seq = 0;
    };
    struct SubStepEntry {
        ServerObject* object = nullptr;
        float x = 0, y = 0;
    };
    std::uint64_t contactSeq = 0;
    std::vector<ContactRequest> contactQueue, contactQueueTaken;
    std::vector<ServerObject*> contactCandidates;
    std::vector<std::array<float, 2>> contactFrom;
    // Per candidate, beside contactFrom: whether its action stack holds the
    // under-cursor dependency, which holds it still. Asked once as it joins
    // the step, since nothing in the step touches an action stack.
    std::vector<std::uint8_t> contactHeld;
    // Per candidate, beside contactFrom: the floor half its hole test last
    // read. A walker stays on one half for many sub-steps, and the floor does
    // not change within the step, so the test reads the half's kind from
    // here instead of from the map's floor again.
    std::vector<FloorMemo> contactFloor;
    std::vector<SubStepEntry> subStepScratch;
    void contactStep(std::minstd_rand& random, std::uint32_t atFrame, std::vector<ContactEvent>* events);
    bool queueContact(ServerObject& object);
    void settleOrRequest(ServerObject& object);
    bool pushAwayFrom(ServerObject& object, float fromX, float fromY, float strength);
    void doorFrame(ServerObject& door, std::uint32_t atFrame);
    bool canCollide(const ServerObject& a, const ServerObject& b);
    bool wallPressedDeeper(const ServerObject& object);
    bool objectPressedDeeper(const ServerObject& object);

    // Player action states.
    bool setPlayerAction(ServerObject& unit, std::uint8_t state, std::uint32_t now);
    // Holding a unit still (unit_hold.cpp): the hold lock (set by a locking
    // hold of a player; while set only a forced release frees a player) and
    // the player status report.
    std::uint32_t holdLock = 0;
    void freeze(Fight& ctx, ServerObject& unit, bool lock);
    void unfreeze(Fight& ctx, ServerObject& unit, bool force);
    void reportPlayerStatus(const ServerObject& unit);
    // Locked doors and chests, books and signs (locks.cpp, books_signs.cpp):
    // the lock notice stamp all doors and chests share, the quest's
    // shared-key switch and last unlock, and whether the quest's warp is open.
    std::uint32_t lockNoticeFrame = 0;
    std::uint8_t lockNoticeSet = 0;
    std::uint8_t sharedKeys = 0;
    std::uint32_t lastUnlockFrame = 0;
    std::uint8_t warpOpen = 0;
    // Exits (collide_handlers.cpp): an exit reached, and the map change an
    // exit asks for outside solo and quest games (a solo exit names the save
    // in `saveName` instead).
    std::uint8_t exitReached = 0;
    std::string mapChangeName;
    std::uint8_t mapChangePending = 0;

    // The map load (map_load.cpp): fills this fresh world from the map's
    // sections. Throws qor::FormatError on malformed data; the caller
    // discards the world then.
    void readMapSections(const qor::map::MapFile& map, const qor::things::ThingDb& things, std::uint32_t gameFlags,
                         const qor::things::GameData* gameData, const qor::things::ModifierDb* modifiers,
                         const qor::things::MonsterDb* monsters, std::uint32_t nextSerialNumber, std::uint32_t atFrame,
                         std::vector<std::uint32_t>&& reserved);
    std::pair<WallCell*, bool> makeWallCell(std::int32_t x, std::int32_t y);
    WallCell* wallCell(std::int32_t x, std::int32_t y) const;
    void noteDoorCell(const ServerObject& door);
    // A door's wall cell without its door: the record goes (keepWall false)
    // or stays as the map's wall (keepWall true).
    void clearDoorCell(std::int32_t x, std::int32_t y, bool keepWall);
    // The wall cell of a door leaving the world: the one made for it alone
    // goes, a map wall it stood in stays.
    void releaseDoorCell(const ServerObject& door);
    void linkElevators(const std::vector<std::uint32_t>& ids);
    void linkTeleporters(const std::vector<std::uint32_t>& ids);
    // The floor tile kind at a point (0xFFFF none).
    // The wall grid: standing walls, shapes, rays, secret walls and floor
    // types (wall_grid.cpp, secret_walls.cpp, floor_types.cpp).
    WallCell* wallAt(std::int32_t cx, std::int32_t cy) const;
    std::int32_t wallShapeAt(std::int32_t cx, std::int32_t cy, std::uint32_t mode) const;
    std::optional<std::pair<std::int32_t, std::int32_t>> doorCell(std::uint32_t doorId) const;
    int wallHitInCell(std::int32_t cx, std::int32_t cy, const Segment& segment, std::array<RayPoint, 2>& out,
                      std::uint32_t mode) const;
    bool traceRay(std::uint32_t mode, RayHit* out, float x0, float y0, float x1, float y1) const;
    // The same ray read from the wall records, not the wall shape table: the
    // answer the table must always give.
    bool traceRayByRecords(std::uint32_t mode, RayHit* out, float x0, float y0, float x1, float y1) const;
    void updateSecretWalls();
    // The secret walls whose open or shut state changed in this game (a
    // wall that moved, or one a saved game brings back otherwise than its
    // map starts it), each once, in the order they were first noted: what
    // each client is told of them as they come into its view.
    std::vector<std::pair<std::int32_t, std::int32_t>> changedWalls;
    void noteChangedWall(std::int32_t cx, std::int32_t cy, WallCell& cell);
    std::int32_t floorTypeAt(float x, float y) const;
    // The same, answered from `memo` when the point lies on the half it
    // holds; a half with edge pieces is never held. The memo is the caller's
    // to drop when the floor may have changed.
    std::int32_t floorTypeAt(float x, float y, FloorMemo& memo) const;
    bool tileBit(float x, float y) const;
    // Sight and target choice (sight.cpp).
    bool canDetect(const ServerObject& viewer, const ServerObject& target, std::uint32_t flags);
    bool canSee(const ServerObject& viewer, const ServerObject& target);
    // The wall rays of canSee, remembered. A ray's answer depends only on its
    // ends and on what the wall walk reads: the wall records and their fields,
    // the wall kinds' flags and the doors named in wall cells (their swing,
    // subclasses and presence). Every writer of those calls noteWallChange
    // (noteDoorChange for a door's), and an entry is used only while wallChanges is the count it was made
    // at, so a remembered answer is always the walk's. With sightRayCheck set
    // (tests) each remembered answer is walked again, counted in
    // sightRayChecked, and a difference counted in sightRayStale.
    struct SightRay {
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        std::uint32_t changes = 0;
        bool used = false, clear = false;
    };
    std::uint32_t wallChanges = 0;
    std::array<SightRay, 64> sightRays{};
    bool sightRayCheck = false;
    std::uint32_t sightRayChecked = 0, sightRayStale = 0;
    // A change to the wall records, their fields or the wall kinds: every
    // cell's entry in the wall shape table is worked out again before the
    // next ray.
    void noteWallChange() noexcept {
        countWallChange();
        wallShapesStale = true;
    }
    // A change that the wall shape table does not hold: a door's swing or
    // presence (a door's cell is marked there and its door read by the ray).
    void noteDoorChange() noexcept { countWallChange(); }
    // A change to the fields of the one grid cell's record: only its entry is
    // worked out again (wall_grid.cpp).
    void noteWallChange(std::int32_t cx, std::int32_t cy);
    // The wall shape table: per grid cell (x * 256 + y) what the ray needs of
    // its record, so that a ray reads one byte per cell instead of the record,
    // its kind's flags and the shape table (the layout is wall_grid.cpp's).
    // Worked out whole when stale, at the first ray after a change.
    mutable std::vector<std::uint8_t> wallShapeCells;
    mutable bool wallShapesStale = true;
    const std::uint8_t* wallShapeTable() const {
        if (wallShapesStale)
            buildWallShapeTable();
        return wallShapeCells.data();
    }
    void buildWallShapeTable() const;
    void countWallChange() noexcept {
        // After 2^32 changes an old entry's count could come round again.
        if (++wallChanges == 0)
            sightRays = {};
    }
    bool canPerceive(const ServerObject& viewer, const ServerObject& target, std::uint32_t flags);
    bool sameSide(const ServerObject& a, const ServerObject& b) const;
    ServerObject* nearestFoe(const ServerObject& object, float range);
    ServerObject* spellTarget(const RayPoint* point, ServerObject* caster, std::uint32_t flags, std::int32_t mode,
                              ServerObject* chooser, float range);
    // Placing and teleporting objects (placement.cpp): the frame + 1 at which a
    // creature last changed place, and the players placed in an arena game.
    std::uint32_t changeFrame = 0;
    std::vector<std::uint32_t> forgetQueue;
    void placeObject(ServerObject& object, std::uint32_t frame, float x, float y);
    bool teleportObject(ServerObject& object, std::uint32_t frame, float x, float y);
    void placeAtObject(ServerObject& object, const ServerObject& anchor);
    void spawnTeleportWake(const qor::things::ThingDb& things, const ServerObject& owner, std::uint32_t frame,
                           float destX, float destY);
    std::uint8_t randomTeleportPoint(std::minstd_rand& stream, const ServerObject* object, float& x, float& y);
    void recordMover(const ServerObject* mover, ServerObject* moved, std::uint32_t frame);
    // Screen shake and clear spots (screen_shake.cpp, clear_spots.cpp).
    void jiggle(int strength, float x, float y);
    RayPoint clearPointNear(std::minstd_rand& stream, float x, float y, float radius) const;

    // Map objects into the world (map_objects.cpp).
    std::vector<std::uint32_t> placeMapObjects(const qor::map::MapFile& map, const qor::things::ThingDb& things,
                                               const qor::things::ModifierDb* modifiers, std::uint32_t gameFlags,
                                               std::uint32_t atFrame, bool editSession);
    // Objects an edit session adds to the running world: placed with the
    // world's own flags and modifier table, then doors noted in their cells
    // and elevators and teleporters linked, new elevators also to unpaired
    // ones already in the world. Returns the top-level ids.
    std::vector<std::uint32_t> placeSessionObjects(const qor::map::MapFile& map, const qor::things::ThingDb& things,
                                                   std::uint32_t atFrame);
    void placeKeptObject(ServerObject object, bool queueForGrid);
    // Records an object's extent in the extent index when its id differs.
    void registerExtent(const ServerObject& object) { registerLink(object); }

    // The end-of-frame removal (removal_sweep.cpp).
    void sweepDeletedObjects(std::minstd_rand& random, const std::vector<std::uint32_t>* deletedIds,
                             bool listIsCurrent);
    // What the sweep found owned the last time it looked through the store:
    // {owner id, owned object id} by owner, and the owner stamp then
    // (owner_id.h). An owner given to no object since owns at most these.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ownedSeen;
    std::uint64_t ownedSeenStamp = 0;
    bool ownedSeenValid = false;
    // Drops the swept ids from pendingDeletions and makes it whole again.
    void settlePendingDeletions();

    // Owners and creature control (creature_control.cpp).
    void clearOwner(ServerObject& object);
    void changeOwner(ServerObject* owner, ServerObject& object);
    void handOnOwnedObjects(ServerObject& object);
    void loseCreature(ServerObject& creature);
    void releaseCreature(ServerObject& player, ServerObject& creature);
    void takeCreature(ServerObject& player, ServerObject& creature);
    void reportMonitoredCreature(ServerObject& player, ServerObject& creature);

    // Damage, health and poison (damage.cpp, health.cpp).
    std::uint8_t friendlyFire = 0;
    std::uint8_t playerProtection = 0; // players take no harm: god mode
    std::uint8_t noDeath = 0;          // players never lose their last point
    float questDamageFactor = 1.0f;
    float playerDamageFactor = 0.0f;
    std::uint8_t keepEquipment = 0; // dead players keep what they wear
    // Dead players keep everything they carry and come back with it (a
    // game mode's wish).
    std::uint8_t keepCarried = 0;
    // Deaths before elimination, 0 none: elimination's lives are its score limit.
    std::uint32_t lifeLimit() const { return scoreLimits[1]; }
    int damage(Fight& ctx, ServerObject& target, ServerObject* source, std::uint32_t weaponId, int amount, int type);
    int applyDamage(Fight& ctx, ServerObject& target, ServerObject* source, ServerObject* weapon, int amount, int type);
    int playerDamage(Fight& ctx, ServerObject& target, ServerObject* source, ServerObject* weapon, int amount,
                     int type);
    // Whether a player or NPC blocks or parries a hit (and wears what blocked it).
    bool blocked(Fight& ctx, ServerObject& target, ServerObject* source, ServerObject* weapon, ServerObject& hitter,
                 int amount, int type);
    float protection(Fight& ctx, ServerObject& target, int enchantment, const char* ruleName);
    bool reflected(Fight& ctx, ServerObject& target, ServerObject& hitter, int type);
    void wearArmour(Fight& ctx, ServerObject& target, ServerObject* source, ServerObject* weapon, int amount, int type);
    float electricFactor(Fight& ctx, ServerObject& target);
    void shieldAbsorb(Fight& ctx, ServerObject& target, int& amount, int type, ServerObject* hitter);
    void drainShield(Fight& ctx, ServerObject& target, int amount);
    void killObject(Fight& ctx, ServerObject& target, int amount);
    void heal(ServerObject& target, int amount);
    void reportHealthToOwner(ServerObject& creature);
    void playerDies(Fight& ctx, ServerObject& player);
    int poison(Fight& ctx, ServerObject& target, int amount, int cap);
    void setPoison(ServerObject& target, int level);
    void poisonFade(ServerObject& target, int amount);
    void curePoison(ServerObject& target);
    void reportPoison(ServerObject& creature, bool poisoned);
    void damageAt(Fight& ctx, int amount, int type, ServerObject* source, ServerObject* excluded, bool skipSource,
                  float x, float y, float outer, float inner);
    void blastTargets(Fight& ctx, ServerObject* source, float x, float y, float outer, float inner, float power);
    bool meleeHit(Fight& ctx, ServerObject& attacker, const MeleeBlow& blow);
    bool meleeSweep(Fight& ctx, ServerObject& attacker, const MeleeBlow& blow, ServerObject*& chosen);
    void meleeStrike(Fight& ctx, ServerObject& attacker, const MeleeBlow& blow, ServerObject& target);
    void queuePointMessage(std::uint8_t code, float x, float y);
    void queuePointMessageAt(const ServerObject& object, std::uint8_t code);
    ServerObject* makeGlyphFor(const qor::things::ThingDb& things, ServerObject& bearer,
                               const std::array<std::uint32_t, 3>& spells, bool allThree);
    ServerObject* giveBomberGlyph(const qor::things::ThingDb& things, ServerObject& bearer, bool allThree);
    void monsterDies(Fight& ctx, ServerObject& creature);
    std::uint32_t rockIndex = 0, boneIndex = 0; // the debris cycles of dying creatures
    std::int32_t generatorLevel = 0;
    std::uint32_t questStage = 0;
    float creatureHealthFactor = 1.0f;
    bool spawnAllowed(float x, float y);
    void unlinkFromGenerator(ServerObject& creature);
    void enchant(ServerObject& object, std::uint32_t bit, std::uint16_t frames, std::uint8_t power);
    void endEnchantment(ServerObject& object, std::uint32_t bit);
    void setPlayerFlags(ServerObject& player, std::uint32_t bits, bool on);

    // Creature AI (ai_update.cpp, sensing.cpp, missile_touch.cpp): the frame
    // the last fight began, the all-round-sight option, and the nearest
    // missile flying at a creature that could hit it.
    std::uint32_t lastFightFrame = 0;
    std::uint8_t allRoundSight = 0;
    ServerObject* incomingMissile(ServerObject& creature);

    // The missile pass of the objects pass (missile_step.cpp), the wall
    // normal its bounces use (missile_collisions.cpp) and the reflection of
    // magic missiles (spell_missile_collisions.cpp).
    void missilePass(Fight& ctx);
    void missileStep(Fight& ctx, ServerObject& missile);
    bool wallBounceNormal(float hitX, float hitY, std::int32_t cellX, std::int32_t cellY, float fromX, float fromY,
                          float& n1, float& n2) const;
    void reflectMissile(ServerObject& missile, ServerObject& reflector, std::uint32_t frame);

    // Creature walking: the NPC walk animation (frames, ticks per frame) that
    // paces an NPC's footsteps.
    std::int32_t npcWalkFrames = 0, npcWalkTicks = 0;

    // Creature equipment (creature_equipment.cpp): quiet wearing and taking
    // off for monsters and NPCs, their worn bits and armour value.
    void equipAll(const qor::things::ModifierDb* db, ServerObject& creature);
    bool equipWeapon(const qor::things::ModifierDb* db, ServerObject& creature, ServerObject& item);
    bool equipArmor(const qor::things::ModifierDb* db, ServerObject& creature, ServerObject& item);
    bool unequipWeapon(const qor::things::ModifierDb* db, ServerObject& creature, ServerObject& item);
    bool unequipArmor(const qor::things::ModifierDb* db, ServerObject& creature, ServerObject& item);
    void unequipQuiver(const qor::things::ModifierDb* db, ServerObject& creature);
    std::vector<ServerObject*> inventoryObjects(const ServerObject& creature) const;
    void updateNpcArmorValue(const qor::things::ModifierDb* db, ServerObject& creature);
    void setWornBit(ServerObject& creature, const ServerObject& item, bool on);

    // Map load, end of frame, pause, pending event and the level-up show
    // (map_entry.cpp, frame_end.cpp, pause.cpp).
    std::uint8_t pendingEventHasArg = 0;
    std::uint32_t lastSaveFrame = 0;
    std::uint8_t levelUpShowing = 0;
    std::uint32_t levelUpPlayerId = 0;
    std::uint32_t levelUpEffectId = 0;
    std::uint32_t levelUpKind = 0;
    std::uint64_t levelUpStart = 0;
    std::uint8_t levelUpTimed = 0;
    std::uint8_t creaturesFollow = 0;
    std::uint8_t restoring = 0, restoreMarked = 0;
    std::string restoredName;
    std::uint8_t skipAutosave = 0;
    std::string questIntro, questPicture;
    std::uint32_t markedPolygonCount = 0, previousMarkedPolygonCount = 0;
    std::uint32_t imaginaryCasterId = 0;
    // A chapter screen waiting for the host client's fade (screen_builtins.h).
    std::shared_ptr<ChapterScreenWait> chapterScreenWait;
    std::uint32_t timeLimitEnd = 0;
    // The game's teams, kept for this map; the timer's state (0 stopped,
    // 1 running; its end frame is timeLimitEnd), whether the running timer
    // is the sudden-death countdown, and the switch that lifts every time
    // and score limit.
    TeamSlots teams{};
    std::uint8_t timerState = 0;
    std::uint8_t countdownRunning = 0;
    std::uint8_t limitsOff = 0;
    // The mode word this world's mode set-up chose (0 before one ran).
    std::uint32_t modeWord = 0;
    // The classic modes' state of this map (mode_state.h).
    ModeState modeState;
    // The quest's state beside the stage (quest_state.h), carried from map to map.
    QuestState questRun;
    std::vector<QuestRecord>* questRecords = nullptr;
    std::function<void(Fight&, ServerObject&)> questPlayerHook, idlePlayerHook;
    void setPaused(bool on, std::uint32_t reason);
    void pauseFor(std::uint32_t frames);
    void pauseTick();
    void setPendingEvent(std::uint8_t kind, std::uint32_t arg, std::uint32_t delay, std::uint32_t startFrame);
    std::uint8_t pendingEventKind() const;
    // The level's end as the pending event: kind 1 an exit (its id, the
    // delay in `value`), which the end of the frame saves and leaves
    // through; kind 0 a solo death, which leaves nothing pending.
    void requestLevelEnd(std::uint8_t kind, std::uint32_t id, std::uint32_t value, std::uint32_t atFrame);
    bool levelEnding() const { return pendingEventKind() != 0; }
    bool mayLeave(const ServerObject& player, std::uint32_t atFrame) const;
    ServerObject* localPlayer();
    bool maySave(std::uint32_t atFrame);
    void setUpCoop(std::minstd_rand& random, std::uint32_t atFrame);
    std::optional<bool> migrates(const ServerObject& object) const;
    bool isPlayersPixie(const ServerObject& object) const;

    // Sounds (world_sounds.cpp): recorded here, chosen per client by the host.
    std::vector<CreatureNoise> creatureNoises;
    void playSound(std::uint32_t sound, const ServerObject& source, std::uint8_t mode = 0, std::uint32_t value = 0);
    void playSoundAt(std::uint32_t sound, std::uint8_t mode, std::uint32_t value, float x, float y);
    void playSoundNamed(std::string_view name, const ServerObject& source, std::uint8_t mode = 0,
                        std::uint32_t value = 0);
    void playSoundNamedAt(std::string_view name, std::uint8_t mode, std::uint32_t value, float x, float y);
    bool hasSound(std::uint32_t sound) const;
    std::uint8_t soundRegionTag(const SoundEvent& event);
    std::uint8_t soundRegionTagAt(std::size_t index);
    void soundsForListener(const SoundListener& listener, std::vector<std::uint8_t>& out);
    // What each listener hears of the frame's sounds, outs[k] for listeners[k]
    // (which must be as many): as soundsForListener for each in turn, the
    // frame's events gathered once for them all.
    void soundsForListeners(std::span<const SoundListener> listeners, std::span<std::vector<std::uint8_t>> outs);
    std::vector<std::uint8_t> soundsForListener(const SoundListener& listener);
    std::uint32_t creatureSound(const ServerObject& creature, std::uint32_t index) const;
    void playCreatureSound(const ServerObject& creature, std::uint32_t index);
    void playWeaponDropSound(const ServerObject& item);
    void playArmorDropSound(const ServerObject& item);
    void playWeaponPickupSound(const ServerObject& unit, const ServerObject& item);
    void playArmorPickupSound(const ServerObject& unit, const ServerObject& item);
    void playHitSound(const ServerObject& object, std::uint16_t hitMaterial, std::uint16_t hitterMaterial);
    void playBreakableHitSound(const ServerObject& object, std::uint16_t material);
    void playDamageSound(const ServerObject& object, const ServerObject* hitter);
    void playHurtSound(const qor::things::ModifierDb* modifiers, const ServerObject& object,
                       const ServerObject* attacker, const ServerObject* hitter);

    // Class numbers, levels, experience and the purse (player_levels.cpp).
    // Per-class scales of the class maxima, indexed by class (1 unless the
    // game host changes them), and whether arena characters keep their level.
    std::array<float, 3> healthPotionScale{1, 1, 1}, manaPotionScale{1, 1, 1};
    std::array<float, 3> strengthScale{1, 1, 1}, speedScale{1, 1, 1};
    std::uint8_t arenaUsesProgress = 0;
    void refreshPlayerNumbers(ServerObject& unit, bool announce);
    void awardLevelAbilities(std::uint32_t gameFlags, ServerObject& unit, int levels, bool announce);
    void reportExperience(const ServerObject& unit);
    void giveExperience(Fight& fight, ServerObject& unit, float amount);
    void giveGold(ServerObject& unit, std::uint32_t amount);

    // Monitored objects and the camper alarm (camper_alarm.cpp).
    void monitor(ServerObject& player, ServerObject& object, std::uint32_t kinds);
    void unmonitor(ServerObject& player, ServerObject& object, std::uint32_t kinds);
    void monitorForAll(ServerObject& object, std::uint32_t kinds);
    void unmonitorForAll(ServerObject& object, std::uint32_t kinds);
    // The player units (PLAYER class with a record) in slot order.
    std::vector<ServerObject*> playersBySlot();
    // The first silver key a player carries, players by slot, each inventory
    // in order (shared_keys.cpp); null when none.
    ServerObject* silverKeyHolder();
    void sendInterestingIdToAll(const ServerObject& object, bool mark);
    void camperAlarm(std::uint32_t now, std::uint32_t& camperCheckFrame);
    void resetCamper(ServerObject& unit, std::uint32_t atFrame);

    // The player journal (journal.cpp).
    bool journalAdd(ServerObject& player, std::string_view name, std::uint16_t kind);
    void journalRemove(ServerObject& player, std::uint16_t kindMask);

    // Ability and field-guide awards (awards.cpp).
    bool giveAbility(ServerObject& player, std::uint32_t ability, bool announce);
    bool awardGuide(ServerObject& player, std::int32_t entry, bool announce);

    // Player regions and secret areas (player_regions.cpp).
    void updatePlayerRegion(Fight& fight, ServerObject& player);

    // Item modifier effects (item_modifiers.cpp).
    void applyItemEffects(const qor::things::ModifierDb* db, ServerObject& unit, const ServerObject& item);
    void removeItemEffects(const qor::things::ModifierDb* db, ServerObject& unit, const ServerObject& item);
    void itemModifierEffects(Fight& fight, const std::vector<std::uint32_t>& list);
    float modifierTotal(const qor::things::ModifierDb* db, const ServerObject& unit, std::uint8_t kind) const;
    bool hasInversion(const qor::things::ModifierDb* db, const ServerObject& unit) const;
    // Item prices (item_prices.h): a price of a mode, with a shop's multipliers or none,
    // at least 1; and the selling rule, which tells a refused player why.
    std::int32_t price(const qor::things::ModifierDb* mods, std::int32_t mode, const PriceMultipliers* shop,
                       const ServerObject& item) const;
    bool refuseSale(const ServerObject& player, const ServerObject& item);
    // Trades (trades.h): the open trades, newest first; the next trade id;
    // each player slot's kept quest shop; the objects the trades hold.
    std::list<Trade> trades;
    std::uint32_t nextTradeId = 1;
    std::array<std::uint32_t, 32> keptShops{};
    ObjectStore tradeStore;
    void queueForPlayer(const ServerObject& unit, std::vector<std::uint8_t> bytes);
    void reportStatModifier(const ServerObject& unit);
    void informEffect(const ServerObject& unit, std::uint8_t n);

    // Quest loot (quest_loot_placement.cpp): the map's objects still on the
    // ground in record order, and rewards rolled into a holder's inventory.
    std::vector<ServerObject*> groundMapObjects();
    void giveBossRewards(ServerObject& holder, std::uint32_t stage, std::int32_t count);

    // Player units: the frame step, input and attacks (player_update.cpp,
    // player_input.cpp, player_attacks.cpp).
    std::uint8_t autoRespawn = 0;     // dead players come back by themselves
    std::uint8_t noUnarmedAttack = 0; // bare hands do not attack
    void updatePlayer(ServerObject& unit, std::uint32_t now, const PlayerAnimationTable& table, Fight& ctx);
    void handlePlayerInput(ServerObject& unit, std::uint32_t now, bool running, Fight& ctx);
    bool playerGesture(ServerObject& unit, std::uint32_t gesture, std::uint32_t now);
    std::uint16_t footstepSound(bool running, float x, float y);
    void tellOverburdened(ServerObject& unit);
    PlayerMotion predictPlayerMotion(const ServerObject& unit);
    void playerAttackStep(ServerObject& unit, std::uint32_t now, const PlayerAnimationTable& table, Fight& ctx);

private:
    // Grows the id index to hold ids below `ids` (at most 0x10000), once for
    // a whole map's objects rather than an id at a time.
    void reserveObjectIndex(std::size_t ids);
    void indexObject(ServerObject& object);
    void unindexObject(std::uint32_t id);
};

// Whether two waypoint or group names match (map parts ignore letter case).
bool nameMatches(std::string_view a, std::string_view b);

// The deletion of one object counted in its world.
void noteDeletion(World& world, ServerObject& object);

} // namespace qor::server
