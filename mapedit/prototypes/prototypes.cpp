#include "mapedit/prototypes/prototypes.h"

#include "mapedit/document/thing_types.h"

#include "server/maps/object_sections.h"
#include "server/rules/shipped_seams.h"
#include "server/world/rounding_scope.h"
#include "server/world/world.h"

#include "qor/core/format_error.h"
#include "qor/map/object_xfer.h"
#include "qor/map/xfer_registry.h"
#include "qor/tables/game_data.h"
#include "qor/tables/modifier_db.h"
#include "qor/tables/monster_db.h"
#include "qor/things/thing_db.h"

#include <functional>
#include <map>
#include <random>
#include <string>

namespace qor::mapedit {

namespace {

// Solo play's rule numbers.
constexpr std::uint32_t privateWorldFlags = 0x200000u;
// What defaultFlags gives when a type's flags were never kept.
constexpr std::uint32_t fallbackFlags = 0x1000000u;

// The shipped rules, before the first world of the program is made.
bool installedRules() {
    server::installShippedSeamsOnce();
    return true;
}

} // namespace

// The world's store with the three things the editor keeps beside it. The
// caches are declared after the world, so that they go first.
struct Prototypes::PrivateWorld {
    bool rules = installedRules();
    std::minstd_rand rng;
    server::World world;
    const things::ModifierDb* modifiers = nullptr;
    std::map<std::string, DocObject, std::less<>> records;
    std::map<std::string, std::uint32_t, std::less<>> flags;

    // Takes every object this call made out of the world with all of the
    // world's bookkeeping for it: grid entry, store, id index, and the id
    // given back.
    void clear() {
        for (std::uint32_t id : world.takeNewObjectIds()) {
            world.eraseObject(id);
            world.releaseObjectId(id);
        }
    }
};

Prototypes::Prototypes(const things::ThingDb& things, const things::ModifierDb* modifiers,
                       const things::MonsterDb* monsters, const things::GameData& gameData)
    : things_(things), world_(std::make_unique<PrivateWorld>()) {
    server::World& w = world_->world;
    w.flags = privateWorldFlags;
    w.frame = 0;
    w.gameData = &gameData;
    w.monsters = monsters;
    w.modifierTable = modifiers;
    w.thingDb = &things;
    w.rng = &world_->rng;
    world_->modifiers = modifiers;
}

Prototypes::~Prototypes() {
    world_->records.clear();
    world_->flags.clear();
}

const things::ThingDb& Prototypes::things() const {
    return things_;
}

const server::World& Prototypes::world() const {
    return world_->world;
}

DocObject Prototypes::newObject(std::string_view type, float x, float y) {
    auto at = [x, y](DocObject o) {
        o.header.x = x;
        o.header.y = y;
        return o;
    };
    if (auto it = world_->records.find(type); it != world_->records.end())
        return at(it->second);

    const map::XferTypeInfo info = requireType(things_, type);
    const std::string name(type);
    PrivateWorld& p = *world_;
    std::vector<std::uint8_t> bytes;
    {
        // The host makes and saves its objects under its simulation's rounding.
        server::RoundingScope rounding(true);
        server::ServerObject* o = p.world.spawnObject(things_, name, p.world.frame, 0, 0);
        if (!o) {
            p.clear();
            throw FormatError("map editor: can't make a " + name);
        }
        p.flags[name] = o->flags & authoringFlagMask;
        try {
            bytes = server::objectRecordOf(p.world, things_, p.modifiers, p.world.frame, *o);
        } catch (const std::exception& e) {
            p.clear();
            throw FormatError("map editor: a new " + name + " can't be written: " + e.what());
        }
        p.clear();
    }

    map::ObjectXfer written(bytes);
    DocObject record;
    record.typeName = name;
    record.recordVersion = written.version;
    record.xfer = map::readXfer(info.kind, written.version, written.data.data(), written.data.size(), info.bits(),
                                written.headerSize());
    record.header = std::move(written.header);
    record.header.extent = 0;
    record.header.scriptId = 0;
    record.header.x = 0;
    record.header.y = 0;
    // A new object carries nothing: its inventory is the document's to give.
    if (record.header.details) {
        record.header.details->inventoryCount = 0;
        record.header.details->ownedObjects.clear();
    }
    auto stored = p.records.emplace(name, std::move(record)).first;
    return at(stored->second);
}

std::uint32_t Prototypes::defaultFlags(std::string_view type) {
    if (world_->flags.find(type) == world_->flags.end())
        newObject(type, 0, 0);
    const auto it = world_->flags.find(type);
    return it == world_->flags.end() ? fallbackFlags : it->second;
}

} // namespace qor::mapedit
