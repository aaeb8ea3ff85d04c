#include "testdata/bot_arena.h"

#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"

#include <vector>

namespace qor::testdata {

namespace {

constexpr std::uint32_t kWizardSpell = 1u << 25;
constexpr std::uint32_t kConjurerSpell = 1u << 26;
constexpr std::uint32_t kOffensive = 0x20;

} // namespace

qor::things::ThingDb botArenaThings() {
    ThingDbBuilder b;
    // A type without a collide handler never collides: players of such a type
    // would walk through each other, and blows, missiles and flags would pass
    // them by.
    b.addTypeOfClass("NewPlayer", "PLAYER + COMPLEX", {"EXTENT = CIRCLE 10", "SPEED = 6", "COLLIDE = PlayerCollide"});
    b.addTypeOfClass("PlayerFemale", "PLAYER + COMPLEX",
                     {"EXTENT = CIRCLE 10", "SPEED = 6", "COLLIDE = PlayerCollide"});
    // Not IMMOBILE: an immobile type that never collides is static scenery,
    // kept out of the world's objects, and the world would find no start.
    b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("RedPotion", "FOOD + SIMPLE",
                     {"SUBCLASS = POTION + HEALTH_POTION", "WEIGHT = 1", "USE = PotionUse 20", "EXTENT = CIRCLE 5"});
    // A fireball of a higher spell level is a type of its own.
    for (const char* missile :
         {"Fireball", "StrongFireball", "TitanFireball", "SmallFist", "MediumFist", "LargeFist", "Meteor"})
        b.addTypeOfClass(missile, "MISSILE", {"SPEED = 20", "EXTENT = CENTER", "COLLIDE = SparkExplosionCollide 30"});
    // Magic missiles steer toward a target and burst on it.
    b.addTypeOfClass(
        "MagicMissile", "MISSILE",
        {"SUBCLASS = MAGIC", "SPEED = 20", "EXTENT = CENTER", "COLLIDE = BoomCollide", "UPDATE = MagicMissileUpdate"});
    b.addTypeOfClass("Flag", "FLAG + COMPLEX", {"EXTENT = CIRCLE 8", "UPDATE = FlagUpdate", "COLLIDE = FlagCollide"});
    b.addFloor("Plain");
    b.addWall("Stone", 1, 20);
    using qor::things::Phoneme;
    // Each spell its own gestures: a chant is read back by its gestures, and
    // spells that shared them would all be cast as one.
    struct Spell {
        std::uint32_t id;
        std::uint8_t cost;
        std::uint32_t flags;
        std::vector<Phoneme> phonemes;
    } spells[] = {
        {27, 30, kWizardSpell | kOffensive, {Phoneme::Down, Phoneme::Down, Phoneme::Up}},              // fireball
        {50, 15, kWizardSpell | kOffensive, {Phoneme::Left, Phoneme::Up, Phoneme::Right}},             // magic missile
        {29, 60, kConjurerSpell | kOffensive, {Phoneme::Up, Phoneme::Up, Phoneme::Down}},              // fist
        {52, 40, kConjurerSpell | kOffensive, {Phoneme::DownLeft, Phoneme::Down, Phoneme::DownRight}}, // meteor
        {41, 20, kConjurerSpell, {Phoneme::Up, Phoneme::Down}},                                        // lesser heal
    };
    for (const Spell& s : spells) {
        qor::things::SpellRecord& r = b.addSpell(s.id, s.cost);
        r.flags = s.flags;
        r.phonemes = s.phonemes;
    }
    return b.parsed();
}

const char* const botArenaGameData = R"(
WarriorMaxHealth = 150
WarriorMaxMana = 0
WarriorMaxStrength = 125
WarriorMaxSpeed = 30000
WizardMaxHealth = 75
WizardMaxMana = 150
WizardMaxStrength = 45
WizardMaxSpeed = 30000
ConjurerMaxHealth = 100
ConjurerMaxMana = 125
ConjurerMaxStrength = 80
ConjurerMaxSpeed = 30000
BaseHealth = 50
BaseMana = 20
BaseStrength = 30
BaseSpeed = 30000
XPTable = 0 0 100 300 700 1500 3000 6000 12000 24000 48000
FireballSpeedCoeff = 1 1 1 1 1
MagicMissileCount = 2 3 4 5 6
MagicMissileDamage = 12
MagicMissileSplashDamage = 6
MagicMissileRange = 40
MagicMissilePushRange = 30
MagicMissileForce = 2
)";

MapBuilder openArena(std::uint8_t cells) {
    MapBuilder map;
    for (std::uint8_t x = 0; x < cells; ++x)
        for (std::uint8_t y = 0; y < cells; ++y)
            map.addFloor(x, y, 0);
    return map;
}

std::filesystem::path writeArena(const MapBuilder& map, const qor::things::ThingDb& things,
                                 const std::filesystem::path& folder, const std::string& name) {
    std::filesystem::create_directories(folder / name);
    const std::filesystem::path path = folder / name / (name + ".map");
    qor::map::writeMapFile(path, map.build(), things, testKeyTable());
    return path;
}

} // namespace qor::testdata
