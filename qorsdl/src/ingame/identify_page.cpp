#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/ingame/inventory.h"
#include "qorsdl/src/ingame/item_names.h"

#include "client/world.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

constexpr std::uint32_t kWand = 0x1000, kWeapon = 0x1000000, kArmor = 0x2000000;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

std::string fill(const std::string& format, std::initializer_list<std::string> arguments) {
    return fillPlaceholders(format, arguments.begin(), arguments.size());
}

} // namespace

float Inventory::effectOf(const qor::client::InventoryItem& item, int slot, std::string_view effect,
                          float fallback) const {
    if (slot < 0 || slot > 3)
        return fallback;
    const auto* m = modifiers_.byId(item.modifiers[static_cast<std::size_t>(slot)]);
    if (!m)
        return fallback;
    const auto it = m->amounts.find(effect);
    return it == m->amounts.end() ? fallback : it->second;
}

std::vector<std::string> Inventory::identifyLines(const qor::client::World& world) const {
    std::vector<std::string> lines;
    const auto found = world.inventory.find(identifyId);
    if (!identifyChosen || found == world.inventory.end())
        return lines;
    const auto& item = found->second;
    const bool typeExists = item.type != 0 && item.type <= things_.types.size();

    std::string durability = "GuiInv.c:IdentifyDurabilityIndestructable";
    if (item.maxDurabilityKnown && item.maxDurability != 0) {
        if (!item.durabilityKnown) {
            durability = "GuiInv.c:IdentifyDurabilityNoDamage";
        } else {
            const double cur = item.durability, max = item.maxDurability;
            if (cur == max)
                durability = "GuiInv.c:IdentifyDurabilityNoDamage";
            else if (cur >= max / 2)
                durability = "GuiInv.c:IdentifyDurabilitySlight";
            else if (cur >= max / 4)
                durability = "GuiInv.c:IdentifyDurabilityModerate";
            else
                durability = "GuiInv.c:IdentifyDurabilitySevere";
        }
    }
    lines.push_back(text(durability));
    lines.emplace_back();
    lines.push_back(fill(text("GuiInv.c:IdentifyWeight"), {std::to_string(weightOf(item.type))}));
    lines.emplace_back();

    enum class Next { Description, Nothing };
    auto specialAttributes = [&] {
        bool any = false;
        for (int slot = 2; slot < 4; ++slot) {
            const auto* m = modifiers_.byId(item.modifiers[static_cast<std::size_t>(slot)]);
            if (!m || m->identifyDesc.empty())
                continue;
            if (!any)
                lines.push_back(text("GuiInv.c:IdentifySpecialAttributes"));
            any = true;
            lines.push_back("  " + text(m->identifyDesc));
        }
        if (any)
            lines.emplace_back();
    };
    auto unidentified = [&] {
        lines.push_back(text("GuiInv.c:IdentifySpecialAttributes"));
        lines.push_back(text("GuiInv.c:IdentifyUnknown"));
    };
    auto armourLines = [&](const qor::things::ItemDef& def, std::uint32_t subclasses) {
        const long long figure = armourFigure(effectOf(item, 0, "ArmorMultiplierEffect", 1) * def.armorValue * 1000.0f);
        if (subclasses & 0x2)
            lines.push_back(text("guiinv.c:ArmorValueLabelNA"));
        else
            lines.push_back(fill(text("guiinv.c:ArmorValueLabel"), {std::to_string(figure)}));
        lines.emplace_back();
        specialAttributes();
    };
    Next next = Next::Description;
    const TypeArt* art = artOf(item.type);
    if (!art) {
        next = typeExists ? Next::Description : Next::Nothing;
    } else if (art->classes & (kWand | kWeapon)) {
        const std::string& name = things_.types[item.type - 1u].name;
        if (!typeExists) {
            unidentified();
        } else if (art->classes & kArmor) {
            if (const auto* def = modifiers_.armor(name))
                armourLines(*def, art->subclasses);
            else
                unidentified();
        } else if (const auto* def = modifiers_.weapon(name)) {
            const float m = effectOf(item, 0, "DamageMultiplierEffect", 1);
            const float fire = std::max({0.0f, effectOf(item, 2, "FireEffect", 0), effectOf(item, 3, "FireEffect", 0)});
            const float lightning =
                std::max({0.0f, effectOf(item, 2, "LightningEffect", 0), effectOf(item, 3, "LightningEffect", 0)});
            float total = ((static_cast<float>(world.strength) - static_cast<float>(def->requiredStrength)) *
                               def->damageCoefficient +
                           static_cast<float>(def->damageMin)) *
                              m +
                          lightning + fire;
            const float base = static_cast<float>(def->damageMin) * m;
            float strengthPart = total - base - fire - lightning;
            if (strengthPart < 0) {
                strengthPart = 0;
                total = base + fire + lightning;
            }
            if (art->subclasses & 0xC) {
                lines.push_back(text("guiinv.c:WeaponDamageLabelNA"));
            } else {
                lines.push_back(fill(text("guiinv.c:WeaponDamageLabel"), {formatHundredths(total)}));
                lines.push_back("  " + fill(text("guiinv.c:BaseDamageLabel"), {formatHundredths(base)}));
                lines.push_back("  " + fill(text("guiinv.c:StrengthDamageLabel"), {formatHundredths(strengthPart)}));
                if (fire > 0)
                    lines.push_back("  " + fill(text("guiinv.c:FireDamageLabel"), {formatHundredths(fire)}));
                if (lightning > 0)
                    lines.push_back("  " + fill(text("guiinv.c:ElectricalDamageLabel"), {formatHundredths(lightning)}));
            }
            lines.emplace_back();
            specialAttributes();
        } else {
            unidentified();
        }
    } else if (art->classes & kArmor) {
        const auto* def = typeExists ? modifiers_.armor(things_.types[item.type - 1u].name) : nullptr;
        if (def)
            armourLines(*def, art->subclasses);
        else
            unidentified();
    }
    if (next == Next::Description && typeExists) {
        const auto& type = things_.types[item.type - 1u];
        std::string key;
        if (auto description = type.field("DESCRIPTION"))
            key = std::string(*description);
        else if (weightOf(item.type) != 0)
            key = "thing.db:" + type.name + "Description";
        if (!key.empty())
            lines.push_back(text(key));
    }
    return lines;
}

