#include "qorcontent/gamefiles/doll_layers.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace videotools::content {

namespace {

constexpr CharacterColour kWhite{255, 255, 255};

// The positions of colourSlots in an armour definition.
enum ModifierKind : std::size_t { effectiveness = 0, material = 1, primaryEnchantment = 2, secondaryEnchantment = 3 };

struct Pairing {
    ModifierKind kind;
    ClothesColour clothes;
};

struct Piece {
    std::string_view name;
    std::array<Pairing, 2> pairs;
    std::size_t pairCount;
};

// Drawn in this order, after the body.
constexpr std::array<Piece, 3> kPieces{{
    {"StreetSneakers", {{{material, shoesColour}, {effectiveness, shoeTrimColour}}}, 2},
    {"StreetPants", {{{material, pantsColour}, {}}}, 1},
    {"StreetShirt", {{{material, shirtColour}, {primaryEnchantment, shirtTrimColour}}}, 2},
}};

} // namespace

CharacterColour userColour(const qor::things::ModifierDb* table, int number) {
    if (!table)
        return {0, 0, 0};
    const std::string name = "UserColor" + std::to_string(static_cast<long long>(number) + 1);
    const qor::things::Modifier* record = table->find(name);
    return record ? record->colour : CharacterColour{0, 0, 0};
}

std::array<DollLayer, 4> characterLayers(const CharacterFile& character, const qor::things::ModifierDb* table) {
    const qor::player::FileInfo& info = character.fileInfo;
    const std::string sex = info.sex != 0 ? "Female" : "Male";
    const auto& c = info.colours;

    std::array<DollLayer, 4> layers;
    DollLayer& body = layers[0];
    body.name = sex + (c[hairColour] == c[skinColour] ? "Bald" : "") + "Base";
    body.colours = {kWhite,         c[hairColour],     c[goateeColour], c[skinColour],
                    c[beardColour], c[mustacheColour], c[skinColour]};

    for (std::size_t i = 0; i < kPieces.size(); ++i) {
        const Piece& piece = kPieces[i];
        DollLayer& layer = layers[i + 1];
        layer.name = sex + std::string(piece.name);
        layer.colours.fill(kWhite);
        const qor::things::ItemDef* def = table ? table->armor(piece.name) : nullptr;
        if (!def)
            continue;
        for (std::size_t k = 0; k < def->colours.size(); ++k)
            layer.colours[k + 1] = def->colours[k];
        for (std::size_t p = 0; p < piece.pairCount; ++p) {
            const std::uint8_t slot = def->colourSlots[piece.pairs[p].kind];
            if (slot >= 1 && slot <= 6)
                layer.colours[slot] = userColour(table, info.clothes[piece.pairs[p].clothes]);
        }
    }
    return layers;
}

void tintByMaterial(std::span<std::uint8_t> pixels, std::span<const std::uint8_t> materials,
                    const MaterialColours& colours) {
    const std::size_t n = std::min(pixels.size() / 4, materials.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t m = materials[i];
        if (m == 0)
            continue;
        const CharacterColour& colour = colours[m <= 7 ? m - 1 : 6];
        std::uint8_t* p = pixels.data() + i * 4;
        for (std::size_t ch = 0; ch < 3; ++ch)
            p[ch] = static_cast<std::uint8_t>((unsigned{p[ch]} * colour[ch]) >> 8);
    }
}

} // namespace videotools::content
