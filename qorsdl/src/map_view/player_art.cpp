#include "qorsdl/src/map_view/player_art.h"

#include "qor/tables/modifier_db.h"
#include "qor/things/thing_db.h"
#include "qor/things/type_bits.h"

#include <algorithm>

namespace qorsdl {
namespace {

constexpr std::uint32_t twoHanded = 0x7FFE40C;
constexpr std::uint32_t shieldBits = 0x3000000;
constexpr std::uint32_t fnvPrime = 0x01000193;

std::uint32_t byteSwap(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

void poison(ColourSet& set) {
    for (int slot = 1; slot <= 6; ++slot) {
        auto& g = set.bytes[static_cast<std::size_t>(slot) * 3 + 1];
        g = static_cast<std::uint8_t>(std::min<int>(g, 155) + 100);
    }
}

} // namespace

std::uint32_t modifierIds(const std::array<std::string, 4>& names, const qor::things::ModifierDb& modifiers) {
    std::uint32_t ids = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        std::uint32_t id = 255;
        if (!names[i].empty())
            if (const auto* m = modifiers.find(names[i]))
                id = m->id;
        ids |= id << (8 * i);
    }
    return ids;
}

bool applyItemColours(ColourSet& out, const qor::things::ItemDef& def, std::optional<std::uint32_t> ids,
                      const qor::things::ModifierDb& modifiers) {
    for (int slot = 1; slot <= 6; ++slot) {
        const auto& c = def.colours[static_cast<std::size_t>(slot - 1)];
        out.set(slot, c[0], c[1], c[2]);
    }
    if (ids)
        for (std::size_t kind = 0; kind < 4; ++kind) {
            const auto id = static_cast<std::uint8_t>((*ids >> (8 * kind)) & 0xFF);
            const auto* m = id == 255 ? nullptr : modifiers.byId(id);
            const int slot = def.colourSlots[kind];
            if (m && slot >= 1 && slot <= 6)
                out.set(slot, m->colour[0], m->colour[1], m->colour[2]);
        }
    return true;
}

bool tryItemColours(ColourSet& out, const qor::things::ItemDef* def, std::optional<std::uint32_t> ids,
                    const qor::things::ModifierDb& modifiers) {
    return def ? applyItemColours(out, *def, ids, modifiers) : false;
}

std::optional<ColourSet> itemColours(const TypeArt& art, std::optional<std::uint32_t> ids,
                                     const qor::things::ModifierDb& modifiers) {
    const auto* def = art.wornKind == 1 ? modifiers.weapon(art.name) : modifiers.armor(art.name);
    if (!def)
        return std::nullopt;
    ColourSet set;
    applyItemColours(set, *def, ids, modifiers);
    return set;
}

std::optional<ColourSet> typeLook(const TypeArt& art, std::optional<std::uint32_t> ids,
                                  const qor::things::ModifierDb& modifiers) {
    if (art.wornKind == 0)
        return std::nullopt;
    return itemColours(art, ids, modifiers);
}

ColourSet characterColours(const std::array<std::uint8_t, 15>& c) {
    ColourSet set;
    auto put = [&](int slot, int colour) {
        const auto at = static_cast<std::size_t>(colour - 1) * 3;
        set.set(slot, c[at], c[at + 1], c[at + 2]);
    };
    put(1, 1);
    put(2, 4);
    put(4, 5);
    put(5, 3);
    put(6, 2);
    return set;
}

ColourSet creatureColours(const std::array<std::uint8_t, 18>& c) {
    ColourSet set;
    for (int slot = 1; slot <= 6; ++slot) {
        const auto at = static_cast<std::size_t>(slot - 1) * 3;
        set.set(slot, c[at], c[at + 1], c[at + 2]);
    }
    return set;
}

LookColours drawableLookColours(const std::array<std::uint8_t, 15>* colours, std::uint8_t status,
                                const ModifierMap* armour, const ModifierMap* weapon) {
    LookColours out;
    if (!colours) {
        out.colours.bytes.fill(0);
        return out;
    }
    out.colours = characterColours(*colours);
    if (status & 4)
        poison(out.colours);
    out.present = true;
    out.armour = armour;
    out.weapon = weapon;
    return out;
}

LookColours recordLookColours(const RecordLook& look) {
    LookColours out;
    for (int slot = 1; slot <= 6; ++slot) {
        const auto& c = look.colours[static_cast<std::size_t>(slot - 1)];
        out.colours.set(slot, c[0], c[1], c[2]);
    }
    if (look.tint == 1)
        poison(out.colours);
    out.present = true;
    out.armour = &look.armourModifiers;
    out.weapon = &look.weaponModifiers;
    return out;
}

std::vector<PartLayer> layerFrames(const qor::things::DrawData& draw, const AnimState& state,
                                   const Equipment& equipment) {
    std::vector<PartLayer> layers;
    const auto& states = draw.playerStates;
    auto present = [&](std::size_t s) { return s < states.size() && states[s].has_value(); };
    std::size_t picked = state.state;
    if (!equipment.forced) {
        if (picked == 4 && equipment.motion < 0)
            picked = 53;
        if (!present(picked)) {
            picked = 0;
            if (!present(0))
                return layers;
        }
    } else if (!present(picked)) {
        return layers;
    }
    const auto& ps = *states[picked];
    if (ps.frameCount == 0)
        return layers;
    const auto slot = static_cast<std::size_t>(facingSlot(state.facing));
    const std::size_t n = partFrameIndex(static_cast<std::uint8_t>(ps.kind), ps.frameCount, ps.frameDelay, state);
    auto add = [&](const std::optional<qor::things::FacingFrames>& part, std::int32_t kind, std::uint32_t bit) {
        if (!part)
            return;
        const auto& list = (*part)[slot];
        if (list.empty())
            return;
        layers.push_back({list[std::min(n, list.size() - 1)], kind, bit});
    };
    const std::uint32_t order = equipment.forced ? equipment.forcedState : static_cast<std::uint32_t>(picked);
    const std::uint8_t f = state.facing;
    add(ps.naked, 0, 0);
    auto weapons = [&] {
        for (std::size_t a = 2; a < qor::things::weaponPartCount; ++a)
            if (equipment.weaponBits & (1u << a))
                add(ps.weaponParts[a], 2, 1u << a);
    };
    auto armour = [&] {
        const bool cloak = (equipment.armourBits & 0x2) != 0;
        const bool cloakFirst =
            cloak && (f == 6 || f == 7 || f == 8) && order != 6 && order != 35 && order != 39 && order != 40;
        if (cloakFirst)
            add(ps.armorParts[1], 1, 0x2);
        bool shieldAdded = false;
        const bool robe = (equipment.armourBits & (1u << 14)) != 0;
        for (std::size_t b = 0; b < qor::things::armorPartCount; ++b) {
            if (b == 1 || !(equipment.armourBits & (1u << b)))
                continue;
            if ((b == 10 || b == 11) && robe)
                continue;
            if ((b == 24 || b == 25) && (f == 0 || f == 3 || f == 6 || f == 7))
                continue;
            add(ps.armorParts[b], 1, 1u << b);
            shieldAdded = shieldAdded || b == 24 || b == 25;
        }
        if (cloak && !cloakFirst)
            add(ps.armorParts[1], 1, 0x2);
        if ((equipment.armourBits & shieldBits) && !shieldAdded) {
            const std::size_t b = (equipment.armourBits & (1u << 24)) ? 24 : 25;
            add(ps.armorParts[b], 1, 1u << b);
        }
    };
    if ((f == 0 || f == 1 || f == 2 || f == 3 || f == 6) && order != 37) {
        weapons();
        armour();
    } else {
        armour();
        weapons();
    }
    return layers;
}

std::vector<ColourSet> layerColours(const std::vector<PartLayer>& layers, const LookColours& look,
                                    const qor::things::ModifierDb& modifiers, std::int32_t flags,
                                    std::uint32_t selector) {
    std::vector<ColourSet> out;
    ColourSet set;
    const bool white = (selector & 1) != 0;
    auto flat = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        for (int slot = 1; slot <= 6; ++slot)
            set.set(slot, r, g, b);
    };
    auto flatF = [&] { white ? flat(255, 255, 255) : flat(0, 160, 255); };
    for (const auto& layer : layers) {
        if (layer.layerKind == 0) {
            if (flags & 0x800000)
                flatF();
            else if (flags & 0x2000000)
                flat(0, 160, 255);
            else if (look.present)
                set = look.colours;
        } else if (layer.layerKind == 1) {
            if (flags & 0x800000)
                flatF();
            else if (look.armour)
                if (const auto at = look.armour->find(layer.partBit); at != look.armour->end())
                    tryItemColours(set, modifiers.armor(qor::things::armorFlagName(layer.partBit)), at->second,
                                   modifiers);
        } else {
            if (flags & 0x2000000)
                flatF();
            else if (look.weapon)
                if (const auto at = look.weapon->find(layer.partBit); at != look.weapon->end())
                    tryItemColours(set, modifiers.weapon(qor::things::weaponFlagName(layer.partBit)), at->second,
                                   modifiers);
        }
        out.push_back(set);
    }
    return out;
}

