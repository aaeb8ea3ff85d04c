// Runs the map devices (steam pipes, sentry globes, shooting skulls,
// pentagrams, barrels, clouds, obelisks and the die handlers) for a few
// frames over objects whose numbers come from the input: positions, facings,
// flags, counters, angles, masses, partners, staff charges and game-data
// numbers of any value. Nothing may crash, hang or overflow.

#include "server/world/simulation.h"

#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
    add("Pipe", {"CLASS = OBSTACLE", "EXTENT = CIRCLE 5", "UPDATE = BlowUpdate"});
    add("Sentry", {"CLASS = OBSTACLE", "EXTENT = CIRCLE 8", "UPDATE = SentryGlobeUpdate"});
    add("Skull", {"CLASS = OBSTACLE", "EXTENT = CIRCLE 8", "UPDATE = SkullUpdate Bolt"});
    add("ArrowTrap1", {"CLASS = OBSTACLE", "EXTENT = CIRCLE 8", "UPDATE = SkullUpdate MercArcherArrow"});
    add("OddSkull", {"CLASS = OBSTACLE", "EXTENT = CIRCLE 8", "UPDATE = SkullUpdate Nothing"});
    add("Bolt", {"CLASS = MISSILE", "SPEED = 10", "EXTENT = CENTER"});
    add("MercArcherArrow", {"CLASS = MISSILE", "SPEED = 12", "EXTENT = CENTER"});
    add("Pentagram", {"CLASS = TRANSPORTER", "EXTENT = CIRCLE 20", "UPDATE = PentagramUpdate"});
    add("Hidden", {"CLASS = TRANSPORTER", "EXTENT = CIRCLE 20", "UPDATE = InvisiblePentagramUpdate"});
    add("PowderBarrel", {"CLASS = OBSTACLE", "EXTENT = CIRCLE 10", "UPDATE = BlackPowderBarrelUpdate"});
    add("SmallFlame", {"CLASS = FIRE", "EXTENT = CIRCLE 3"});
    add("MediumFlame", {"CLASS = FIRE", "EXTENT = CIRCLE 5"});
    add("ToxicCloud", {"UPDATE = ToxicCloudUpdate"});
    add("SmallToxicCloud", {"UPDATE = SmallToxicCloudUpdate"});
    add("Obelisk", {"CLASS = OBSTACLE", "EXTENT = CIRCLE 20", "UPDATE = ObeliskUpdate"});
    add("Polyp", {"CLASS = MONSTER", "HEALTH = 10", "UPDATE = LifetimeUpdate 2", "DIE = PolypDie"});
    add("Boulder", {"CLASS = OBSTACLE", "UPDATE = LifetimeUpdate 1", "DIE = BoulderDie"});
    add("Egg", {"CLASS = OBSTACLE", "UPDATE = LifetimeUpdate 1", "DIE = ImpEggDie"});
    add("Marker", {"CLASS = OBSTACLE", "UPDATE = LifetimeUpdate 1", "DIE = MarkerDie"});
    add("Spawner", {"CLASS = OBSTACLE", "UPDATE = LifetimeUpdate 1", "DIE = SpawnObjectDie SmallFlame"});
    for (const char* rock : {"BigRock", "MediumRock", "SmallRock"})
        add(rock, {"CLASS = OBSTACLE", "EXTENT = CIRCLE 3"});
    add("Ghoul", {"CLASS = MONSTER", "HEALTH = 90", "EXTENT = CIRCLE 10", "COLLIDE = MonsterCollide"});
    add("Crate", {"CLASS = OBSTACLE", "EXTENT = CIRCLE 5", "MASS = 2"});
    add("Hero", {"CLASS = PLAYER", "HEALTH = 150", "EXTENT = CIRCLE 10"});
    add("Staff", {"CLASS = WAND", "SUBCLASS = STAFF_FIREBALL"});
    add("OrbStaff", {"CLASS = WAND", "SUBCLASS = STAFF_OBLIVION_ORB"});
    db.buildIndex();
    return db;
}

