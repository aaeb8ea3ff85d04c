#include "server/world_script.h"

#include "qor/things/thing_db.h"
#include "server/handler_atom.h"
#include "server/player_data.h"
#include "server/server_object.h"
#include "server/world.h"

#include "qor/map/script_data.h"

#include <algorithm>

namespace qor::server {

namespace {

constexpr std::uint8_t kHostSlot = 31;

// An object scripts may still name: present and not deleted.
ServerObject* present(const World& world, std::uint32_t id) {
    ServerObject* o = id != 0 ? world.objectById(id) : nullptr;
    return o != nullptr && o->deleted == 0 && !o->destroyed() ? o : nullptr;
}

} // namespace

WorldScript::WorldScript(World& world, qor::script::Program program, std::uint32_t seed)
    : world_(world), program_(std::move(program)) {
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

void WorldScript::setConstants() {
    host_->setPredefinedGlobals();
}

void WorldScript::resolveTimers() {
    host_->resolveTimerObjects();
}

void WorldScript::initialise() {
    host_->start();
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

std::vector<qor::script::ScriptHandler> WorldScript::objectHandlers(std::uint32_t) const {
    return {};
}

std::optional<qor::script::DialogFunctions> WorldScript::dialogFunctions(std::uint32_t) const {
    return std::nullopt;
}

void WorldScript::setDialogFunctions(std::uint32_t, qor::script::DialogFunctions) {}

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
    f.holder = o->holderId;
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
    for (const ServerObject* p : *world_.playerObjects())
        if (p != nullptr && p->playerData && p->playerData->slot == kHostSlot)
            return p->id;
    return 0;
}

void WorldScript::deleteObject(std::uint32_t id) {
    if (ServerObject* o = present(world_, id))
        world_.deleteObject(*o);
}

void WorldScript::placeObject(std::uint32_t id, double x, double y) {
    if (ServerObject* o = present(world_, id))
        world_.moveObject(*o, nullptr, static_cast<float>(x), static_cast<float>(y));
}

std::optional<qor::script::WaypointFacts> WorldScript::waypoint(std::uint32_t id) const {
    const Waypoint* w = id != 0 ? world_.waypointById(id) : nullptr;
    if (w == nullptr)
        return std::nullopt;
    // The world keeps no enabled byte for waypoints yet: they count as on.
    return qor::script::WaypointFacts{w->x, w->y, 1};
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
    return &view;
}

std::uint32_t WorldScript::groupByName(std::string_view name, std::uint8_t kind) const {
    const ObjectGroup* g = world_.groupByName(name, kind);
    return g != nullptr ? g->id : 0;
}

void WorldScript::informText(std::uint32_t player, std::string_view key) {
    if (const ServerObject* o = present(world_, player))
        world_.informText(*o, key);
}

void WorldScript::queueClientMessage(std::vector<std::uint8_t> bytes, std::uint32_t to) {
    world_.queueMessage(std::move(bytes), 1, to);
}

} // namespace qor::server
