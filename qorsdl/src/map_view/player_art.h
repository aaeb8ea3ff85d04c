#pragma once

#include "qorsdl/src/draw/colour_set.h"
#include "qorsdl/src/draw/thing_art.h"

#include "qor/map/xfer_record.h"
#include "qor/things/images.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qor::things {
class ModifierDb;
struct ItemDef;
} // namespace qor::things

namespace qorsdl {

// Part bit mask -> the four modifier ids of that piece (kind i in bits 8i to
// 8i + 7; 255 none).
using ModifierMap = std::map<std::uint32_t, std::uint32_t>;

// How a placed thing is dressed: 0 nothing, 1 an item with its modifiers,
// 2 a creature with its colours, 3 a character with colours and equipment.
struct RecordLook {
    std::uint8_t kind = 0;
    std::array<std::array<std::uint8_t, 3>, 6> colours{}; // slots 1 to 6
    std::int32_t tint = 0;                                // 1: poisoned
    std::uint32_t weaponBits = 0;
    std::uint32_t armourBits = 0;
    ModifierMap weaponModifiers;
    ModifierMap armourModifiers;
    std::optional<std::uint32_t> itemModifiers;

    // A 32-bit key of the look; 0 only for kind 0.
    std::uint32_t hash() const;
};

struct LookColours {
    ColourSet colours;
    bool present = false;
    const ModifierMap* armour = nullptr;
    const ModifierMap* weapon = nullptr;
};

struct Equipment {
    std::uint32_t armourBits = 0;
    std::uint32_t weaponBits = 0;
    std::int32_t motion = 0; // negative while sneaking
    std::uint8_t forcedState = 0;
    bool forced = false;
};

struct PartLayer {
    qor::things::ImageRef image;
    std::int32_t layerKind = 0; // 0 body, 1 armour, 2 weapon
    std::uint32_t partBit = 0;
};

struct LookLayer {
    qor::things::ImageRef image;
    std::optional<ColourSet> colours;
};

// One inventory item offered to objectLook.
struct LookItem {
    std::string typeName;
    std::uint8_t equipped = 0;
    std::optional<std::array<std::string, 4>> modifiers;
};

std::uint32_t modifierIds(const std::array<std::string, 4>& names, const qor::things::ModifierDb& modifiers);
bool applyItemColours(ColourSet& out, const qor::things::ItemDef& def, std::optional<std::uint32_t> ids,
                      const qor::things::ModifierDb& modifiers);
bool tryItemColours(ColourSet& out, const qor::things::ItemDef* def, std::optional<std::uint32_t> ids,
                    const qor::things::ModifierDb& modifiers);
std::optional<ColourSet> itemColours(const TypeArt& art, std::optional<std::uint32_t> ids,
                                     const qor::things::ModifierDb& modifiers);
std::optional<ColourSet> typeLook(const TypeArt& art, std::optional<std::uint32_t> ids,
                                  const qor::things::ModifierDb& modifiers);
ColourSet characterColours(const std::array<std::uint8_t, 15>& colours);
ColourSet creatureColours(const std::array<std::uint8_t, 18>& colours);
// A drawable's colours: its five character colours, its status byte (value 4:
// poisoned) and its armour and weapon maps; none gives an empty set.
LookColours drawableLookColours(const std::array<std::uint8_t, 15>* colours, std::uint8_t status,
                                const ModifierMap* armour, const ModifierMap* weapon);
LookColours recordLookColours(const RecordLook& look);

std::vector<PartLayer> layerFrames(const qor::things::DrawData& draw, const AnimState& state,
                                   const Equipment& equipment);
std::vector<ColourSet> layerColours(const std::vector<PartLayer>& layers, const LookColours& look,
                                    const qor::things::ModifierDb& modifiers, std::int32_t flags,
                                    std::uint32_t selector);
// A character's layer images for one request, the i-th with the colour set
// its kind takes from the look; without the modifier table, no sets.
std::vector<LookLayer> characterLayers(const qor::things::DrawData& draw, const AnimState& state,
                                       const Equipment& equipment, const LookColours& look,
                                       const qor::things::ModifierDb* modifiers, std::int32_t flags,
                                       std::uint32_t selector);
std::vector<LookLayer> lookLayers(const TypeArt& art, const RecordLook& look, const qor::things::ImageRef* image,
                                  ThingArt& thingArt, const qor::things::ModifierDb& modifiers, std::uint8_t facing,
                                  double time);

// What a placed object wears, read from its record and inventory.
RecordLook objectLook(const TypeArt& art, const qor::map::XferRecord* record, const std::vector<LookItem>& items,
                      const qor::things::ThingDb& things, const qor::things::ModifierDb& modifiers);

} // namespace qorsdl
