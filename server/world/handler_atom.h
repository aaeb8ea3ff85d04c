#pragma once

// Interned handler and type names. Every handler, type and script name an
// object holds is an atom: a stable pointer for the life of the process, so
// equal names compare by pointer, and the names the host dispatches on carry
// a small fixed id that switch statements use.
//
// The table is the one structure of the host shared across threads: lookups
// of existing names take no lock; adding a name takes the table's mutex.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace qor::server {

struct HandlerAtom {
    std::string name;
    std::uint64_t hash = 0;
    std::uint16_t id = 0;       // 1 to 134 for the seeded names, else 0
    std::uint8_t flameMark = 0; // the name ends in "FlameCleanse" (12 bytes or more)
    std::atomic<const HandlerAtom*> next{nullptr};

    std::string_view view() const noexcept { return name; }
};

// The atom of a name, interned when new; null for an empty name.
const HandlerAtom* handlerAtom(std::string_view name);
// Whether the atom's name equals text byte for byte; a null atom equals a
// null or empty text, a null text a null atom or one with an empty name.
bool atomIs(const HandlerAtom* atom, const char* text) noexcept;
// The name of an atom, empty for none.
inline std::string_view atomName(const HandlerAtom* atom) noexcept {
    return atom ? atom->view() : std::string_view{};
}
// The dispatch id of an atom, 0 for none.
inline std::uint16_t atomId(const HandlerAtom* atom) noexcept {
    return atom ? atom->id : 0;
}

// The table's hash: FNV-1a, 64-bit prime, with the table's own offset basis.
std::uint64_t atomHash(std::string_view name) noexcept;

// Ids of the seeded names that the host's code switches on.
namespace atom {
enum : std::uint16_t {
    // update handlers
    ArachnaphobiaUpdate = 1,
    BallUpdate,
    BlackPowderBarrelUpdate,
    BlackPowderBurnUpdate,
    BlowUpdate,
    BreakAndRemoveUpdate,
    BreakUpdate,
    ChakramInMotionUpdate,
    CrownUpdate,
    DeathBallFragmentUpdate,
    DeathBallUpdate,
    ElevatorShaftUpdate,
    ElevatorUpdate,
    ExpireUpdate,
    FistUpdate,
    FlagUpdate,
    FlameCleanseUpdate,
    GlyphChainUpdate,
    HarpoonUpdate,
    HomingProjectileUpdate,
    InvisiblePentagramUpdate,
    LifetimeUpdate,
    LoopAndDamageUpdate,
    MagicMissileUpdate,
    MeteorShowerUpdate,
    MeteorUpdate,
    MonsterGeneratorUpdate,
    MoonglowUpdate,
    MoverUpdate,
    ObeliskUpdate,
    OneSecondDieUpdate,
    OpenUpdate,
    PentagramUpdate,
    PixieUpdate,
    SelfDestructUpdate,
    SentryGlobeUpdate,
    SkullUpdate,
    SmallToxicCloudUpdate,
    SpellProjectileUpdate,
    SwitchUpdate,
    TelekinesisUpdate,
    ToggleUpdate,
    ToxicCloudUpdate,
    TrapDoorUpdate,
    TriggerUpdate,
    UndeadKillerUpdate,
    WaterBarrelUpdate,
    // collide handlers
    AnkhCollide = 48,
    ArrowCollide,
    AudioEventCollide,
    AwardSpellCollide,
    BallCollide,
    BearTrapCollide,
    BombCollide,
    BoomCollide,
    ChakramInMotionCollide,
    ChestCollide,
    CrownCollide,
    DamageCollide,
    DeathBallCollide,
    DeathBallFragmentCollide,
    DieCollide,
    DoorCollide,
    ExitCollide,
    FistCollide,
    FlagCollide,
    GlyphCollide,
    HarpoonCollide,
    HomeBaseCollide,
    ManaDrainCollide,
    MimicCollide,
    MonsterArrowCollide,
    MonsterCollide,
    MonsterGeneratorCollide,
    OwnCollide,
    PentagramCollide,
    PickupCollide,
    PixieCollide,
    PoisonGasTrapCollide,
    ProjectileCollide,
    SignCollide,
    SoulGateCollide,
    SparkExplosionCollide,
    SpellProjectileCollide,
    SpiderSpitCollide,
    TeleportWakeCollide,
    TrapDoorCollide,
    TriggerCollide,
    UndeadKillerCollide,
    WallReflectCollide,
    YellowStarShotCollide,
    // damage handlers
    ArmorDamage = 92,
    BallDamage,
    BlackPowderDamage,
    FlammableDamage,
    MechGolemDamage,
    MonsterGeneratorDamage,
    PlayerDamage,
    SkeletonDamage,
    WeaponDamage,
    // type names
    BlackPowder = 101,
    DeathBall,
    FishBig,
    FishSmall,
    GameBall,
    Glyph,
    GreenFrog,
    Dodariz,
    ImpShot,
    Magic,
    LargeFist,
    MediumFist,
    Meteor,
    Necromancer,
    PeriodicSpike,
    Pixie,
    PlayerStart,
    Polyp,
    PressurePlate,
    Rat,
    SmallFist,
    SmallToxicCloud,
    Spike,
    TelekinesisHand,
    TeleportPentagram,
    ThrowingStone,
    ToxicCloud,
    Trigger,
    WillOWisp,
    Crown,
    GameBallStart,
    GoldKey,
    SilverKey,
    ModeCollide = 134,
};
} // namespace atom

inline constexpr std::uint16_t seededAtomCount = 134;

} // namespace qor::server