void Inventory::drawIdentifyPage(SDL_Renderer* renderer, const qor::client::World& world, float x, float y,
                                 float scale) {
    fillScaled(renderer, x + 11, y + 15, 200, 200, scale, 0, 0, 0, 255);
    if (!font_)
        return;
    const int size = font_->sizeForHeight(6, 10, scale);
    const auto found = world.inventory.find(identifyId);
    auto drawWrapped = [&](const std::string& text, float width, float left, float top) {
        const auto wrapped = font_->wrap(text, size, width * scale);
        for (std::size_t i = 0; i < wrapped.size(); ++i)
            font_->draw(wrapped[i], size, kWhite, left * scale, (top + 10 * static_cast<float>(i)) * scale);
    };
    if (!identifyChosen || found == world.inventory.end()) {
        drawWrapped(text("thing.db:IdentifyDescription"), 140, x + 66, y + 15);
        return;
    }
    const auto& item = found->second;
    const std::string name =
        names ? names->tooltip(identifyId, item.type, item.modifiers, world, ItemNames::Request{}) : std::string();
    drawWrapped(text("GuiInv.c:IdentifyItem") + ' ' + name, 140, x + 66, y + 15);
    drawItemIcon(renderer, item.type, item.modifiers, x + 36, y + 40, scale);
    float at = y + 65;
    for (const std::string& line : identifyLines(world)) {
        if (line.empty()) {
            at += 10;
            continue;
        }
        for (const std::string& part : font_->wrap(line, size, 148 * scale)) {
            if (at + 10 > y + 205)
                return;
            font_->draw(part, size, kWhite, (x + 58) * scale, at * scale);
            at += 10;
        }
    }
}

} // namespace qorsdl
