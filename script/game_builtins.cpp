// The game side of every map-script builtin: the script host runs 121 of them
// itself over BuiltinWorld, and routes the other 90 to the world's rules
// (worldBuiltin) and to the players' screens (clientBuiltin).
//
// Every builtin pops its arguments (the last first) and pushes at most one
// result, as builtinStackEffect says, except the few cases where the stock
// host pushes nothing (CreateObject without its waypoint, IsGameBall and
// IsCrown without their object); scripts written for it expect that.

#include "script/game_builtins.h"
#include "qor/core/float_to_int.h"
#include "qor/script/builtin_table.h"
#include "script/builtin_messages.h"
#include "script/quest_variables.h"
#include "script/script_host.h"
#include "script/script_name_tables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace qor::script {

namespace {

using namespace object_bits;

constexpr std::uint32_t kSoundLock = 233;
constexpr std::uint32_t kSoundUnlock = 234;
constexpr std::uint32_t kSoundElevatorOn = 235;
constexpr std::uint32_t kSoundElevatorOff = 236;
constexpr std::uint32_t kSoundJournalEntryAdd = 903;
constexpr std::int32_t kPrefabMissingMark = 6042632; // what the stock host leaves there
constexpr std::size_t kMaxShopGreeting = 31;
constexpr std::uint32_t kMaxStringCounter = 1023;

// Builtins whose rules the world owns; the rest (but the dialog set) run here.
constexpr std::array<unsigned, 77> kWorldBuiltins = {
    13,  14,  29,  30,  33,  51,  52,  55,  56,  57,  58,  69,  70,  71,  72,  73,  74,  75,  77,  78,
    79,  81,  82,  83,  84,  85,  87,  96,  97,  98,  105, 106, 107, 108, 131, 132, 133, 134, 138, 139,
    140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 160, 161, 162,
    163, 164, 165, 166, 167, 168, 169, 170, 173, 186, 188, 191, 197, 198, 199, 200, 201};
constexpr std::array<unsigned, 13> kClientBuiltins = {114, 115, 135, 136, 137, 176, 187, 196, 202, 203, 204, 207, 208};

enum class Route : std::uint8_t { inlined, world, client };

constexpr std::array<Route, kBuiltinCount> makeRoutes() {
    std::array<Route, kBuiltinCount> routes{};
    for (unsigned id : kWorldBuiltins)
        routes[id] = Route::world;
    for (unsigned id : kClientBuiltins)
        routes[id] = Route::client;
    return routes;
}
constexpr std::array<Route, kBuiltinCount> kRoutes = makeRoutes();

ScriptEvent event(ScriptEventKind kind, std::string text = {}, std::uint32_t object = 0, float x = 0, float y = 0) {
    ScriptEvent e;
    e.kind = kind;
    e.text = std::move(text);
    e.object = object;
    e.x = x;
    e.y = y;
    return e;
}

float asFloat(std::int32_t word) noexcept {
    return std::bit_cast<float>(word);
}
std::int32_t floatWord(float f) noexcept {
    return std::bit_cast<std::int32_t>(f);
}
std::int32_t wrapAdd(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrapMul(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Uniform over [0, count) by multiply-and-reject on 32-bit draws.
std::uint32_t uniformBelow(std::mt19937& rng, std::uint32_t count) {
    std::uint64_t p = static_cast<std::uint64_t>(rng()) * count;
    if (static_cast<std::uint32_t>(p) < count) {
        std::uint32_t t = static_cast<std::uint32_t>(-count) % count;
        while (static_cast<std::uint32_t>(p) < t)
            p = static_cast<std::uint64_t>(rng()) * count;
    }
    return static_cast<std::uint32_t>(p >> 32);
}

class Builtins {
public:
    Builtins(ScriptHost& host, Vm& vm) : h_(host), w_(host.world), vm_(vm) {}

    int run(unsigned id);

private:
    ScriptHost& h_;
    ScriptWorld& w_;
    Vm& vm_;

    std::int32_t pop() { return vm_.pop(); }
    void push(std::int32_t word) { vm_.push(word); }
    void pushHandle(std::uint32_t id) { push(static_cast<std::int32_t>(id == 0 ? 0 : w_.objectHandle(id))); }
    std::string popString() { return vm_.string(static_cast<std::uint32_t>(pop())); }
    float popFloat() { return asFloat(pop()); }

    std::uint32_t resolve(std::int32_t value) const;
    std::uint32_t popObject() { return resolve(pop()); }
    std::string prefabName(std::string_view name) const { return std::string(name) + std::string(vm_.prefabSuffix); }
    std::vector<std::uint32_t> groupObjects(std::uint32_t groupId) const;
    template <class Action>
    void walkGroup(std::uint32_t groupId, std::uint8_t wanted, Action&& action);

    void wallAction(int op, std::int32_t reference);
    void announceSecretWall(bool open, std::int32_t column, std::int32_t row, const WallCellFacts& wall);
    int setObjectEnabled(std::uint32_t id, bool on);
    void moveToWaypoint(std::uint32_t id, std::uint32_t waypoint);
    void sendEffect(std::string_view name, float x1, float y1, float x2, float y2);
    void soundAtObject(std::uint32_t id, const ObjectFacts& o, std::uint32_t sound);

    void walls(unsigned id);
    void objectSwitches(unsigned id);
    void waypointSwitches(unsigned id);
    std::int32_t random(std::int32_t low, std::int32_t high);
    float randomFloat(float low, float high);
    void questVariable(unsigned id);
    void journal(unsigned id);
    void timer(std::uint32_t delay, std::int32_t argument, std::int32_t function);
};

std::uint32_t Builtins::resolve(std::int32_t value) const {
    std::uint32_t id = value == -1   ? vm_.caller
                       : value == -2 ? vm_.trigger
                                     : w_.objectByHandle(static_cast<std::uint32_t>(value));
    return id != 0 && w_.object(id) ? id : 0;
}

std::vector<std::uint32_t> Builtins::groupObjects(std::uint32_t groupId) const {
    std::vector<std::uint32_t> ids;
    if (const ScriptGroup* g = w_.group(groupId))
        for (std::uint32_t m : g->members)
            if (w_.object(m))
                ids.push_back(m);
    return ids;
}

// Visits each member of the wanted kind, descending through groups of groups.
// A group already on the chain is skipped (a cycle); depth and visits are
// bounded, since a group reachable along many paths is visited once per path.
template <class Action>
void Builtins::walkGroup(std::uint32_t groupId, std::uint8_t wanted, Action&& action) {
    std::vector<const ScriptGroup*> chain;
    std::size_t visits = 0;
    auto walk = [&](auto& self, const ScriptGroup* g) -> void {
        if (g == nullptr || chain.size() >= kMaxGroupDepth || visits >= kMaxGroupVisits)
            return;
        for (const ScriptGroup* c : chain)
            if (c == g)
                return;
        ++visits;
        chain.push_back(g);
        if (g->kind == 3) {
            for (std::uint32_t m : g->members)
                self(self, w_.group(m));
        } else if (g->kind == wanted && wanted <= 1) {
            for (std::uint32_t m : g->members)
                if (wanted == 0 ? w_.object(m).has_value() : w_.waypoint(m).has_value())
                    action(m, 0);
        } else if (g->kind == 2 && wanted == 2) {
            // Copies: the action may change the world's groups.
            std::vector<std::pair<std::int32_t, std::int32_t>> cells = g->walls;
            for (auto [column, row] : cells)
                action(static_cast<std::uint32_t>(column), row);
            for (auto [column, row] : cells)
                self(self, w_.group(static_cast<std::uint32_t>(column)));
        }
        chain.pop_back();
    };
    walk(walk, w_.group(groupId));
}

void Builtins::announceSecretWall(bool open, std::int32_t column, std::int32_t row, const WallCellFacts& wall) {
    if (!h_.wallSoundsOn)
        return;
    float x = static_cast<float>(static_cast<double>(column) * 23.0 + 11.5);
    float y = static_cast<float>(static_cast<double>(row) * 23.0 + 11.5);
    ScriptEvent e;
    e.kind = ScriptEventKind::secretWall;
    e.text = open ? "open" : "close";
    e.x = x;
    e.y = y;
    e.value = static_cast<std::int32_t>(wall.type);
    h_.logEvent(std::move(e));
    std::string_view sound = w_.wallSound(wall.type, open);
    if (sound.empty())
        sound = open ? "SecretWallOpen" : "SecretWallClose";
    w_.playSoundNamedAt(sound, x, y);
}

void Builtins::wallAction(int op, std::int32_t reference) {
    const std::int32_t column = reference >> 16;
    const std::int32_t row = reference & 0xFFFF;
    std::optional<WallCellFacts> wall = w_.wallCell(column, row);
    if (!wall)
        return;
    if (op == 3) {
        w_.breakWall(column, row);
        return;
    }
    if (!wall->secret)
        return;
    bool open = false;
    if (op == 0) {
        if (wall->state == 3 || wall->state == 4)
            return;
        open = true;
    } else if (op == 1) {
        if (wall->state == 1 || wall->state == 2)
            return;
    } else {
        open = wall->state == 1 || wall->state == 2;
    }
    w_.setWallState(column, row, open ? 4 : 2);
    announceSecretWall(open, column, row, *wall);
}

void Builtins::soundAtObject(std::uint32_t id, const ObjectFacts& o, std::uint32_t sound) {
    ScriptEvent e;
    e.kind = ScriptEventKind::sound;
    e.object = id;
    e.x = o.x;
    e.y = o.y;
    e.value = static_cast<std::int32_t>(sound);
    h_.logEvent(std::move(e));
    w_.playSound(id, sound);
}

int Builtins::setObjectEnabled(std::uint32_t id, bool on) {
    std::optional<ObjectFacts> o = w_.object(id);
    if (!o)
        return 0;
    const bool enabled = (o->flags & kEnabled) != 0;
    if (enabled != on && (o->classes & kElevator) != 0)
        soundAtObject(id, *o, on ? kSoundElevatorOn : kSoundElevatorOff);
    w_.setOn(id, on);
    if ((o->classes & (kFire | kReadable | kFlag)) != 0) {
        w_.setNoCollide(id, !on);
        if (!on)
            return 0;
    } else if (!on) {
        return 0;
    }
    if ((o->classes & kMissile) != 0)
        return 0;
    return w_.activateObject(id);
}

void Builtins::moveToWaypoint(std::uint32_t id, std::uint32_t waypoint) {
    std::optional<ObjectFacts> o = w_.object(id);
    if (!o)
        return;
    if ((o->classes & kMonster) == 0) {
        w_.sendMover(id, waypoint);
        return;
    }
    if (w_.waypoint(waypoint) && (o->flags & kDead) == 0)
        w_.orderMoveTo(id, waypoint);
}

void Builtins::sendEffect(std::string_view name, float x1, float y1, float x2, float y2) {
    const std::uint8_t code = effectCodeByName(name);
    const EffectKind kind = effectKindOf(code);
    if (kind == EffectKind::screenShake) {
        w_.jiggle(x1, y1, x2);
        return;
    }
    std::vector<std::uint8_t> message = effectMessage(code, kind, x1, y1, x2, y2);
    if (!message.empty())
        w_.queueClientMessage(std::move(message), 0);
}

void Builtins::walls(unsigned id) {
    switch (id) {
        case 0: {
            std::int32_t row = pop();
            std::int32_t column = pop();
            if (vm_.inPrefab && (vm_.prefabOffsetX != 0 || vm_.prefabOffsetY != 0)) {
                column = wrapAdd(wrapMul(column, 23), vm_.prefabOffsetX) / 23;
                row = wrapAdd(wrapMul(row, 23), vm_.prefabOffsetY) / 23;
            }
            std::int32_t reference = 0;
            if (w_.wallCell(column, row))
                reference = static_cast<std::int32_t>((static_cast<std::uint32_t>(column) << 16) |
                                                      (static_cast<std::uint32_t>(row) & 0xFFFF));
            push(reference);
            return;
        }
        case 1:
        case 3:
        case 5:
        case 7:
            wallAction(static_cast<int>(id / 2), pop());
            return;
        default: { // 2, 4, 6, 8: the wall groups
            const int op = static_cast<int>(id / 2 - 1);
            walkGroup(static_cast<std::uint32_t>(pop()), 2, [&](std::uint32_t column, std::int32_t row) {
                wallAction(op, static_cast<std::int32_t>((column << 16) | (static_cast<std::uint32_t>(row) & 0xFFFF)));
            });
            return;
        }
    }
}

void Builtins::objectSwitches(unsigned id) {
    // 15 on, 16 group on, 19 off, 20 group off, 23 toggle, 24 group toggle
    const int mode = id <= 16 ? 1 : id <= 20 ? 0 : 2;
    auto apply = [&](std::uint32_t object) {
        std::optional<ObjectFacts> o = w_.object(object);
        if (!o)
            return;
        bool on = mode == 2 ? (o->flags & kEnabled) == 0 : mode == 1;
        setObjectEnabled(object, on);
    };
    if (id % 2 == 1)
        apply(popObject());
    else
        walkGroup(static_cast<std::uint32_t>(pop()), 0, [&](std::uint32_t m, std::int32_t) { apply(m); });
}

void Builtins::waypointSwitches(unsigned id) {
    // 17 on, 18 group on, 21 off, 22 group off, 25 toggle, 26 group toggle
    const int mode = id <= 18 ? 1 : id <= 22 ? 0 : 2;
    auto apply = [&](std::uint32_t waypoint) {
        std::optional<WaypointFacts> wp = w_.waypoint(waypoint);
        if (!wp)
            return;
        std::uint8_t on = mode == 2 ? (wp->enabled == 0 ? 1 : 0) : static_cast<std::uint8_t>(mode);
        w_.setWaypointEnabled(waypoint, on);
    };
    if (id % 2 == 1)
        apply(static_cast<std::uint32_t>(pop()));
    else
        walkGroup(static_cast<std::uint32_t>(pop()), 1, [&](std::uint32_t m, std::int32_t) { apply(m); });
}

std::int32_t Builtins::random(std::int32_t low, std::int32_t high) {
    const std::uint32_t span = static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low);
    const std::uint32_t count = span + 1;
    if (low == high)
        return low;
    if (count == 0)
        return high;
    if (span <= 32767)
        return wrapAdd(low, static_cast<std::int32_t>(uniformBelow(h_.rng, count)));
    const std::int32_t signedCount = static_cast<std::int32_t>(count);
    if (signedCount > 0 || signedCount < -32767)
        return wrapAdd(low, static_cast<std::int32_t>(h_.rng() >> 17));
    const std::uint32_t m = static_cast<std::uint32_t>(-static_cast<std::int64_t>(signedCount));
    return wrapAdd(low, m == 0 ? 0 : static_cast<std::int32_t>(uniformBelow(h_.rng, m)));
}

float Builtins::randomFloat(float low, float high) {
    const double range = static_cast<double>(high) - static_cast<double>(low);
    if (range == 0.0)
        return high;
    const std::uint32_t v = h_.rng();
    const float unit = static_cast<float>(v >> 8) * 0x1p-24f;
    std::int32_t k = static_cast<std::int32_t>(unit * 32768.0f);
    if (k > 32767)
        k = 32767;
    return static_cast<float>(static_cast<double>(k) * (1.0 / 32767.0) * range + static_cast<double>(low));
}

void Builtins::questVariable(unsigned id) {
    QuestVariables* store = w_.questVariables();
    const std::string_view map = w_.mapName();
    switch (id) {
        case 119:
        case 120: {
            std::string name = popString();
            std::int32_t value = pop();
            if (store != nullptr && !store->set(map, name, id == 120 ? 1 : 0, value) && !h_.questStoreFullReported) {
                h_.questStoreFullReported = true;
                h_.report(h_.mapLabel() + ": " + std::to_string(QuestVariables::kMaxRecords) +
                          " quest variables are stored; new ones aren't (not logged again on this map)");
            }
            return;
        }
        case 121:
        case 122: {
            std::string name = popString();
            push(store != nullptr ? store->get(map, name) : 0);
            return;
        }
        default: {
            std::string pattern = popString();
            if (store != nullptr)
                store->reset(map, pattern);
            return;
        }
    }
}

void Builtins::journal(unsigned id) {
    std::uint16_t type = 0;
    if (id != 158)
        type = static_cast<std::uint16_t>(pop());
    std::string name = popString();
    name = name.substr(0, name.find('\0'));
    const std::int32_t who = pop();
    std::vector<std::uint32_t> players;
    const bool everyone = who == 0;
    if (everyone) {
        players = w_.playersBySlot();
    } else if (std::uint32_t one = resolve(who); one != 0) {
        players.push_back(one);
    }
    for (std::uint32_t p : players) {
        if (id == 157) {
            w_.journalAdd(p, name, type);
            if (!everyone && (type & 0xB) != 0)
                w_.playSound(p, kSoundJournalEntryAdd);
            continue;
        }
        std::optional<ObjectFacts> o = w_.object(p);
        if (!o || !o->hasPlayerRecord)
            continue;
        if (id == 158 ? w_.journalRemove(p, name) : w_.journalEdit(p, name, type))
            w_.queueClientMessage(journalMessage(id == 158 ? 2 : 3, name, id == 158 ? 0 : type), p);
    }
}

void Builtins::timer(std::uint32_t delay, std::int32_t argument, std::int32_t function) {
    push(static_cast<std::int32_t>(h_.addTimer(delay, static_cast<std::uint32_t>(function), argument)));
}

int Builtins::run(unsigned id) {
    using enum ScriptEventKind;
    switch (id) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
            walls(id);
            return 0;
        case 9: { // SecondTimer
            std::int32_t f = pop();
            std::int32_t seconds = pop();
            timer(static_cast<std::uint32_t>(seconds) * 30u, 0, f);
            return 0;
        }
        case 10: { // FrameTimer
            std::int32_t f = pop();
            std::int32_t frames = pop();
            timer(static_cast<std::uint32_t>(frames), 0, f);
            return 0;
        }
        case 46:
        case 47: { // SecondTimerWithArg, FrameTimerWithArg
            std::int32_t f = pop();
            std::int32_t value = pop();
            std::uint32_t n = static_cast<std::uint32_t>(pop());
            timer(id == 46 ? n * 30u : n, value, f);
            return 0;
        }
        case 99: { // CancelTimer
            std::uint32_t timerId = static_cast<std::uint32_t>(pop());
            auto it =
                std::find_if(h_.timers.begin(), h_.timers.end(), [&](const ScriptTimer& t) { return t.id == timerId; });
            if (it == h_.timers.end()) {
                push(0);
            } else {
                h_.timers.erase(it);
                push(1);
            }
            return 0;
        }
        case 38: // StopScript
            return 1;
        case 11: { // Move
            std::uint32_t waypoint = static_cast<std::uint32_t>(pop());
            std::uint32_t object = popObject();
            std::optional<ObjectFacts> o = w_.object(object);
            if (o && (o->flags & kDead) == 0 && w_.waypoint(waypoint))
                moveToWaypoint(object, waypoint);
            return 0;
        }
        case 12: { // GroupMove
            std::uint32_t waypoint = static_cast<std::uint32_t>(pop());
            std::uint32_t groupId = static_cast<std::uint32_t>(pop());
            const ScriptGroup* g = w_.group(groupId);
            if (g == nullptr || !w_.waypoint(waypoint))
                return 0;
            std::vector<std::uint32_t> members = g->members;
            for (std::uint32_t m : members)
                if (w_.object(m))
                    moveToWaypoint(m, waypoint);
            return 0;
        }
        case 15:
        case 16:
        case 19:
        case 20:
        case 23:
        case 24:
            objectSwitches(id);
            return 0;
        case 17:
        case 18:
        case 21:
        case 22:
        case 25:
        case 26:
            waypointSwitches(id);
            return 0;
        case 27: // Delete
            if (std::uint32_t object = popObject())
                w_.deleteObject(object);
            return 0;
        case 28: // GroupDelete
            walkGroup(static_cast<std::uint32_t>(pop()), 0, [&](std::uint32_t m, std::int32_t) {
                if (w_.object(m))
                    w_.deleteObject(m);
            });
            return 0;
        case 31:
        case 32: // Unused1f, Unused20
            popObject();
            return 0;
        case 34: { // AudioEvent
            std::uint32_t waypoint = static_cast<std::uint32_t>(pop());
            std::string sound = popString();
            std::optional<WaypointFacts> wp = w_.waypoint(waypoint);
            if (!wp)
                return 0;
            h_.logEvent(event(audio, sound, 0, wp->x, wp->y));
            w_.playSoundNamedAt(sound, wp->x, wp->y);
            return 0;
        }
        case 35: { // Print
            std::string key = popString();
            std::uint32_t player = vm_.caller;
            std::optional<ObjectFacts> o = player != 0 ? w_.object(player) : std::nullopt;
            if (!o || (o->classes & kPlayer) == 0)
                return 0;
            h_.logEvent(event(print, key, player));
            w_.informText(player, key);
            return 0;
        }
        case 36: { // PrintToAll
            std::string key = popString();
            h_.logEvent(event(printToAll, key));
            w_.informAll(key);
            return 0;
        }
        case 37: { // Chat
            std::string key = popString();
            std::uint32_t object = popObject();
            std::optional<ObjectFacts> o = w_.object(object);
            if (!o)
                return 0;
            h_.logEvent(event(chat, key, object, o->x, o->y));
            w_.say(object, key);
            return 0;
        }
        case 117: { // DestroyChat
            std::uint32_t object = popObject();
            if (object == 0)
                return 0;
            h_.logEvent(event(chatRemoved, {}, object));
            w_.killChat(object);
            return 0;
        }
        case 118: // DestroyEveryChat
            h_.logEvent(event(chatRemoved));
            w_.killChat(0);
            return 0;
        case 194: { // ClearMessages
            std::uint32_t player = popObject();
            std::optional<ObjectFacts> o = w_.object(player);
            if (o && (o->classes & kPlayer) != 0 && o->hasPlayerRecord)
                w_.queueClientMessage(messagesKillMessage(), player);
            return 0;
        }
        case 175: { // Music
            std::int32_t volume = pop();
            std::int32_t track = pop();
            ScriptEvent e = event(music);
            e.value = track;
            e.x2 = static_cast<float>(volume);
            h_.logEvent(std::move(e));
            if ((w_.flags() & BuiltinWorld::kSoloFlag) != 0)
                w_.hostClientMusic(track, volume);
            else
                w_.queueClientMessage(musicEventMessage(track, volume), 0);
            return 0;
        }
        case 100: { // Effect
            float y2 = popFloat();
            float x2 = popFloat();
            float y1 = popFloat();
            float x1 = popFloat();
            std::string name = popString();
            ScriptEvent e = event(effect, name, 0, x1, y1);
            e.x2 = x2;
            e.y2 = y2;
            h_.logEvent(std::move(e));
            sendEffect(name, x1, y1, x2, y2);
            return 0;
        }
        case 39:
        case 40: { // UnlockDoor, LockDoor
            std::uint32_t door = popObject();
            std::optional<ObjectFacts> o = w_.object(door);
            if (!o || (o->classes & kDoor) == 0)
                return 0;
            w_.setLockByte(door, id == 39 ? 0 : 5);
            soundAtObject(door, *o, id == 39 ? kSoundUnlock : kSoundLock);
            return 0;
        }
        case 43: { // IsLocked
            std::optional<ObjectFacts> o = w_.object(popObject());
            push(o && (o->classes & kDoor) != 0 && o->lockByte != 0 ? 1 : 0);
            return 0;
        }
        case 41: { // IsObjectOn
            std::optional<ObjectFacts> o = w_.object(popObject());
            push(o && (o->flags & kEnabled) != 0 ? 1 : 0);
            return 0;
        }
        case 42: { // IsWaypointOn
            std::optional<WaypointFacts> wp = w_.waypoint(static_cast<std::uint32_t>(pop()));
            push(wp ? wp->enabled : 0);
            return 0;
        }
        case 61:
        case 63:
        case 65: { // GetObjectX, Y, Z
            std::optional<ObjectFacts> o = w_.object(popObject());
            push(o ? floatWord(id == 61 ? o->x : id == 63 ? o->y : o->z) : 0);
            return 0;
        }
        case 62:
        case 64: { // GetWaypointX, Y
            std::optional<WaypointFacts> wp = w_.waypoint(static_cast<std::uint32_t>(pop()));
            push(wp ? floatWord(id == 62 ? wp->x : wp->y) : 0);
            return 0;
        }
        case 66: { // GetDirection
            std::optional<ObjectFacts> o = w_.object(popObject());
            push(o ? o->facing : 0);
            return 0;
        }
        case 76: { // GetHolder
            std::optional<ObjectFacts> o = w_.object(popObject());
            pushHandle(o && o->holder != 0 && w_.object(o->holder) ? o->holder : 0);
            return 0;
        }
        case 205:
        case 206: { // IsGameBall, IsCrown: nothing pushed for a missing object
            std::optional<ObjectFacts> o = w_.object(popObject());
            if (o)
                push(o->typeName == (id == 205 ? "GameBall" : "Crown") ? 1 : 0);
            return 0;
        }
        case 59: // GetHost
            pushHandle(w_.hostPlayer());
            return 0;
        case 95: { // GetCharacterData
            std::int32_t n = pop();
            std::optional<CharacterValues> c = w_.hostPlayer() != 0 ? w_.hostCharacter() : std::nullopt;
            std::int32_t value = 0;
            if (c) {
                switch (n) {
                    case 0:
                        value = static_cast<std::int32_t>(c->speed);
                        break;
                    case 1:
                        value = static_cast<std::int32_t>(c->strength);
                        break;
                    case 2:
                        value = static_cast<std::int32_t>(c->maxMana);
                        break;
                    case 3:
                        value = static_cast<std::int32_t>(c->maxHealth);
                        break;
                    case 4:
                        value = c->playerClass;
                        break;
                    case 5:
                        value = c->female;
                        break;
                    default:
                        break;
                }
            }
            push(value);
            return 0;
        }
        case 60: // Object
            pushHandle(w_.objectByName(prefabName(popString())));
            return 0;
        case 110: // Waypoint
            push(static_cast<std::int32_t>(w_.waypointByName(prefabName(popString()))));
            return 0;
        case 111:
        case 112:
        case 113: { // WaypointGroup, ObjectGroup, WallGroup
            static constexpr std::uint8_t kKinds[] = {1, 0, 2};
            push(static_cast<std::int32_t>(w_.groupByName(prefabName(popString()), kKinds[id - 111])));
            return 0;
        }
        case 67: { // MoveObject
            float y = popFloat();
            float x = popFloat();
            std::uint32_t object = popObject();
            if (object != 0)
                w_.placeObject(object, static_cast<double>(x) + vm_.prefabOffsetX,
                               static_cast<double>(y) + vm_.prefabOffsetY);
            return 0;
        }
        case 68: { // MoveWaypoint
            float y = popFloat();
            float x = popFloat();
            std::uint32_t waypoint = static_cast<std::uint32_t>(pop());
            if (w_.waypoint(waypoint))
                w_.setWaypointPosition(waypoint, static_cast<double>(x) + vm_.prefabOffsetX,
                                       static_cast<double>(y) + vm_.prefabOffsetY);
            return 0;
        }
        case 50: { // CreateObject: nothing pushed when the waypoint is missing
            std::uint32_t waypoint = static_cast<std::uint32_t>(pop());
            std::string type = popString();
            std::optional<WaypointFacts> wp = w_.waypoint(waypoint);
            if (!wp)
                return 0;
            std::optional<std::uint32_t> made = w_.createObject(type, wp->x, wp->y);
            pushHandle(made.value_or(0));
            return 0;
        }
        case 53: { // CreateMover
            float speed = popFloat();
            std::uint32_t waypoint = static_cast<std::uint32_t>(pop());
            std::uint32_t object = popObject();
            pushHandle(object != 0 ? w_.createMover(object, waypoint, qor::floatToInt32(speed)) : 0);
            return 0;
        }
        case 54: { // GroupCreateMover
            float speed = popFloat();
            std::uint32_t waypoint = static_cast<std::uint32_t>(pop());
            const std::int32_t s = qor::floatToInt32(speed);
            walkGroup(static_cast<std::uint32_t>(pop()), 0, [&](std::uint32_t m, std::int32_t) {
                if (w_.object(m))
                    w_.createMover(m, waypoint, s);
            });
            return 0;
        }
        case 101: { // SetOwner
            std::uint32_t object = popObject();
            std::uint32_t owner = popObject();
            if (object != 0)
                w_.setOwner(owner, object);
            return 0;
        }
        case 102: { // GroupSetOwner
            std::uint32_t groupId = static_cast<std::uint32_t>(pop());
            std::uint32_t owner = popObject();
            for (std::uint32_t m : groupObjects(groupId))
                w_.setOwner(owner, m);
            return 0;
        }
        case 103: { // SetOwners
            std::uint32_t object = popObject();
            std::uint32_t groupId = static_cast<std::uint32_t>(pop());
            if (w_.group(groupId) == nullptr || object == 0)
                return 0;
            for (std::uint32_t m : groupObjects(groupId))
                w_.setOwner(m, object);
            return 0;
        }
        case 104: { // GroupSetOwners
            std::uint32_t b = static_cast<std::uint32_t>(pop());
            std::uint32_t a = static_cast<std::uint32_t>(pop());
            if (w_.group(a) == nullptr || w_.group(b) == nullptr)
                return 0;
            std::vector<std::uint32_t> owners = groupObjects(a);
            std::vector<std::uint32_t> owned = groupObjects(b);
            for (std::uint32_t o : owners)
                for (std::uint32_t m : owned)
                    w_.setOwner(o, m);
            return 0;
        }
        case 109: // ClearOwner
            if (std::uint32_t object = popObject())
                w_.clearOwner(object);
            return 0;
        case 180:
        case 181: { // MakeFriendly, MakeEnemy
            std::uint32_t object = popObject();
            if (object == 0)
                return 0;
            w_.setSubclassBit(object, kMigrateBit, id == 180);
            if (id == 181)
                w_.clearOwner(object);
            else if (std::uint32_t host = w_.hostPlayer())
                w_.setOwner(host, object);
            return 0;
        }
        case 182:
        case 183: { // BecomePet, BecomeEnemy
            std::uint32_t object = popObject();
            std::uint32_t host = w_.hostPlayer();
            if (object == 0 || host == 0)
                return 0;
            if (id == 182)
                w_.makePet(host, object);
            else
                w_.releaseCreature(host, object);
            return 0;
        }
        case 184:
        case 185: { // IsFriendly, IsPet
            std::optional<ObjectFacts> o = w_.object(popObject());
            if (!o) {
                push(vm_.inPrefab ? kPrefabMissingMark : 0);
                return 0;
            }
            push(static_cast<std::int32_t>((o->subclasses >> (id == 184 ? kMigrateBit : kMonitorBit)) & 1));
            return 0;
        }
        case 190: { // SetCallback
            std::int32_t function = pop();
            std::int32_t event = pop();
            std::uint32_t monster = popObject();
            if (monster == 0 || event < 3 || event > 13 || event == 12)
                return 0;
            const Program& program = *vm_.program;
            std::string_view name;
            if (function >= 0 && static_cast<std::size_t>(function) < program.functions.size())
                name = program.functions[static_cast<std::size_t>(function)].name;
            w_.setMonsterHandler(monster, event, name);
            return 0;
        }
        case 192: { // TrapSpells
            std::string s3 = popString();
            std::string s2 = popString();
            std::string s1 = popString();
            if (std::uint32_t bomber = popObject())
                w_.trapSpells(bomber, s1, s2, s3);
            return 0;
        }
        case 189: // NoWallSound
            h_.wallSoundsOn = pop() == 0;
            return 0;
        case 44: { // RandomFloat
            float high = popFloat();
            float low = popFloat();
            push(floatWord(randomFloat(low, high)));
            return 0;
        }
        case 45: { // Random
            std::int32_t high = pop();
            std::int32_t low = pop();
            push(random(low, high));
            return 0;
        }
        case 48: // IntToString
            push(static_cast<std::int32_t>(vm_.addString(std::to_string(pop()))));
            return 0;
        case 49: { // FloatToString
            char text[512];
            int n = std::snprintf(text, sizeof text, "%f", static_cast<double>(popFloat()));
            std::string s(text, n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), 63));
            push(static_cast<std::int32_t>(vm_.addString(std::move(s))));
            return 0;
        }
        case 86: { // Distance
            double y2 = popFloat();
            double x2 = popFloat();
            double y1 = popFloat();
            double x1 = popFloat();
            push(floatWord(static_cast<float>(std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2)))));
            return 0;
        }
        case 94: // Unused5e
            pop();
            push(static_cast<std::int32_t>(h_.stringCounter));
            if (h_.stringCounter < kMaxStringCounter)
                ++h_.stringCounter;
            return 0;
        case 80: // Unused50
            return 0;
        case 88:
        case 89:
        case 90:
        case 91:
        case 92:
        case 93:
        case 116:
            pop();
            pop();
            return 0;
        case 119:
        case 120:
        case 121:
        case 122:
        case 123:
            questVariable(id);
            return 0;
        case 178:
        case 179: { // GetTrigger, GetCaller
            std::uint32_t object = id == 178 ? vm_.trigger : vm_.caller;
            pushHandle(object != 0 && w_.object(object) ? object : 0);
            return 0;
        }
        case 124:
        case 125: { // IsTrigger, IsCaller
            std::uint32_t object = popObject();
            std::uint32_t other = id == 124 ? vm_.trigger : vm_.caller;
            bool same =
                object != 0 && other != 0 && w_.object(other) && w_.objectHandle(object) == w_.objectHandle(other);
            push(same ? 1 : 0);
            return 0;
        }
        case 172: { // GiveXp
            float amount = popFloat();
            if (std::uint32_t player = popObject())
                w_.giveExperience(player, amount);
            return 0;
        }
        case 174: // AutoSave
            if ((w_.flags() & BuiltinWorld::kSoloFlag) != 0)
                w_.autoSave();
            return 0;
        case 193: // IsTrading
            push(w_.hostPlayer() != 0 && w_.hostIsTrading() ? 1 : 0);
            return 0;
        case 195: { // SetShopkeeperText
            std::string key = popString();
            std::uint32_t shopkeeper = popObject();
            if (shopkeeper != 0 && key.size() <= kMaxShopGreeting)
                w_.setShopGreeting(shopkeeper, key);
            return 0;
        }
        case 209: { // ChangeScore
            std::int32_t amount = pop();
            if (std::uint32_t player = popObject())
                w_.changeScore(player, amount);
            return 0;
        }
        case 210: { // GetScore
            std::uint32_t player = popObject();
            push(player != 0 ? w_.score(player).value_or(0) : 0);
            return 0;
        }
        case 126: { // SetDialog
            std::int32_t end = pop();
            std::int32_t start = pop();
            std::string type = popString();
            if (std::uint32_t npc = popObject())
                w_.setDialog(npc, dialogTypeByName(type), start, end);
            return 0;
        }
        case 127: // CancelDialog
            if (std::uint32_t npc = popObject())
                w_.clearDialog(npc);
            return 0;
        case 128: { // StoryPic
            std::string picture = popString();
            picture = picture.substr(0, picture.find('\0'));
            if (std::uint32_t npc = popObject())
                w_.setPortrait(npc, picture);
            return 0;
        }
        case 129: { // TellStory
            std::string text = popString();
            std::string sound = popString();
            std::uint32_t caller = vm_.caller != 0 && w_.object(vm_.caller) ? vm_.caller : 0;
            std::uint32_t trigger = vm_.trigger != 0 && w_.object(vm_.trigger) ? vm_.trigger : 0;
            w_.tellStory(caller, trigger, sound, text);
            return 0;
        }
        case 130: { // StartDialog
            std::uint32_t player = popObject();
            std::uint32_t npc = popObject();
            if (player == 0 || npc == 0)
                return 0;
            if (std::optional<std::uint32_t> start = w_.talkToNpc(player, npc))
                h_.callFunction(*start, player, npc);
            return 0;
        }
        case 171: { // GetAnswer
            std::uint32_t npc = popObject();
            push(npc != 0 ? w_.answerOf(npc) : 0);
            return 0;
        }
        case 177: // IsTalking
            push(w_.hostPlayer() != 0 && w_.hostIsTalking() ? 1 : 0);
            return 0;
        case 157:
        case 158:
        case 159:
            journal(id);
            return 0;
        default:
            break;
    }
    return 0;
}

} // namespace

bool isWorldBuiltin(unsigned id) noexcept {
    return id < kBuiltinCount && kRoutes[id] == Route::world;
}

bool isClientBuiltin(unsigned id) noexcept {
    return id < kBuiltinCount && kRoutes[id] == Route::client;
}

int ScriptHost::gameBuiltin(unsigned id, Vm& machine) {
    if (id >= kBuiltinCount) {
        ++unknownBuiltins[static_cast<int>(id)];
        return 0;
    }
    switch (kRoutes[id]) {
        case Route::world:
            return world.worldBuiltin(*this, id, machine);
        case Route::client:
            return world.clientBuiltin(*this, id, machine);
        case Route::inlined:
            break;
    }
    return Builtins(*this, machine).run(id);
}

} // namespace qor::script
