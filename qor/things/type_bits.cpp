#include "qor/things/type_bits.h"

#include "qor/things/name_hash.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace qor::things {

const std::array<TypeBitRow, 26> weaponTypeBits = {{
    {0x4, "Bow"},
    {0x8, "CrossBow"},
    {0x200, "Longsword"},
    {0x400, "GreatSword"},
    {0x800, "MorningStar"},
    {0x1000, "BattleAxe"},
    {0x2000, "OgreAxe"},
    {0x100, "Sword"},
    {0x4000, "WarHammer"},
    {0x40, "RoundChakram"},
    {0x80, "FanChakram"},
    {0x2, "Quiver"},
    {0x8000, "StaffWooden"},
    {0x10000, "SulphorousFlareWand"},
    {0x20000, "SulphorousShowerWand"},
    {0x80000, "LesserFireballWand"},
    {0x80000, "DemonsBreathWand"},
    {0x400000, "DeathRayWand"},
    {0x200000, "InfinitePainWand"},
    {0x100000, "FireStormWand"},
    {0x40000, "ForceWand"},
    {0x800000, "OblivionHalberd"},
    {0x1000000, "OblivionHeart"},
    {0x2000000, "OblivionWierdling"},
    {0x4000000, "OblivionOrb"},
    {0x1, "Flag"},
}};

const std::array<TypeBitRow, 26> armorTypeBits = {{
    {0x8000, "LeatherArmor"},   {0x10000, "ChainTunic"},    {0x20000, "Breastplate"},    {0x200000, "LeatherHelm"},
    {0x400000, "SteelHelm"},    {0x2000000, "SteelShield"}, {0x1000000, "WoodenShield"}, {0x400, "StreetShirt"},
    {0x4, "StreetPants"},       {0x1, "StreetSneakers"},    {0x40, "LeatherBoots"},      {0x80, "LeatherArmoredBoots"},
    {0x100, "PlateBoots"},      {0x8, "MedievalPants"},     {0x10, "LeatherLeggings"},   {0x20, "ChainLeggings"},
    {0x200, "PlateLeggings"},   {0x800, "MedievalShirt"},   {0x4000, "WizardRobe"},      {0x1000, "LeatherArmbands"},
    {0x2000, "PlateArms"},      {0x2, "MedievalCloak"},     {0x40000, "ChainCoif"},      {0x80000, "WizardHelm"},
    {0x100000, "ConjurerHelm"}, {0x800000, "OrnateHelm"},
}};

namespace {

std::uint32_t rowBit(const std::array<TypeBitRow, 26>& table, std::string_view name) {
    for (const TypeBitRow& row : table)
        if (row.name == name)
            return row.bit;
    return 0;
}

std::string_view rowName(const std::array<TypeBitRow, 26>& table, std::uint32_t bit) {
    for (const TypeBitRow& row : table)
        if (row.bit == bit)
            return row.name;
    return {};
}

// One installed list of derived types. Complete before it is published and
// never changed or freed afterwards, so readers need no lock.
struct Registry {
    DerivedTypePairs pairs;
    std::unordered_map<std::string, DerivedType, NameHash, std::equal_to<>> byName;
};

struct RegistryStore {
    std::mutex mutex;                           // serialises installations
    std::vector<std::unique_ptr<Registry>> all; // every registry ever built
    std::atomic<const Registry*> current{nullptr};
};

// Made on first use, destroyed with every registry when the process ends.
RegistryStore& store() {
    static RegistryStore instance;
    return instance;
}

const Registry* currentRegistry() {
    return store().current.load(std::memory_order_acquire);
}

} // namespace

std::uint32_t weaponFlag(std::string_view name) {
    if (std::uint32_t bit = rowBit(weaponTypeBits, name))
        return bit;
    const DerivedType* derived = derivedType(name);
    return derived ? derived->weaponBits : 0;
}

std::uint32_t armorFlag(std::string_view name) {
    if (std::uint32_t bit = rowBit(armorTypeBits, name))
        return bit;
    const DerivedType* derived = derivedType(name);
    return derived ? derived->armorBits : 0;
}

std::string_view weaponFlagName(std::uint32_t bit) {
    return rowName(weaponTypeBits, bit);
}

std::string_view armorFlagName(std::uint32_t bit) {
    return rowName(armorTypeBits, bit);
}

void setDerivedTypes(DerivedTypePairs&& pairs) {
    RegistryStore& s = store();
    std::lock_guard lock(s.mutex);
    if (pairs.empty()) {
        s.current.store(nullptr, std::memory_order_release);
        return;
    }
    for (const auto& registry : s.all)
        if (registry->pairs == pairs) {
            s.current.store(registry.get(), std::memory_order_release);
            return;
        }
    auto registry = std::make_unique<Registry>();
    registry->byName.reserve(pairs.size());
    for (const auto& [name, like] : pairs)
        registry->byName.try_emplace(name,
                                     DerivedType{like, rowBit(weaponTypeBits, like), rowBit(armorTypeBits, like)});
    registry->pairs = std::move(pairs);
    s.all.push_back(std::move(registry));
    s.current.store(s.all.back().get(), std::memory_order_release);
}

const DerivedType* derivedType(std::string_view name) {
    const Registry* registry = currentRegistry();
    if (!registry)
        return nullptr;
    auto it = registry->byName.find(name);
    return it == registry->byName.end() ? nullptr : &it->second;
}

DerivedTypePairs derivedTypes() {
    const Registry* registry = currentRegistry();
    return registry ? registry->pairs : DerivedTypePairs{};
}

} // namespace qor::things