// Reads the input front to back; past its end every read is 0.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(u16()) | static_cast<std::uint32_t>(u16()) << 16; }
    float f32() {
        const std::uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    bool empty() const { return at_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

constexpr std::array<const char*, 18> kinds = {"Pipe",      "Sentry", "Skull",        "ArrowTrap1", "OddSkull",
                                               "Pentagram", "Hidden", "PowderBarrel", "ToxicCloud", "SmallToxicCloud",
                                               "Obelisk",   "Polyp",  "Boulder",      "Egg",        "Marker",
                                               "Spawner",   "Ghoul",  "Crate"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qor::things::ThingDb things = makeThings();
    Input in(data, size);

    // Game-data numbers of any size (as integers, so the text reads back).
    std::string text;
    for (const char* key : {"ToxicCloudLifetime", "ArrowTrapDamage", "OblivionStaffRechargeRate", "WarriorMaxMana",
                            "WizardMaxMana", "ConjurerMaxMana"})
        text += std::string(key) + " = " + std::to_string(static_cast<std::int32_t>(in.u32())) + ";\n";
    const qor::things::GameData gameData(text);

    qor::server::Simulation::Options options;
    const std::uint8_t game = in.byte();
    options.flags = (game & 1 ? 0x1000u : 0u) | (game & 2 ? 0x2000u : 0u) | (game & 4 ? 0x800u : 0u);
    options.gameData = &gameData;
    qor::server::Simulation sim(things, options);
    qor::server::World& world = *sim.world;

    std::vector<std::uint32_t> ids;
    const std::uint32_t players = in.byte() % 3;
    for (std::uint32_t i = 0; i < players; ++i) {
        qor::server::ServerObject* p = world.createObject(things, "Hero", in.u16() % 2000 + 500, in.u16() % 2000 + 500);
        if (!p)
            continue;
        qor::server::PlayerData& d = p->playerData.make();
        d.slot = static_cast<std::uint8_t>(i);
        d.mana = in.u16();
        d.maxMana = in.u16();
        d.characterClass = in.byte();
        d.allClasses = in.byte() & 1;
        p->team = in.byte() % 3;
        qor::server::ServerObject* staff = world.createObject(things, in.byte() & 1 ? "OrbStaff" : "Staff", 0, 0);
        if (staff) {
            staff->chargePercent = static_cast<std::int32_t>(in.u32());
            staff->charges = in.byte();
            staff->maxCharges = in.byte();
            staff->modifiers = {255, 255, in.byte(), in.byte()};
            d.weaponId = staff->id;
        }
        ++world.playerListRevision;
        ids.push_back(p->id);
    }

    const std::uint32_t count = in.byte() % 24;
    for (std::uint32_t i = 0; i < count && !in.empty(); ++i) {
        const char* kind = kinds[in.byte() % kinds.size()];
        const float x = in.u16() % 2000 + 500;
        const float y = in.u16() % 2000 + 500;
        qor::server::ServerObject* o = world.spawnObject(things, kind, 1, x, y);
        if (!o)
            continue;
        o->facing = in.byte();
        o->flags ^= in.u32() & 0x0100'8061u; // ENABLED, DEAD, NO_COLLIDE, DESTROYED, BELOW
        o->param = static_cast<std::int32_t>(in.u32());
        o->timer = in.u32() & 0x3F;
        o->mass = in.f32();
        o->team = in.byte() % 3;
        o->ownerId = ids.empty() ? 0 : ids[in.byte() % ids.size()];
        if (o->sentryData)
            o->sentryData->values = {in.f32(), in.f32(), in.f32()};
        if (!o->transporterData && (o->classes & qor::server::object_class::TRANSPORTER))
            o->transporterData.make();
        if (o->transporterData) {
            const std::uint8_t pick = in.byte();
            o->transporterData->target = pick < ids.size() ? ids[pick] : pick;
            o->transporterData->touched = in.byte() & 1;
        }
        ids.push_back(o->id);
    }
    world.updateGrid();
    sim.run(1 + in.byte() % 48);
    return 0;
}
