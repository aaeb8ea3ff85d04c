// What the built-in modes' directors watch: which players a group counts,
// the zones players enter and leave, per-player keepers of enchantments and
// stats, arrivals, exits through gates, the group's conditions, lists of
// things, triggers, timers, and the remapping of the object ids all of them
// hold. A director owns one object, registers what it wants watched as a map
// or level is set up, and runs the checks once a server frame on the game
// host's thread; every report reaches it as a WatchEvent through a callback.
//
// The checks walk the group, its zones and the selection while they call
// back: a callback must not add or clear groups, add zones to or clear the
// group being checked, or refill the selection being walked.
#pragma once

#include "modes/common/watch_event.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace qor::server {
class GameHost;
class World;
struct HandlerAtom;
} // namespace qor::server

namespace qor::modes {

class Watchers {
public:
    using Event = server::WatchEvent;
    using Callback = std::function<void(const server::WatchEvent&)>;
    using Predicate = std::function<bool(const server::HostedPlayer&, const server::ServerObject&)>;

    // The player test that zones and conditions share (the low bits), and
    // how a presence zone keys the players inside.
    enum ZoneFlag : std::uint32_t {
        NotObserving = 0x01, // its status lacks 0x1 (observing)
        InPlay = 0x02,       // its status lacks both 0x1 and 0x2
        Alive = 0x04,        // its unit's health is above 0
        Wanting = 0x08,      // below its most health or its most mana
        Spells = 0x10,       // (keyed by name) also report Changed when its spell levels change
        GameOver = 0x20,     // its game-over frame is set
        ByObject = 0x40,     // key by the unit's id instead of the name
        BySlot = 0x80,       // key by the player's number; wins over ByObject
    };
    static constexpr std::uint32_t kPlayerTest = NotObserving | InPlay | Alive | Wanting | GameOver;

    // When a list item is dropped; any set rule that holds drops it.
    enum ListFlag : std::uint32_t {
        Missing = 0x01,     // no object has the id (or only a deleted one)
        Deleted = 0x02,     // the object is flagged deleted
        Dead = 0x04,        // the object is flagged dead
        NoHealth = 0x08,    // its health is 0
        NotCreature = 0x10, // it has no creature data
        OtherType = 0x20,   // its type is not the item's stamp
        Going = 0x40,       // it goes at the frame's end
        Removed = 0x80,     // the same test as Deleted: the scripts pass either bit
    };

    // One selected player; valid for the frame its selection was made in.
    struct PlayerRef {
        std::uint8_t peer = 0;
        const server::HostedPlayer* player = nullptr;
        server::ServerObject* object = nullptr;
    };

    struct Filter {
        Predicate predicate; // may be empty: every player
        std::vector<PlayerRef> selection;
    };

    struct Zone {
        enum Mode : std::uint8_t { Presence = 0, Repeat = 1, Touch = 2 };
        std::int32_t id = 0;
        std::uint32_t objectId = 0; // the object whose position is the centre; 0 none
        bool fixed = false;
        float fixedX = 0, fixedY = 0;
        float radius = 0;
        std::uint32_t flags = 0;
        std::uint8_t mode = Presence;
        std::uint32_t wait = 0;      // Repeat: frames between two reports
        std::uint32_t lastFired = 0; // Repeat: frame of the last report; 0 never
        bool valid = false;
        float centreX = 0, centreY = 0;
        bool pending = false; // Touch: someone is inside this frame
        Event pendingEvent;
        std::set<std::string, std::less<>> names;
        std::set<std::uint32_t> keys;
        std::map<std::string, std::array<std::uint8_t, 137>, std::less<>> spells;
        Callback callback;
    };

    struct KeptEnchantment {
        std::uint32_t enchantment = 0;
        std::uint32_t power = 0;
    };

    struct KeeperRule {
        bool reportStats = false;
        std::vector<KeptEnchantment> keep; // kept on an active player for good
        std::vector<std::uint32_t> strip;  // taken off when held for good
        std::uint32_t period = 0;          // frames between ticks; 0 none
        std::uint32_t phase = 0;
        std::uint32_t offset = 0;
        bool perValue = false; // report Renewed when the caller's value changes
    };

    struct Keeper : KeeperRule {
        bool statsSeen = false;
        std::uint16_t mostHealth = 0;
        std::uint16_t mostMana = 0;
        std::uint32_t strength = 0;
        std::uint32_t lastValue = 0;
        std::uint32_t lastTick = 0xFFFFFFFFu;
    };

    // The keeper last found for a player number, with the ids it was found for.
    struct KeeperCacheEntry {
        std::uint32_t playerId = 0;
        std::uint32_t unitId = 0;
        Keeper* keeper = nullptr;
    };

    struct Conditions {
        Callback occupied; // each of the three may be empty
        std::uint32_t delay = 0;
        std::uint32_t start = 0;
        Callback waited;
        std::uint32_t test = 0;
        std::uint32_t hold = 0;
        Callback holds;
    };

    struct Group {
        Predicate predicate; // the group's own selection when selector < 0
        Callback firstSeen;  // may be empty
        std::int32_t selector = -1;
        std::set<std::string, std::less<>> seen;
        std::vector<std::uint32_t> roster;
        std::vector<Zone> zones;

