// Runs map-script builtins of any number (0 to 210 and beyond) with stack
// words and strings from the input against a small world through the
// world's script host: creatures, a player, items, nested and self-listing
// groups. Nothing may crash, read outside the script's stack or hang.

#include "script/compile.h"
#include "script/vm.h"
#include "server/items/inventory.h"
#include "server/script/world_script.h"
#include "server/world/host_client.h"
#include "server/world/player_data.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include "qor/things/thing_db.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace {

qor::things::ThingDb makeThings() {
    qor::things::ThingDb db;
    auto add = [&](const char* name, std::initializer_list<const char*> lines) {
        auto& t = db.types.emplace_back();
        t.name = name;
        for (const char* l : lines)
            t.lines.emplace_back(l);
    };
    add("Hero", {"CLASS = PLAYER", "HEALTH = 150", "EXTENT = CIRCLE 10", "CARRYCAPACITY = 20"});
    add("Ghoul", {"CLASS = MONSTER", "HEALTH = 90", "EXTENT = CIRCLE 10"});
    add("Lift", {"CLASS = ELEVATOR", "EXTENT = BOX 40 40"});
    add("Ruby", {"CLASS = TREASURE", "WORTH = 40", "WEIGHT = 1"});
    add("Apple", {"CLASS = FOOD", "WORTH = 2"});
    add("Gold", {"CLASS = TREASURE", "PICKUP = GoldPickup"});
    add("OblivionHalberd", {"CLASS = WEAPON", "SUBCLASS = STAFF_OBLIVION_HALBERD"});
    add("OblivionHeart", {"CLASS = WEAPON", "SUBCLASS = STAFF_OBLIVION_HEART"});
    add("ImaginaryCaster", {});
    db.buildIndex();
    return db;
}

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(u16()) | static_cast<std::uint32_t>(u16()) << 16; }
    bool empty() const { return at_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

class LimitHost : public qor::server::HostClient {
public:
    std::optional<int> limit;
    int itemAllowance(std::uint16_t, int) override { return limit ? *limit : kNoItemLimit; }
};

const char* const kNames[] = {"MONSTER",         "PLAYER",         "BREASTPLATE",   "NOT_A_NAME",
                              "ENCHANT_HASTED",  "ENCHANT_SLOWED", "SPELL_HASTE",   "SPELL_INVALID",
                              "SPELL_LIGHTNING", "SPELL_FIREBALL", "ENCHANT_DEATH", ""};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::server;
    static const qor::things::ThingDb things = makeThings();
    Input in(data, size);

    Simulation::Options options;
    options.stepsPerFrame = 1;
    options.seed = 1;
    Simulation sim(things, options);
    World& w = *sim.world;
    w.flags = (in.byte() & 1) ? (w.flags | world_flag::Solo) : w.flags;
    LimitHost host;
    if (in.byte() & 1) {
        host.limit = in.byte() % 4;
        w.hostClient = &host;
    }

    std::vector<std::uint32_t> handles, ids;
    auto make = [&](const char* type, float x, float y) -> ServerObject* {
        ServerObject* o = w.createObject(things, type, x, y);
        if (o) {
            handles.push_back(o->scriptId);
            ids.push_back(o->id);
        }
        return o;
    };
    ServerObject* hero = make("Hero", 100, 100);
    if (hero)
        hero->playerData.make().slot = 31;
    ++w.playerListRevision;
    for (int i = 0; i < 3; ++i)
        if (ServerObject* g = make("Ghoul", 150.0f + 40 * i, 200))
            if (!g->monsterData)
                g->monsterData.make();
    make("Lift", 400, 400);
    for (const char* item : {"Ruby", "Apple", "OblivionHalberd", "Gold"})
        if (ServerObject* o = make(item, 120, 130); o && hero && (in.byte() & 1))
            Items::of(w).addToInventory(*hero, *o, false);
    if (ids.size() >= 4) {
        w.objectById(ids[2])->ownerId = ids[1];
        w.objectById(ids[1])->ownerId = ids[0];
    }
    ObjectGroup objects;
    objects.id = 1;
    objects.members = ids;
    w.groups.push_back(objects);
    ObjectGroup nested;
    nested.id = 2;
    nested.kind = 3;
    nested.members = {1, 2, 1, 3};
    w.groups.push_back(nested);
    ObjectGroup waypoints;
    waypoints.id = 3;
    waypoints.kind = 1;
    waypoints.members = {1};
    w.groups.push_back(waypoints);

    qor::script::CompileResult compiled = qor::script::compile("void Go()\n{\n}\n", {});
    if (!compiled.program)
        return 0;
    WorldScript script(w, std::move(*compiled.program), 1);
    qor::script::ScriptHost& scriptHost = script.host();
    qor::script::Vm& vm = scriptHost.vm;
    script.objectBuiltinState().offX = static_cast<std::int32_t>(in.u32());
    script.objectBuiltinState().offY = static_cast<std::int32_t>(in.u32());

    for (int call = 0; call < 64 && !in.empty(); ++call) {
        const unsigned id = in.byte() % 230;
        vm.caller = in.byte() < 128 && !ids.empty() ? ids[in.byte() % ids.size()] : in.u32();
        vm.trigger = in.byte() < 128 && !ids.empty() ? ids[in.byte() % ids.size()] : in.u32();
        vm.sp = in.byte() % 4; // a stack with some words below, or none
        const unsigned words = in.byte() % 8;
        for (unsigned i = 0; i < words; ++i) {
            const std::uint8_t kind = in.byte() % 6;
            std::int32_t word = 0;
            if (kind == 0 && !handles.empty())
                word = static_cast<std::int32_t>(handles[in.byte() % handles.size()]);
            else if (kind == 1)
                word = (in.byte() & 1) ? -1 : -2;
            else if (kind == 2)
                word = static_cast<std::int32_t>(vm.addString(kNames[in.byte() % std::size(kNames)]));
            else if (kind == 3)
                word = in.byte() % 4; // a group id
            else
                word = static_cast<std::int32_t>(in.u32());
            vm.push(word);
        }
        script.worldBuiltin(scriptHost, id, vm);
        if (vm.sp > qor::script::kMaxStack)
            __builtin_trap();
        if (in.byte() == 0xFF)
            ++w.frame;
    }
    return 0;
}
