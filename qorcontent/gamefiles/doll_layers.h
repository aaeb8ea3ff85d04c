#pragma once
// The character's picture as the game's character creator draws it: a body
// image and three pieces of clothing from the image bag, each tinted by the
// material numbers of its pixels with the character's colours. The clothes'
// colour numbers name modifier.bin's "UserColor" records, so a content pack
// that changes those changes every character's clothes.

#include "qorcontent/gamefiles/character_file.h"

#include "qor/tables/modifier_db.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace videotools::content {

// A layer's tint: entry k for material k + 1, entry 6 also for every
// material above 7.
using MaterialColours = std::array<CharacterColour, 7>;

struct DollLayer {
    // The image's name in the image bag.
    std::string name;
    MaterialColours colours{};

    bool operator==(const DollLayer&) const = default;
};

// The colour of clothes colour number `number`: modifier.bin's
// "UserColor<number + 1>" record; black without a table or without the
// record.
CharacterColour userColour(const qor::things::ModifierDb* table, int number);

// Body, shoes, pants and shirt, the order they are drawn in. Without a table
// (or without a piece's armour definition) the clothes are white.
std::array<DollLayer, 4> characterLayers(const CharacterFile& character, const qor::things::ModifierDb* table);

// Tints in place each RGBA pixel whose material number is not 0: red, green
// and blue become value * colour / 256. Only the pixels both planes cover
// change; alpha never does.
void tintByMaterial(std::span<std::uint8_t> pixels, std::span<const std::uint8_t> materials,
                    const MaterialColours& colours);

} // namespace videotools::content
