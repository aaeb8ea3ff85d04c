#include "server/world/object_prototypes.h"

#include "server/world/thing_setup.h"
#include "server/world/type_text.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"
#include "qor/core/random.h"
#include "qor/things/thing_db.h"

namespace qor::server {

using namespace object_flag;
using namespace object_class;

ObjectPrototypes::ObjectPrototypes() = default;
ObjectPrototypes::~ObjectPrototypes() = default;
ObjectPrototypes::ObjectPrototypes(ObjectPrototypes&&) noexcept = default;
ObjectPrototypes& ObjectPrototypes::operator=(ObjectPrototypes&&) noexcept = default;

namespace {

struct RecordPresence {
    bool player = false, sentry = false, ball = false, deleted = false;
    RecordPresence() = default; // a new object's: none of the records
    explicit RecordPresence(const ServerObject& o)
        : player(o.playerData), sentry(o.sentryData), ball(o.listedKindData), deleted(o.deleted != 0) {}
};

// A prototype copy: a list generation moves when the copy changed whether
// the object has that record.
void noteCopy(World& world, const RecordPresence& before, const ServerObject& after, std::uint32_t id) {
    const RecordPresence now(after);
    world.playerListRevision += before.player != now.player;
    world.sentryListRevision += before.sentry != now.sentry;
    world.kindListRevision += before.ball != now.ball;
    if (now.deleted)
        world.noteDeletedId(id);
}

// A move: a list generation moves whenever the target had such a record or
// receives one.
void noteMove(World& world, const RecordPresence& before, const ServerObject& after) {
    const RecordPresence now(after);
    world.playerListRevision += before.player || now.player;
    world.sentryListRevision += before.sentry || now.sentry;
    world.kindListRevision += before.ball || now.ball;
    if (now.deleted)
        world.noteDeletedId(after.id);
}

PrototypeKey currentKey(const World& world, const qor::things::ThingDb& things) {
    return {&things,
            things.types.empty() ? nullptr : things.types.data(),
            things.types.size(),
            things.generation,
            world.flags,
            world.gameData,
            world.modifierTable,
            world.monsters};
}

// Facing of a one-cell step (dx across, dy down).
constexpr std::uint16_t facingByStep[3][3] = {
    {160, 192, 224}, // dy = -1
    {128, 0, 0},     // dy = 0
    {96, 64, 32},    // dy = 1
};

} // namespace

namespace {

TypeInit readTypeInit(const qor::things::ThingType& type) {
    const auto init = type.field("INIT");
    if (!init)
        return {};
    const std::string_view value = *init;
    if (value == "GoldInit")
        return {TypeInit::Kind::Gold};
    if (value == "ChestInit" || value == "BreakInit")
        return {TypeInit::Kind::ChestOrBreak};
    if ((value.size() > 8 && value.starts_with("SkullInit")) ||
        (value.size() > 12 && value.starts_with("DirectionInit"))) {
        const auto after = afterFirstBlank(value);
        if (!after)
            return {};
        TypeTextScanner scan(*after);
        const auto dx = scan.readInt();
        const auto dy = dx ? scan.readInt() : std::nullopt;
        if (!dy || *dx < -1 || *dx > 1 || *dy < -1 || *dy > 1)
            return {};
        return {TypeInit::Kind::Facing, facingByStep[*dy + 1][*dx + 1]};
    }
    return {};
}

// Empties the cache's slots for a new key.
[[gnu::noinline]] void refillKeyCache(ObjectPrototypes& cache, const PrototypeKey& key,
                                      const qor::things::ThingDb& things) {
    cache.key = key;
    cache.prototypes.clear();
    cache.prototypes.resize(things.types.size());
    cache.fields.clear();
    cache.fields.resize(things.types.size());
}

// The cache's slots for the world's current key, emptied when it changed.
// Every object made asks, so the check stays inline and the refill apart.
inline void keyCache(ObjectPrototypes& cache, const World& world, const qor::things::ThingDb& things) {
    const PrototypeKey key = currentKey(world, things);
    if (!(key == cache.key) || cache.prototypes.size() != things.types.size() ||
        cache.fields.size() != things.types.size()) [[unlikely]]
        refillKeyCache(cache, key, things);
}

} // namespace

TypeFields readTypeFields(const qor::things::ThingType& type) {
    return {readTypeInit(type), type.lastField("XFER")};
}

TypeFields typeFields(World& world, const qor::things::ThingDb& things, const qor::things::ThingType& type) {
    ObjectPrototypes& cache = world.prototypes;
    const qor::things::ThingType* first = things.types.data();
    if (!cache.enabled || &type < first || &type >= first + things.types.size())
        return readTypeFields(type);
    keyCache(cache, world, things);
    auto& slot = cache.fields[static_cast<std::size_t>(&type - first)];
    if (!slot)
        slot = readTypeFields(type);
    return *slot;
}

void applyTypeInit(World& world, ServerObject& object, const qor::things::ThingType& type, bool firstTime) {
    applyTypeInit(world, object, readTypeInit(type), firstTime);
}

void applyTypeInit(World& world, ServerObject& object, const TypeInit& init, bool firstTime) {
    switch (init.kind) {
        case TypeInit::Kind::None:
            return;
        case TypeInit::Kind::Gold: {
            if (!firstTime || object.goldAmount != 0 || !world.rng)
                return;
            const auto players = world.playerObjects();
            double sum = 0;
            int count = 0;
            float total = 0;
            for (const ServerObject* p : *players) {
                if (p->flags & DESTROYED)
                    continue;
                total += p->experience;
                ++count;
            }
            sum = total;
            std::int64_t amount = 0;
            if (count > 0) {
                const float avg = static_cast<float>(sum / count);
                int lo = qor::floatToInt32(0.01 * avg);
                int hi = qor::floatToInt32(0.02 * avg);
                if (hi < lo)
                    std::swap(lo, hi); // negative experience: draw over the same span
                amount = static_cast<std::int64_t>(qor::uniformInt(*world.rng, lo, hi)) + hi;
            }
            amount += qor::uniformInt(*world.rng, 15, 30);
            object.goldAmount = static_cast<std::uint32_t>(amount);
            return;
        }
        case TypeInit::Kind::ChestOrBreak:
            if (!(object.stateBits & 0xE))
                object.stateBits |= 0x2;
            return;
        case TypeInit::Kind::Facing:
            object.facing = init.facing;
            return;
    }
}

void applyType(ServerObject& object, World& world, const qor::things::ThingDb& things, std::string_view typeName) {
    applyType(object, world, things, typeName, things.find(typeName));
}

const ServerObject* typePrototype(World& world, const qor::things::ThingDb& things, std::string_view typeName,
                                  const qor::things::ThingType* type) {
    ObjectPrototypes& cache = world.prototypes;
    if (!cache.enabled || !type)
        return nullptr;
    keyCache(cache, world, things);
    auto& slot = cache.prototypes[static_cast<std::size_t>(type - things.types.data())];
    if (!slot) {
        slot = std::make_unique<ServerObject>();
        setUpThingClass(*slot, things, typeName, world);
        ++cache.setUps;
    }
    return slot.get();
}

namespace {

// What creation does after the type's set-up or its prototype's copy.
void finishType(World& world, ServerObject& object, const qor::things::ThingDb& things,
                const qor::things::ThingType& type) {
    applyTypeInit(world, object, typeFields(world, things, type).init, true);
    if (object.classes & MISSILE) {
        object.damping = 1.0f;
        object.speed *= 2.0f;
    }
    object.subStepMotion = (object.classes & (MISSILE | MONSTER | PLAYER)) ? 1 : 0;
}

} // namespace

void applyType(ServerObject& object, World& world, const qor::things::ThingDb& things, std::string_view typeName,
               const qor::things::ThingType* type) {
    if (const ServerObject* prototype = typePrototype(world, things, typeName, type)) {
        const std::uint32_t id = object.id, scriptId = object.scriptId, linkId = object.linkId;
        const RecordPresence before(object);
        object = *prototype;
        noteCopy(world, before, object, id);
        object.id = id;
        object.scriptId = scriptId;
        object.linkId = linkId;
    } else {
        const RecordPresence before(object);
        type = setUpThingClass(object, things, typeName, world);
        noteCopy(world, before, object, object.id);
        if (!type) {
            object.subStepMotion = (object.classes & (MISSILE | MONSTER | PLAYER)) ? 1 : 0;
            return;
        }
    }
    finishType(world, object, things, *type);
}

void applyCopiedType(ServerObject& copy, World& world, const qor::things::ThingDb& things,
                     const qor::things::ThingType& type) {
    noteCopy(world, RecordPresence(), copy, copy.id);
    finishType(world, copy, things, type);
}

std::unique_ptr<ServerObject> makeDetachedObject(World& world, const qor::things::ThingDb& things,
                                                 std::string_view typeName) {
    auto object = std::make_unique<ServerObject>();
    applyType(*object, world, things, typeName);
    return object;
}

ServerObject* World::createObject(const qor::things::ThingDb& things, std::string_view typeName, float x, float y) {
    // A type the database lacks makes nothing: a typeless object has no
    // class and no shape, and nothing could handle it.
    if (!things.find(typeName))
        return nullptr;
    ServerObject temp;
    temp.id = newObjectId();
    // An object made while the game runs takes the next extent as its
    // extent too, so a save can name it and a load can find it again.
    temp.scriptId = temp.linkId = nextScriptId++;
    applyType(temp, *this, things, typeName);
    temp.timer = temp.createdFrame = frame;
    temp.x = temp.newX = temp.frameStartX = temp.prevX = x;
    temp.y = temp.newY = temp.frameStartY = temp.prevY = y;
    auto [slot, made] = objectSlot(temp.id);
    const RecordPresence before(*slot);
    *slot = std::move(temp);
    noteMove(*this, before, *slot);
    newObjectIds.push_back(slot->id);
    if (slot->classes & (MONSTER | PLAYER))
        noteWatchers(*slot);
    return slot;
}

ServerObject* World::spawnObject(const qor::things::ThingDb& things, std::string_view typeName, std::uint32_t atFrame,
                                 float x, float y) {
    if (!things.find(typeName))
        return nullptr;
    ServerObject* o = createObject(things, typeName, x, y);
    if (!o)
        return nullptr;
    o->timer = o->createdFrame = atFrame;
    o->newX = o->targetX = o->prevX = x;
    o->newY = o->targetY = o->prevY = y;
    o->flags &= ~(ACTIVE | DESTROYED | EQUIPPED | FALLING | IN_HOLE | ON_OBJECT | PENDING | STILL | SELECTED | MARKED);
    o->flags |= ACTIVE;
    if ((flags & (world_flag::Arena | world_flag::Quest)) == world_flag::Arena && !(o->classes & MISSILE) &&
        (atomIs(o->typeAtom, "Gold") || (o->classes & (FOOD | INFO_BOOK | WAND | WEAPON | ARMOR))))
        o->flags |= NO_COLLIDE;
    if (o->classes & MONSTER)
        seams->item->equipAll(*this, *o);
    return o;
}

} // namespace qor::server