        Callback keeperCallback;
        std::map<std::string, Keeper, std::less<>> keepers;
        bool hasTemplate = false;
        KeeperRule keeperTemplate;
        std::array<KeeperCacheEntry, 256> keeperCache{};
        std::uint32_t arrivalFlags = 0; // 0x1: observing players don't arrive
        Callback arrival;
        std::set<std::string, std::less<>> arrived;
        std::vector<std::uint32_t> gates;
        Callback gateCallback;
        std::set<std::uint32_t> exited;
        Callback occupied;
        std::uint32_t delay = 0;
        std::uint32_t start = 0;
        Callback waited;
        std::uint32_t test = 0;
        std::uint32_t hold = 0;
        Callback holds;
        bool firedOccupied = false, firedWaited = false, firedHeld = false;
        std::uint32_t since = 0; // the frame the test began to hold for everyone; 0 not holding
    };

    struct ListItem {
        std::uint32_t id = 0;
        const server::HandlerAtom* stamp = nullptr; // the type it had; may be null
        float x = 0, y = 0;                         // as last seen
    };

    struct List {
        std::uint32_t flags = 0;
        Callback callback;
        std::vector<ListItem> items;
    };

    struct Trigger {
        Callback callback;
        bool armed = false;
        const server::HandlerAtom* typeName = nullptr;
        float x = 0, y = 0, radius = 0;
    };

    struct Timer {
        Callback callback;
        std::uint32_t period = 0; // 0 no tick
        std::uint32_t phase = 0;
        std::uint32_t offset = 0;
        std::uint32_t lastTick = 0xFFFFFFFFu;
        bool armed = false;
        std::uint32_t deadline = 0;
    };

    // Old object id to new.
    using IdMap = std::unordered_map<std::uint32_t, std::uint32_t>;

    Watchers() = default;
    Watchers(const Watchers&) = delete;
    Watchers& operator=(const Watchers&) = delete;

    // Filters and the selection of players.
    int addFilter(Predicate predicate);
    void refreshFilters(const server::GameHost& host);
    const std::vector<PlayerRef>& players(int group, const server::GameHost& host);

    // Groups and zones. A zone id that names no zone is ignored.
    int addGroup(Predicate predicate, Callback firstSeen, std::int32_t selector);
    std::int32_t addZone(int group, std::uint32_t objectId, std::uint32_t flags, std::uint32_t mode, std::uint32_t wait,
                         float x, float y, float radius, Callback callback);
    void setZoneObject(std::int32_t zone, std::uint32_t objectId);
    void rearmZone(std::int32_t zone);
    Zone* zoneById(std::int32_t zone);
    void clearGroup(int group);
    void update(int group, const server::GameHost& host, std::uint32_t frame);

    // Keepers.
    void setKeeperCallback(int group, Callback callback);
    void setKeeperTemplate(int group, KeeperRule rule);
    void setKeeper(int group, const std::string& name, KeeperRule rule);
    void clearKeepers(int group);
    void refreshKeeper(int group, const std::string& name);
    void runKeepers(int group, server::GameHost& host, std::uint32_t frame, std::uint32_t value);

    // Arrivals, gates and conditions.
    void setArrival(int group, std::uint32_t flags, Callback callback);
    void checkArrivals(int group, const server::GameHost& host);
    std::size_t forgetArrival(int group, const std::string& name);
    void clearArrivals(int group);
    void setGates(int group, std::vector<std::uint32_t> ids, Callback callback);
    void checkGates(int group, const server::GameHost& host);
    void setConditions(int group, Conditions conditions);
    void restartConditions(int group, std::uint32_t frame);
    void checkConditions(int group, const server::GameHost& host, std::uint32_t frame);

    // Lists of things.
    int addList(std::uint32_t flags, Callback callback);
    void addListItem(int list, std::uint32_t id, const server::HandlerAtom* stamp, float x, float y);
    void clearList(int list);
    std::uint64_t listSize(int list) const;
    void checkList(int list, const server::World& world);

    // Triggers.
    int addTrigger(Callback callback);
    void armTrigger(int trigger, const server::HandlerAtom* typeName, float x, float y, float radius);
    void checkTrigger(int trigger, const server::World& world);

    // Timers.
    int addTimer(Callback callback);
    void setRepeat(int timer, std::uint32_t period, std::uint32_t phase, std::uint32_t offset);
    void setOnce(int timer, std::uint32_t deadline);
    void stopTimer(int timer);
    void tickTimer(int timer, std::uint32_t frame);

    // After the world's object ids changed: with a map every id held follows
    // it (an id the map lacks is forgotten); without one every id is forgotten.
    void remapIds(const IdMap* map);

    // Whether a player's unit passes the player test of these flags.
    static bool passes(std::uint32_t flags, const server::ServerObject& unit);

    std::vector<Timer> timers;
    std::vector<List> lists;
    std::vector<Trigger> triggers;
    std::vector<Group> groups;
    std::int32_t nextZoneId = 1;
    std::vector<Filter> filters;
    std::vector<PlayerRef> everyone; // the scratch selection of groups without a filter
};

} // namespace qor::modes
