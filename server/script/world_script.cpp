#include "server/script/world_script.h"

#include "qor/audio/sound_names.h"
#include "qor/core/float_to_int.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"
#include "server/combat/walls.h"
#include "server/creatures/ai_actions.h"
#include "server/creatures/npc_dialogs.h"
#include "server/devices/movers.h"
#include "server/items/shops.h"
#include "server/script/object_builtins.h"
#include "server/script/screen_builtins.h"
#include "server/world/fight.h"
#include "server/world/handler_atom.h"
#include "server/world/host_client.h"
#include "server/world/mode_hooks.h"
#include "server/world/monster_data.h"
#include "server/world/object_changes.h"
#include "server/world/player_data.h"
#include "server/world/server_object.h"
#include "server/world/text_messages.h"
#include "server/world/world.h"

#include "qor/map/script_data.h"

#include <algorithm>

namespace qor::server {

namespace {

constexpr std::uint8_t kHostSlot = 31;

// The monster handler slot of a script event number (3 to 13 but 12), in the
// order the map keeps them; -1 for any other number.
int handlerSlot(int event) {
    switch (event) {
        case 3:
            return 0; // enemy seen
        case 5:
            return 1; // death
        case 4:
            return 2; // looking for an enemy
        case 6:
            return 3; // change of focus
        case 7:
            return 4; // hit
        case 8:
            return 5; // retreat
        case 9:
            return 6; // touched
        case 10:
            return 7; // enemy heard
        case 11:
            return 8; // end of waypoint
        case 13:
            return 9; // enemy lost
        default:
            return -1;
    }
}

// The rules context of a script's call into the world: the world's random
// stream, or the given one for a world that has none.
Fight rulesContext(World& world, std::minstd_rand& fallback) {
    return Fight{world,          world.rng ? *world.rng : fallback, world.frame, world.thingDb, world.modifierTable,
                 world.modeHooks};
}

// An object scripts may still name: present and not deleted.
ServerObject* present(const World& world, std::uint32_t id) {
    ServerObject* o = id != 0 ? world.objectById(id) : nullptr;
    return o != nullptr && o->deleted == 0 && !o->destroyed() ? o : nullptr;
}

} // namespace

WorldScript::WorldScript(World& world, qor::script::Program program, std::uint32_t seed)
    : world_(world), program_(std::move(program)), wallBreaks_(seed) {
    host_ = std::make_unique<qor::script::ScriptHost>(*this, program_, seed);
    world_.mapScript = this;
}

WorldScript::~WorldScript() {
    if (world_.mapScript == this)
        world_.mapScript = nullptr;
}

void WorldScript::setFrame(std::uint32_t frame) {
    host_->now = frame;
}

void WorldScript::resetBudget() {
    host_->vm.frameInstructions = 0;
}

void WorldScript::runTimers(std::uint32_t frame) {
    host_->runTimers(frame);
}

void WorldScript::forgetObject(std::uint32_t id) {
    host_->forgetObject(id);
    dropUnqueuedViews();
}

std::optional<std::int32_t> WorldScript::runHandler(ScriptHandlerSlot& slot, std::uint32_t caller, std::uint32_t self) {
    // A slot still waiting in the host's queue keeps its view, so the same
    // call queued twice stays one call.
    auto view = std::find_if(handlerViews_.begin(), handlerViews_.end(), [&](const HandlerView& v) {
        return v.slot == &slot && v.handler.name == atomName(slot.atom);
    });
    if (view == handlerViews_.end()) {
        if (spareViews_.empty())
            spareViews_.emplace_back();
        handlerViews_.splice(handlerViews_.end(), spareViews_, spareViews_.begin());
        view = std::prev(handlerViews_.end());
        *view = HandlerView{};
        view->slot = &slot;
        view->handler.name = atomName(slot.atom);
    }
    view->handler.flags = slot.argument & (qor::script::ScriptHandler::kSpent | qor::script::ScriptHandler::kOnceOnly);
    view->handler.modeHandler = slot.running;
    ++handlerDepth_;
    const std::optional<int> result = host_->runHandler(view->handler, caller, self);
    --handlerDepth_;
    if ((view->handler.flags & qor::script::ScriptHandler::kSpent) != 0)
        slot.argument |= qor::script::ScriptHandler::kSpent;
    dropUnqueuedViews();
    if (!result)
        return std::nullopt;
    return static_cast<std::int32_t>(*result);
}

void WorldScript::dropUnqueuedViews() {
    // A handler whose builtin set off another still runs on its view.
    if (handlerDepth_ != 0)
        return;
    for (auto it = handlerViews_.begin(); it != handlerViews_.end();) {
        const auto next = std::next(it);
        if (std::none_of(host_->handlerQueue.begin(), host_->handlerQueue.end(),
                         [&](const qor::script::QueuedHandlerCall& c) { return c.handler == &it->handler; }))
            spareViews_.splice(spareViews_.end(), handlerViews_, it);
        it = next;
    }
}

// Asked of the program the machine runs: a script refused as damaged runs
// none, and a reload may have bound another.
bool WorldScript::hasFunction(std::string_view name) const {
    return host_->vm.program != nullptr && host_->vm.program->findFunction(name).has_value();
}

std::optional<std::uint32_t> WorldScript::findFunction(std::string_view name) const {
    if (host_->vm.program == nullptr)
        return std::nullopt;
    const std::optional<std::size_t> found = host_->vm.program->findFunction(name);
    if (!found)
        return std::nullopt;
    return static_cast<std::uint32_t>(*found);
}

void WorldScript::callEvent(std::string_view prefix) {
    host_->callEvent(prefix);
}

std::uint32_t WorldScript::nextTimerId() const {
    return host_->nextTimerId;
}

void WorldScript::setNextTimerId(std::uint32_t id) {
    host_->nextTimerId = id;
}

void WorldScript::restoreVariables(const qor::map::ScriptData& data, std::uint32_t frame) {
    // A state that does not fit the script changes nothing: the script
    // starts from its constants, and the map's report says why.
    if (!host_->loadState(qor::script::ScriptState{data.version, data.hasState, data.state}, frame))
        host_->report("the saved script state does not fit the map's script; its variables start fresh");
}

qor::map::ScriptData WorldScript::saveState(std::uint32_t frame) const {
    qor::script::ScriptState state = host_->saveState(frame);
    return qor::map::ScriptData{state.version, state.hasData, std::move(state.bytes)};
}

void WorldScript::setConstants() {
    host_->setPredefinedGlobals();
}

void WorldScript::resolveTimers() {
    host_->resolveTimerObjects();
}

void WorldScript::initialise() {
    host_->start();
}

std::optional<int> WorldScript::modeBuiltin(qor::script::ScriptHost& host, unsigned id, qor::script::Vm& vm) {
    if (world_.modeHooks == nullptr)
        return std::nullopt;
    ScriptVmState state{vm, host};
    const std::optional<std::int32_t> taken = world_.modeHooks->builtin(*this, id, &state);
    if (!taken)
        return std::nullopt;
    return static_cast<int>(*taken);
}

std::optional<int> WorldScript::modeHandler(qor::script::ScriptHost&, std::string_view name, std::uint32_t caller,
                                            std::uint32_t trigger) {
    if (world_.modeHooks == nullptr)
        return std::nullopt;
    const std::optional<std::uint32_t> result = world_.modeHooks->runModeHandler(*this, name, caller, trigger);
    if (!result)
        return std::nullopt;
    return static_cast<int>(*result);
}

std::string_view WorldScript::mapName() const {
    return world_.mapName;
}

std::uint32_t WorldScript::flags() const {
    return world_.flags;
}

std::uint32_t WorldScript::objectHandle(std::uint32_t id) const {
    const ServerObject* o = present(world_, id);
    return o != nullptr ? o->scriptId : 0;
}

std::uint32_t WorldScript::objectByHandle(std::uint32_t handle) const {
    if (handle == 0)
        return 0;
    const ServerObject* o = world_.objectByScriptId(handle);
    return o != nullptr ? o->id : 0;
}

std::vector<std::uint32_t> WorldScript::objectIds() const {
    std::vector<std::uint32_t> ids;
    for (const auto& entry : world_.objects)
        ids.push_back(entry.first);
    return ids;
}

std::string_view WorldScript::objectTypeName(std::uint32_t id) const {
    const ServerObject* o = world_.objectById(id);
    if (o == nullptr || o->typeId == 0 || world_.thingDb == nullptr || o->typeId > world_.thingDb->types.size())
        return {};
    return world_.thingDb->types[o->typeId - 1u].name;
}

// Every script handler the object holds, in the order a reload reports
// them: its own, its trigger's three, its hole's, its creature's ten event
// handlers, its generator's four.
std::vector<qor::script::ScriptHandler> WorldScript::objectHandlers(std::uint32_t id) const {
    std::vector<qor::script::ScriptHandler> handlers;
    const ServerObject* o = world_.objectById(id);
    if (o == nullptr)
        return handlers;
    auto add = [&handlers](std::uint32_t argument, std::uint8_t running, const HandlerAtom* atom) {
        qor::script::ScriptHandler h;
        h.flags = argument & (qor::script::ScriptHandler::kSpent | qor::script::ScriptHandler::kOnceOnly);
        h.modeHandler = running;
        h.name = atomName(atom);
        handlers.push_back(h);
    };
    auto addSlot = [&add](const ScriptHandlerSlot& slot) { add(slot.argument, slot.running, slot.atom); };
    addSlot(o->pickupHandler);
    if (o->triggerData)
        for (const ScriptHandlerSlot* slot : {&o->triggerData->touch, &o->triggerData->press, &o->triggerData->release})
            addSlot(*slot);
    if (o->trapDoorData)
        add(o->trapDoorData->argument, o->trapDoorData->running, o->trapDoorData->steppedOn);
    if (o->monsterData)
        for (const ScriptHandlerSlot& slot : o->monsterData->handlers)
            addSlot(slot);
    if (o->generatorData)
        for (const ScriptHandlerSlot& slot : o->generatorData->handlers)
            addSlot(slot);
    return handlers;
}

bool WorldScript::callFunction(std::uint32_t function, std::uint32_t caller, std::uint32_t trigger) {
    return host_->callFunction(function, caller, trigger);
}

std::optional<qor::script::DialogFunctions> WorldScript::dialogFunctions(std::uint32_t id) const {
    const ServerObject* o = world_.objectById(id);
    if (o == nullptr || !o->monsterData)
        return std::nullopt;
    const MonsterData& m = *o->monsterData;
    if (m.dialogStart == noDialogFunction && m.dialogEnd == noDialogFunction)
        return std::nullopt;
    return qor::script::DialogFunctions{static_cast<std::int32_t>(m.dialogStart),
                                        static_cast<std::int32_t>(m.dialogEnd)};
}

void WorldScript::setDialogFunctions(std::uint32_t id, qor::script::DialogFunctions dialog) {
    ServerObject* o = world_.objectById(id);
    if (o == nullptr || !o->monsterData)
        return;
    o->monsterData->dialogStart = static_cast<std::uint32_t>(dialog.start);
    o->monsterData->dialogEnd = static_cast<std::uint32_t>(dialog.end);
    if (!hasDialog(*o))
        o->clearStatusBits(talkableBit);
}

void WorldScript::setDialog(std::uint32_t npc, std::uint8_t type, std::int32_t start, std::int32_t end) {
    if (ServerObject* o = present(world_, npc))
        qor::server::setDialog(*o, type, start, end);
}

void WorldScript::clearDialog(std::uint32_t npc) {
    if (ServerObject* o = present(world_, npc))
        cancelDialog(*o);
}

void WorldScript::setPortrait(std::uint32_t npc, std::string_view picture) {
    if (ServerObject* o = present(world_, npc))
        setStoryPicture(*o, picture);
}

void WorldScript::tellStory(std::uint32_t caller, std::uint32_t trigger, std::string_view sound, std::string_view key) {
    std::minstd_rand fallback(1);
    Fight ctx = rulesContext(world_, fallback);
    qor::server::tellStory(ctx, present(world_, caller), present(world_, trigger),
                           qor::audio::soundId(sound).value_or(0), key);
}

std::optional<std::uint32_t> WorldScript::talkToNpc(std::uint32_t player, std::uint32_t npc) {
    const ServerObject* p = present(world_, player);
    const ServerObject* c = present(world_, npc);
    if (p == nullptr || c == nullptr)
        return std::nullopt;
    return dialogStart(*p, *c);
}

std::uint8_t WorldScript::answerOf(std::uint32_t npc) const {
    return dialogAnswer(present(world_, npc));
}

bool WorldScript::hostIsTalking() const {
    const ServerObject* p = present(world_, hostPlayer());
    return p != nullptr && p->playerData && p->playerData->talkingTo != 0;
}

std::size_t WorldScript::polygonCount() const {
    return world_.polygons.size();
}

std::array<qor::script::ScriptHandler, 2> WorldScript::polygonHandlers(std::size_t polygon) const {
    const MapPolygon& p = world_.polygons.at(polygon);
    std::array<qor::script::ScriptHandler, 2> handlers{};
    handlers[0].name = p.enterHandler;
    handlers[1].name = p.exitHandler;
    return handlers;
}

std::optional<qor::script::ObjectFacts> WorldScript::object(std::uint32_t id) const {
    const ServerObject* o = present(world_, id);
    if (o == nullptr)
        return std::nullopt;
    qor::script::ObjectFacts f;
    f.classes = o->classes;
    f.subclasses = o->subclasses;
    f.flags = o->flags;
    f.x = o->x;
    f.y = o->y;
    f.z = o->z;
    f.facing = static_cast<std::int16_t>(o->facing);
    f.holder = o->holderId;
    f.lockByte = o->doorLock;
    f.hasPlayerRecord = static_cast<bool>(o->playerData);
    f.typeName = objectTypeName(id);
    return f;
}

std::uint32_t WorldScript::objectByName(std::string_view name) const {
    const ServerObject* o = world_.objectByName(name);
    return o != nullptr ? o->id : 0;
}

std::vector<std::uint32_t> WorldScript::playersBySlot() const {
    std::vector<ServerObject*> scratch;
    std::vector<std::uint32_t> ids;
    for (const ServerObject* p : world_.playersBySlot(scratch))
        if (p != nullptr && p->playerData && !p->destroyed())
            ids.push_back(p->id);
    return ids;
}

std::uint32_t WorldScript::hostPlayer() const {
    for (const ServerObject* p : world_.playersHeld())
        if (p != nullptr && p->playerData && p->playerData->slot == kHostSlot)
            return p->id;
    return 0;
}

// The host player's character as its record holds it.
std::optional<qor::script::CharacterValues> WorldScript::hostCharacter() const {
    const ServerObject* o = present(world_, hostPlayer());
    if (o == nullptr || !o->playerData)
        return std::nullopt;
    const PlayerData& p = *o->playerData;
    qor::script::CharacterValues v;
    v.speed = static_cast<std::uint32_t>(p.speedStat);
    v.strength = p.strength;
    v.maxMana = p.maxMana;
    v.maxHealth = o->maxHealth;
    v.playerClass = static_cast<std::int8_t>(p.characterClass);
    v.female = atomName(o->typeAtom) == "PlayerFemale" ? 1 : 0;
    return v;
}

void WorldScript::deleteObject(std::uint32_t id) {
    if (ServerObject* o = present(world_, id))
        world_.deleteObject(*o);
}

void WorldScript::placeObject(std::uint32_t id, double x, double y) {
    if (ServerObject* o = present(world_, id))
        world_.placeObject(*o, world_.frame, static_cast<float>(x), static_cast<float>(y));
}

std::optional<qor::script::WaypointFacts> WorldScript::waypoint(std::uint32_t id) const {
    const Waypoint* w = id != 0 ? world_.waypointById(id) : nullptr;
    if (w == nullptr)
        return std::nullopt;
    return qor::script::WaypointFacts{w->x, w->y, w->enabled};
}

std::uint32_t WorldScript::waypointByName(std::string_view name) const {
    const Waypoint* w = world_.waypointByName(name);
    return w != nullptr ? w->id : 0;
}

const qor::script::ScriptGroup* WorldScript::group(std::uint32_t id) const {
    const ObjectGroup* g = id != 0 ? world_.groupById(id) : nullptr;
    if (g == nullptr)
        return nullptr;
    qor::script::ScriptGroup& view = groupViews_[id];
    view.kind = world_.groupKind(*g).value_or(g->kind);
    view.members = g->members;
    view.walls.clear();
    for (const ObjectGroup::Cell& c : g->wallMembers)
        view.walls.emplace_back(c.x, c.y);
    return &view;
}

std::uint32_t WorldScript::groupByName(std::string_view name, std::uint8_t kind) const {
    const ObjectGroup* g = world_.groupByName(name, kind);
    return g != nullptr ? g->id : 0;
}

void WorldScript::setOn(std::uint32_t id, bool on) {
    if (ServerObject* o = present(world_, id))
        qor::server::setOn(*o, on);
}

void WorldScript::setNoCollide(std::uint32_t id, bool on) {
    if (ServerObject* o = present(world_, id))
        setFlagsForClients(*o, on ? (o->flags | object_flag::NO_COLLIDE) : (o->flags & ~object_flag::NO_COLLIDE));
}

int WorldScript::activateObject(std::uint32_t id) {
    ServerObject* o = present(world_, id);
    if (o == nullptr)
        return 0;
    ServerObject* one[1] = {o};
    world_.objectGrid.appendToUpdateList(one, 1);
    return 1;
}

void WorldScript::setLockByte(std::uint32_t id, std::uint8_t lock) {
    if (ServerObject* o = present(world_, id))
        o->doorLock = lock;
}

void WorldScript::setSubclassBit(std::uint32_t id, unsigned bit, bool on) {
    ServerObject* o = present(world_, id);
    if (o == nullptr || bit >= 32)
        return;
    if (on)
        o->subclasses |= 1u << bit;
    else
        o->subclasses &= ~(1u << bit);
}

std::optional<std::uint32_t> WorldScript::createObject(std::string_view type, float x, float y) {
    if (world_.thingDb == nullptr || world_.thingDb->find(type) == nullptr)
        return std::nullopt;
    ServerObject* made = world_.createObject(*world_.thingDb, type, x, y);
    return made != nullptr ? made->id : 0u;
}

std::uint32_t WorldScript::createMover(std::uint32_t id, std::uint32_t waypoint, std::int32_t speed) {
    const ServerObject* o = present(world_, id);
    if (o == nullptr || world_.thingDb == nullptr)
        return 0;
    // The speed comes already truncated; as a float it truncates to itself
    // for every speed a mover can reach.
    const std::uint32_t handle =
        qor::server::createMover(world_, *world_.thingDb, *o, waypoint, world_.frame, static_cast<float>(speed));
    return objectByHandle(handle);
}

void WorldScript::sendMover(std::uint32_t id, std::uint32_t waypoint) {
    if (ServerObject* o = present(world_, id))
        startMovers(world_, *o, waypoint);
}

void WorldScript::orderMoveTo(std::uint32_t creature, std::uint32_t waypoint) {
    ServerObject* o = present(world_, creature);
    const Waypoint* target = waypoint != 0 ? world_.waypointById(waypoint) : nullptr;
    if (o == nullptr || target == nullptr)
        return;
    std::minstd_rand fallback(1);
    Fight ctx = rulesContext(world_, fallback);
    aiMoveToWaypoint(ctx, *o, *target);
}

void WorldScript::setOwner(std::uint32_t owner, std::uint32_t id) {
    ServerObject* o = present(world_, id);
    if (o == nullptr)
        return;
    if (ServerObject* by = present(world_, owner))
        world_.changeOwner(by, *o);
    else
        world_.clearOwner(*o);
}

void WorldScript::clearOwner(std::uint32_t id) {
    if (ServerObject* o = present(world_, id))
        world_.clearOwner(*o);
}

void WorldScript::makePet(std::uint32_t player, std::uint32_t creature) {
    ServerObject* p = present(world_, player);
    ServerObject* c = present(world_, creature);
    if (p != nullptr && c != nullptr)
        world_.takeCreature(*p, *c);
}

void WorldScript::releaseCreature(std::uint32_t player, std::uint32_t creature) {
    ServerObject* p = present(world_, player);
    ServerObject* c = present(world_, creature);
    if (p != nullptr && c != nullptr)
        world_.releaseCreature(*p, *c);
}

void WorldScript::setMonsterHandler(std::uint32_t monster, int event, std::string_view function) {
    ServerObject* o = present(world_, monster);
    const int slot = handlerSlot(event);
    if (o == nullptr || slot < 0 || (o->classes & object_class::MONSTER) == 0 || !o->monsterData)
        return;
    o->monsterData->handlers[static_cast<std::size_t>(slot)].atom = handlerAtom(function);
}

void WorldScript::trapSpells(std::uint32_t bomber, std::string_view s1, std::string_view s2, std::string_view s3) {
    ServerObject* o = present(world_, bomber);
    if (o == nullptr || world_.thingDb == nullptr || (o->classes & object_class::MONSTER) == 0 ||
        (o->subclasses & monster_subclass::BOMBER) == 0 || !o->monsterData)
        return;
    for (std::uint32_t itemId : o->inventory) {
        ServerObject* item = world_.objectById(itemId);
        if (item != nullptr && objectTypeName(itemId) == "Glyph") {
            world_.deleteObject(*item);
            item->flags |= object_flag::DESTROYED;
            break;
        }
    }
    const std::array<std::uint32_t, 3> spells{qor::things::spellId(s1).value_or(0),
                                              qor::things::spellId(s2).value_or(0),
                                              qor::things::spellId(s3).value_or(0)};
    world_.makeGlyphFor(*world_.thingDb, *o, spells, true);
}

void WorldScript::setWaypointEnabled(std::uint32_t id, std::uint8_t on) {
    for (Waypoint& w : world_.waypoints)
        if (id != 0 && w.id == id) {
            w.enabled = on;
            return;
        }
}

void WorldScript::setWaypointPosition(std::uint32_t id, double x, double y) {
    for (Waypoint& w : world_.waypoints)
        if (id != 0 && w.id == id) {
            w.x = static_cast<float>(x);
            w.y = static_cast<float>(y);
            return;
        }
}

std::optional<qor::script::WallCellFacts> WorldScript::wallCell(std::int32_t column, std::int32_t row) const {
    const WallCell* c = world_.wallCell(column, row);
    if (c == nullptr)
        return std::nullopt;
    return qor::script::WallCellFacts{c->secret != 0, c->state, c->material};
}

void WorldScript::setWallState(std::int32_t column, std::int32_t row, std::uint8_t state) {
    // The secret walls' own frame moves the wall from here.
    if (WallCell* c = world_.wallCell(column, row); c != nullptr && c->secret != 0)
        c->state = state;
}

void WorldScript::breakWall(std::int32_t column, std::int32_t row) {
    if (world_.thingDb == nullptr)
        return;
    Walls walls{world_, *world_.thingDb, wallBreaks_, world_.frame};
    walls.breakWall(column, row);
}

std::string_view WorldScript::wallSound(std::uint32_t type, bool open) const {
    if (world_.thingDb == nullptr || type >= world_.thingDb->walls.size())
        return {};
    const auto& kind = world_.thingDb->walls[type];
    return open ? kind.openSound : kind.closeSound;
}

void WorldScript::playSound(std::uint32_t id, std::uint32_t sound) {
    if (const ServerObject* o = present(world_, id))
        world_.playSound(sound, *o);
}

void WorldScript::playSoundNamedAt(std::string_view name, float x, float y) {
    world_.playSoundNamedAt(name, 0, 0, x, y);
}

void WorldScript::informAll(std::string_view key) {
    world_.textToAll(lookupText(world_, key).text, 0);
}

void WorldScript::say(std::uint32_t id, std::string_view key) {
    const ServerObject* o = present(world_, id);
    if (o == nullptr)
        return;
    LookedUpText text = lookupText(world_, key);
    world_.say(*o, text.text, 0);
    if ((world_.flags & world_flag::Solo) && world_.hostClient && !text.speech.empty())
        world_.hostClient->playVoice(text.speech, 100);
}

void WorldScript::killChat(std::uint32_t id) {
    if (id == 0) {
        world_.endSpeech(nullptr);
        return;
    }
    if (const ServerObject* o = present(world_, id))
        world_.endSpeech(o);
}

void WorldScript::jiggle(float x, float y, float strength) {
    world_.jiggle(qor::floatToInt32(strength), x, y);
}

void WorldScript::autoSave() {
    if ((world_.flags & world_flag::Solo) == 0)
        return;
    world_.saveName = "AUTOSAVE";
    const bool wasPaused = (world_.flags & world_flag::Paused) != 0;
    world_.setPaused(true, 0);
    // The end of the frame makes the save once the player is free to act,
    // with no hold-off (a paused clock would never reach one); the pause set
    // here lasts until then. An exit's save already asked for is made there
    // under this name and keeps its exit. A pause that was already on (a
    // menu's) is not this call's to lift.
    if (world_.pendingEvent.kind == 0 || world_.pendingEvent.arg == 0)
        world_.setPendingEvent(1, 0, 0, world_.frame);
    if (!wasPaused && (world_.flags & world_flag::Paused) != 0)
        world_.saveHoldsPause = 1;
}

void WorldScript::giveExperience(std::uint32_t player, float amount) {
    ServerObject* o = present(world_, player);
    if (o == nullptr || !o->playerData)
        return;
    std::minstd_rand fallback(1);
    Fight ctx = rulesContext(world_, fallback);
    world_.giveExperience(ctx, *o, amount);
}

// A player's score is the first of its mode-rule counters; it may go below 0.
void WorldScript::changeScore(std::uint32_t player, std::int32_t amount) {
    ServerObject* o = present(world_, player);
    if (o == nullptr || !o->hasClass(object_class::PLAYER) || !o->playerData)
        return;
    std::uint32_t& kept = o->playerData->scores[0];
    kept += static_cast<std::uint32_t>(amount);
    std::minstd_rand fallback(1);
    Fight ctx = rulesContext(world_, fallback);
    world_.seams->team->changeTeamScore(ctx, *o, amount);
    world_.seams->team->reportLessons(ctx, *o);
}

std::optional<std::int32_t> WorldScript::score(std::uint32_t player) const {
    const ServerObject* o = present(world_, player);
    if (o == nullptr || !o->hasClass(object_class::PLAYER) || !o->playerData)
        return std::nullopt;
    return static_cast<std::int32_t>(o->playerData->scores[0]);
}

void WorldScript::hostClientMusic(int track, int volume) {
    if (world_.hostClient)
        world_.hostClient->music(track, volume);
}

void WorldScript::journalAdd(std::uint32_t player, std::string_view name, std::uint16_t type) {
    if (ServerObject* o = present(world_, player))
        world_.journalAdd(*o, name, type);
}

// The first entry of that exact name, or none; the script side tells the client.
static JournalEntry* journalEntry(ServerObject* player, std::string_view name) {
    if (player == nullptr || !player->playerData)
        return nullptr;
    auto& journal = player->playerData->journal;
    auto it = std::find_if(journal.begin(), journal.end(), [&](const JournalEntry& e) { return e.name == name; });
    return it == journal.end() ? nullptr : &*it;
}

bool WorldScript::journalRemove(std::uint32_t player, std::string_view name) {
    ServerObject* o = present(world_, player);
    JournalEntry* e = journalEntry(o, name);
    if (e == nullptr)
        return false;
    auto& journal = o->playerData->journal;
    journal.erase(journal.begin() + (e - journal.data()));
    return true;
}

bool WorldScript::journalEdit(std::uint32_t player, std::string_view name, std::uint16_t type) {
    JournalEntry* e = journalEntry(present(world_, player), name);
    if (e == nullptr)
        return false;
    e->kind = type;
    return true;
}

void WorldScript::informText(std::uint32_t player, std::string_view key) {
    if (const ServerObject* o = present(world_, player))
        world_.informText(*o, key);
}

bool WorldScript::hostIsTrading() const {
    return qor::server::hostIsTrading(world_);
}

void WorldScript::setShopGreeting(std::uint32_t shopkeeper, std::string_view key) {
    setShopkeeperText(world_, shopkeeper, key);
}

void WorldScript::queueClientMessage(std::vector<std::uint8_t> bytes, std::uint32_t to) {
    world_.queueMessage(std::move(bytes), 1, to);
}

int WorldScript::clientBuiltin(qor::script::ScriptHost&, unsigned id, qor::script::Vm& vm) {
    return screenBuiltin(world_, id, vm);
}

int WorldScript::worldBuiltin(qor::script::ScriptHost& host, unsigned id, qor::script::Vm& vm) {
    if (objectBuiltin(world_, id, vm, objectBuiltins_) == notAnObjectBuiltin)
        return qor::script::BuiltinWorld::worldBuiltin(host, id, vm);
    return 0;
}

} // namespace qor::server