std::vector<LookLayer> characterLayers(const qor::things::DrawData& draw, const AnimState& state,
                                       const Equipment& equipment, const LookColours& look,
                                       const qor::things::ModifierDb* modifiers, std::int32_t flags,
                                       std::uint32_t selector) {
    const std::vector<PartLayer> parts = layerFrames(draw, state, equipment);
    std::vector<ColourSet> colours;
    if (modifiers)
        colours = layerColours(parts, look, *modifiers, flags, selector);
    std::vector<LookLayer> out;
    out.reserve(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i)
        out.push_back({parts[i].image, i < colours.size() ? std::optional<ColourSet>(colours[i]) : std::nullopt});
    return out;
}

std::vector<LookLayer> lookLayers(const TypeArt& art, const RecordLook& look, const qor::things::ImageRef* image,
                                  ThingArt& thingArt, const qor::things::ModifierDb& modifiers, std::uint8_t facing,
                                  double time) {
    std::vector<LookLayer> out;
    if (look.kind == 3) {
        const TypeArt* player = thingArt.byName("NewPlayer");
        if (!player)
            return out;
        AnimState state;
        state.facing = facing;
        state.state = (look.weaponBits & 0x400) ? 38 : 0;
        state.now = time;
        state.animating = true;
        Equipment equipment;
        equipment.armourBits = look.armourBits;
        equipment.weaponBits = look.weaponBits;
        equipment.forcedState = 8;
        equipment.forced = true;
        const auto parts = layerFrames(player->draw, state, equipment);
        const auto colours = layerColours(parts, recordLookColours(look), modifiers, 0, 0);
        for (std::size_t i = 0; i < parts.size(); ++i)
            out.push_back({parts[i].image, colours[i]});
        return out;
    }
    if (!image)
        return out;
    LookLayer layer{*image, std::nullopt};
    if (look.kind == 2) {
        std::array<std::uint8_t, 18> six{};
        for (std::size_t i = 0; i < six.size(); ++i)
            six[i] = look.colours[i / 3][i % 3];
        layer.colours = creatureColours(six);
    } else if (art.wornKind != 0) {
        layer.colours = itemColours(art, look.itemModifiers, modifiers);
    }
    out.push_back(std::move(layer));
    return out;
}

