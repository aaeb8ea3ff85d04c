#include "server/world/handler_atom.h"

#include <array>
#include <cstring>
#include <deque>
#include <mutex>

namespace qor::server {

namespace {

constexpr std::array<std::string_view, seededAtomCount> seededNames = {
    "ArachnaphobiaUpdate",
    "BallUpdate",
    "BlackPowderBarrelUpdate",
    "BlackPowderBurnUpdate",
    "BlowUpdate",
    "BreakAndRemoveUpdate",
    "BreakUpdate",
    "ChakramInMotionUpdate",
    "CrownUpdate",
    "DeathBallFragmentUpdate",
    "DeathBallUpdate",
    "ElevatorShaftUpdate",
    "ElevatorUpdate",
    "ExpireUpdate",
    "FistUpdate",
    "FlagUpdate",
    "FlameCleanseUpdate",
    "GlyphChainUpdate",
    "HarpoonUpdate",
    "HomingProjectileUpdate",
    "InvisiblePentagramUpdate",
    "LifetimeUpdate",
    "LoopAndDamageUpdate",
    "MagicMissileUpdate",
    "MeteorShowerUpdate",
    "MeteorUpdate",
    "MonsterGeneratorUpdate",
    "MoonglowUpdate",
    "MoverUpdate",
    "ObeliskUpdate",
    "OneSecondDieUpdate",
    "OpenUpdate",
    "PentagramUpdate",
    "PixieUpdate",
    "SelfDestructUpdate",
    "SentryGlobeUpdate",
    "SkullUpdate",
    "SmallToxicCloudUpdate",
    "SpellProjectileUpdate",
    "SwitchUpdate",
    "TelekinesisUpdate",
    "ToggleUpdate",
    "ToxicCloudUpdate",
    "TrapDoorUpdate",
    "TriggerUpdate",
    "UndeadKillerUpdate",
    "WaterBarrelUpdate",
    "AnkhCollide",
    "ArrowCollide",
    "AudioEventCollide",
    "AwardSpellCollide",
    "BallCollide",
    "BearTrapCollide",
    "BombCollide",
    "BoomCollide",
    "ChakramInMotionCollide",
    "ChestCollide",
    "CrownCollide",
    "DamageCollide",
    "DeathBallCollide",
    "DeathBallFragmentCollide",
    "DieCollide",
    "DoorCollide",
    "ExitCollide",
    "FistCollide",
    "FlagCollide",
    "GlyphCollide",
    "HarpoonCollide",
    "HomeBaseCollide",
    "ManaDrainCollide",
    "MimicCollide",
    "MonsterArrowCollide",
    "MonsterCollide",
    "MonsterGeneratorCollide",
    "OwnCollide",
    "PentagramCollide",
    "PickupCollide",
    "PixieCollide",
    "PoisonGasTrapCollide",
    "ProjectileCollide",
    "SignCollide",
    "SoulGateCollide",
    "SparkExplosionCollide",
    "SpellProjectileCollide",
    "SpiderSpitCollide",
    "TeleportWakeCollide",
    "TrapDoorCollide",
    "TriggerCollide",
    "UndeadKillerCollide",
    "WallReflectCollide",
    "YellowStarShotCollide",
    "ArmorDamage",
    "BallDamage",
    "BlackPowderDamage",
    "FlammableDamage",
    "MechGolemDamage",
    "MonsterGeneratorDamage",
    "PlayerDamage",
    "SkeletonDamage",
    "WeaponDamage",
    "BlackPowder",
    "DeathBall",
    "FishBig",
    "FishSmall",
    "GameBall",
    "Glyph",
    "GreenFrog",
    "Dodariz",
    "ImpShot",
    "Magic",
    "LargeFist",
    "MediumFist",
    "Meteor",
    "Necromancer",
    "PeriodicSpike",
    "Pixie",
    "PlayerStart",
    "Polyp",
    "PressurePlate",
    "Rat",
    "SmallFist",
    "SmallToxicCloud",
    "Spike",
    "TelekinesisHand",
    "TeleportPentagram",
    "ThrowingStone",
    "ToxicCloud",
    "Trigger",
    "WillOWisp",
    "Crown",
    "GameBallStart",
    "GoldKey",
    "SilverKey",
    "ModeCollide",
};

constexpr std::size_t bucketCount = 4096;

// Created on first use and never destroyed: atoms must outlive every object
// that points at them, including objects destroyed during static teardown.
struct AtomTable {
    std::array<std::atomic<const HandlerAtom*>, bucketCount> buckets{};
    std::mutex mutex;
    std::deque<HandlerAtom> atoms;

    const HandlerAtom* find(std::string_view name, std::uint64_t hash) const {
        const HandlerAtom* a = buckets[hash & (bucketCount - 1)].load(std::memory_order_acquire);
        for (; a; a = a->next.load(std::memory_order_acquire))
            if (a->hash == hash && a->name == name)
                return a;
        return nullptr;
    }

    // Caller holds the mutex.
    const HandlerAtom* add(std::string_view name, std::uint64_t hash, std::uint16_t id) {
        HandlerAtom& a = atoms.emplace_back();
        a.name.assign(name);
        a.hash = hash;
        a.id = id;
        a.flameMark = name.size() >= 12 && name.ends_with("FlameCleanse") ? 1 : 0;
        auto& head = buckets[hash & (bucketCount - 1)];
        a.next.store(head.load(std::memory_order_relaxed), std::memory_order_relaxed);
        head.store(&a, std::memory_order_release);
        return &a;
    }
};

AtomTable& table() {
    static AtomTable* t = [] {
        auto* created = new AtomTable;
        std::lock_guard lock(created->mutex);
        for (std::size_t i = 0; i < seededNames.size(); ++i)
            created->add(seededNames[i], atomHash(seededNames[i]), static_cast<std::uint16_t>(i + 1));
        return created;
    }();
    return *t;
}

} // namespace

std::uint64_t atomHash(std::string_view name) noexcept {
    std::uint64_t h = 0x14650FB0739D0383ull;
    for (unsigned char c : name) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    return h;
}

const HandlerAtom* handlerAtom(std::string_view name) {
    if (name.empty())
        return nullptr;
    AtomTable& t = table();
    const std::uint64_t hash = atomHash(name);
    if (const HandlerAtom* found = t.find(name, hash))
        return found;
    std::lock_guard lock(t.mutex);
    if (const HandlerAtom* found = t.find(name, hash))
        return found;
    return t.add(name, hash, 0);
}

bool atomIs(const HandlerAtom* atom, const char* text) noexcept {
    if (!atom)
        return !text || !*text;
    if (!text)
        return atom->name.empty();
    // Most names asked about differ from the atom's in the first byte: that
    // answers without measuring the text (an empty name's first byte is its
    // terminator).
    if (atom->name[0] != *text)
        return false;
    return atom->name == text;
}

} // namespace qor::server
