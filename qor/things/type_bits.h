#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::things {

// One weapon or armour object type and its bit in the 32-bit set.
struct TypeBitRow {
    std::uint32_t bit = 0;
    std::string_view name;
};

extern const std::array<TypeBitRow, 26> weaponTypeBits;
extern const std::array<TypeBitRow, 26> armorTypeBits;

// A type added by a content pack "like" an existing one; it borrows that
// type's bits (0 when `like` is not a stock weapon or armour type).
struct DerivedType {
    std::string like;
    std::uint32_t weaponBits = 0;
    std::uint32_t armorBits = 0;
};

// Bit of the row named exactly `name`, else of its derived type, else 0.
std::uint32_t weaponFlag(std::string_view name);
std::uint32_t armorFlag(std::string_view name);

// Name of the first row whose bit equals `bit`; empty when none does.
std::string_view weaponFlagName(std::uint32_t bit);
std::string_view armorFlagName(std::uint32_t bit);

using DerivedTypePairs = std::vector<std::pair<std::string, std::string>>; // (name, like)

// Installs the (name, like) pairs as the registry in force; an empty list
// removes it. Thread-safe against concurrent lookups.
void setDerivedTypes(DerivedTypePairs&& pairs);

// Lock-free lookups in the registry in force. Returned pointers and views stay
// valid until the process ends.
const DerivedType* derivedType(std::string_view name);
DerivedTypePairs derivedTypes();

} // namespace qor::things