RecordLook objectLook(const TypeArt& art, const qor::map::XferRecord* record, const std::vector<LookItem>& items,
                      const qor::things::ThingDb& things, const qor::things::ModifierDb& modifiers) {
    RecordLook look;
    auto coloursOf = [&](const qor::map::xfer::CreatureColours& c) {
        for (std::size_t i = 0; i < 6; ++i)
            look.colours[i] = {c[i].red, c[i].green, c[i].blue};
    };
    if (art.specialDraw == 3) {
        if (record)
            if (const auto* m = std::get_if<qor::map::xfer::Monster>(record); m && m->color) {
                look.kind = 2;
                coloursOf(*m->color);
                look.tint = m->poison;
            }
        return look;
    }
    if (art.specialDraw == 2) {
        const auto* npc = record ? std::get_if<qor::map::xfer::Npc>(record) : nullptr;
        if (!npc)
            return look;
        look.kind = 3;
        coloursOf(npc->color);
        look.tint = npc->poison;
        struct Entry {
            bool isWeapon;
            std::uint32_t subclass;
            std::uint32_t bit;
            std::uint32_t ids;
        };
        std::vector<Entry> accepted;
        bool haveShield = false, haveTwoHanded = false;
        for (const auto& item : items) {
            if (!item.equipped)
                continue;
            const auto* type = things.find(item.typeName);
            if (!type)
                continue;
            const std::uint32_t classes = type->classBits();
            const std::uint32_t sub = type->subclassBits();
            const std::uint32_t ids = item.modifiers ? modifierIds(*item.modifiers, modifiers) : 0xFFFFFFFFu;
            if (classes & (0x1000000u | 0x1000u)) {
                const bool two = (sub & twoHanded) != 0;
                if (two && haveShield)
                    continue;
                haveTwoHanded = haveTwoHanded || two;
                accepted.push_back({true, sub, qor::things::weaponFlag(item.typeName), ids});
            } else if (classes & 0x2000000u) {
                const bool shield = (sub & 0x2) != 0;
                if (shield && haveTwoHanded)
                    continue;
                haveShield = haveShield || shield;
                accepted.push_back({false, sub, qor::things::armorFlag(item.typeName), ids});
            }
        }
        std::vector<Entry> worn;
        auto eraseFirst = [&](auto pred) {
            const auto at = std::find_if(worn.begin(), worn.end(), pred);
            if (at != worn.end())
                worn.erase(at);
        };
        for (const auto& e : accepted) {
            if (!e.isWeapon) {
                eraseFirst([&](const Entry& w) { return !w.isWeapon && w.subclass == e.subclass; });
                worn.push_back(e);
                if (e.subclass & 0x2)
                    std::erase_if(worn, [](const Entry& w) { return w.isWeapon && (w.bit & twoHanded); });
                continue;
            }
            const bool bowLike = (e.subclass & 0xC) != 0;
            const bool quiver = (e.subclass & 0x2) != 0;
            if (!bowLike) {
                eraseFirst([](const Entry& w) { return w.isWeapon && w.bit == 0x2; });
                if (!quiver)
                    eraseFirst([](const Entry& w) { return w.isWeapon; });
            } else if (!quiver) {
                eraseFirst([](const Entry& w) { return w.isWeapon && w.bit != 0x2; });
            }
            worn.push_back(e);
            if (e.bit & twoHanded)
                std::erase_if(worn, [](const Entry& w) { return !w.isWeapon && (w.bit & shieldBits); });
        }
        for (const auto& e : worn) {
            if (e.isWeapon) {
                look.weaponBits |= e.bit;
                look.weaponModifiers.emplace(e.bit, e.ids);
            } else {
                look.armourBits |= e.bit;
                look.armourModifiers.emplace(e.bit, e.ids);
            }
        }
        return look;
    }
    if (art.wornKind != 0) {
        look.kind = 1;
        if (record) {
            const qor::map::xfer::ModifierNames* m = nullptr;
            if (const auto* w = std::get_if<qor::map::xfer::Weapon>(record))
                m = &w->modifiers;
            else if (const auto* a = std::get_if<qor::map::xfer::Armor>(record))
                m = &a->modifiers;
            else if (const auto* am = std::get_if<qor::map::xfer::Ammo>(record))
                m = &am->modifiers;
            else if (const auto* t = std::get_if<qor::map::xfer::Team>(record))
                m = &t->modifiers;
            if (m)
                look.itemModifiers =
                    modifierIds({m->effectiveness, m->material, m->enchantment1, m->enchantment2}, modifiers);
        }
    }
    return look;
}

std::uint32_t RecordLook::hash() const {
    if (kind == 0)
        return 0;
    std::uint32_t h = (static_cast<std::uint32_t>(kind) + 1) ^ 0x811C9DC5u;
    h *= fnvPrime;
    for (const auto& c : colours)
        h = (h ^ (static_cast<std::uint32_t>(c[0]) * 65536 + c[1] * 256u + c[2])) * fnvPrime;
    h = (h ^ static_cast<std::uint32_t>(tint)) * fnvPrime;
    h = (h ^ weaponBits) * fnvPrime;
    h = (h ^ armourBits) * fnvPrime;
    for (const auto* m : {&weaponModifiers, &armourModifiers})
        for (const auto& [key, value] : *m) {
            h = (h ^ key) * fnvPrime;
            h = (h ^ byteSwap(value)) * fnvPrime;
        }
    if (itemModifiers)
        h = (h ^ byteSwap(*itemModifiers)) * fnvPrime;
    return h == 0 ? 1 : h;
}

} // namespace qorsdl
