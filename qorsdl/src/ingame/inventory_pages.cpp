#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/ingame/inventory.h"
#include "qorsdl/src/ingame/item_names.h"

#include "client/world.h"
#include "qor/strings/string_table.h"
#include "qor/tables/game_data.h"

#include <bit>
#include <cmath>
#include <string>

namespace qorsdl {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr const char* kClassNames[] = {"Warrior", "Wizard", "Conjurer"};

int classIndex(std::uint8_t playerClass) {
    return playerClass > 2 ? 2 : playerClass;
}

// Nearest integer, halves away from zero, kept inside the int range.
long long nearest(double v) {
    if (!(v > -9e18 && v < 9e18))
        return 0;
    return std::llround(v);
}

} // namespace

long long armourFigure(float thousandths) {
    return nearest(static_cast<double>(thousandths + 0.5f));
}

namespace {

std::string fill(const std::string& format, std::initializer_list<std::string> arguments) {
    return fillPlaceholders(format, arguments.begin(), arguments.size());
}

} // namespace

std::string Inventory::titledName(const qor::client::World& world, std::uint16_t playerId) const {
    const auto it = world.players.find(playerId);
    if (it == world.players.end())
        return {};
    const std::string className = kClassNames[classIndex(it->second.playerClass)];
    std::string title = className;
    const std::string titleKey = "experience:" + className + std::to_string(world.level);
    if (strings_ && strings_->text(titleKey))
        title = text(titleKey);
    std::string format = text("GuiInv.c:ElaborateNameFormat");
    if (format.empty() && !(strings_ && strings_->text("GuiInv.c:ElaborateNameFormat")))
        format = "%s the %s";
    std::string out;
    int conversions = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%') {
            std::size_t j = i + 1;
            if (j < format.size() && format[j] == 'l')
                ++j;
            if (j < format.size() && (format[j] == 's' || format[j] == 'S')) {
                out += conversions++ == 0 ? it->second.name : title;
                i = j;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

Inventory::ClassMaxima Inventory::classMaxima(const qor::client::World& world, int playerClass) const {
    ClassMaxima m;
    if (gameData) {
        const std::string c = kClassNames[classIndex(static_cast<std::uint8_t>(playerClass < 0 ? 2 : playerClass))];
        const auto flags = static_cast<std::uint32_t>(gameFlags);
        m.health = qor::things::gameNumber(gameData, c + "MaxHealth", flags, 0) * world.statMultipliers[0];
        m.mana = qor::things::gameNumber(gameData, c + "MaxMana", flags, 0) * world.statMultipliers[1];
        m.speed = qor::things::gameNumber(gameData, c + "MaxSpeed", flags, 0) * world.statMultipliers[3];
        m.strength = qor::things::gameNumber(gameData, c + "MaxStrength", flags, 0) * world.statMultipliers[2];
    }
    for (float* v : {&m.health, &m.mana, &m.speed, &m.strength})
        if (!(*v >= 1))
            *v = 1;
    return m;
}

void Inventory::statLine(SDL_Renderer* renderer, float x, float tx, float& line, const std::string& key,
                         std::array<std::uint8_t, 3> background, bool hasMaximum, float maximum, float current,
                         float limit, std::array<std::uint8_t, 3> maximumColour,
                         std::array<std::uint8_t, 3> currentColour, const std::string& right, int leftNumber,
                         float scale, int large, int small) {
    font_->draw(text(key), large, kWhite, tx * scale, line * scale);
    fillScaled(renderer, x + 73, line, 90, 10, scale, background[0], background[1], background[2], 255);
    auto width = [limit](float v) {
        const double w = std::floor(90.0 * static_cast<double>(v) / static_cast<double>(limit));
        return w > 0 && w < 1e6 ? static_cast<float>(w) : 0.0f;
    };
    if (hasMaximum)
        fillScaled(renderer, x + 73, line, width(maximum), 10, scale, maximumColour[0], maximumColour[1],
                   maximumColour[2], 255);
    fillScaled(renderer, x + 73, line, width(current), 10, scale, currentColour[0], currentColour[1], currentColour[2],
               255);
    const float rw = font_->measure(right, small) / scale;
    font_->draw(right, small, kWhite, (tx + 193 - rw) * scale, (line + 1) * scale);
    font_->draw(std::to_string(leftNumber), small, kWhite, (x + 58) * scale, (line + 1) * scale);
    line += 11;
}

void Inventory::drawStatsPage(SDL_Renderer* renderer, const qor::client::World& world, std::uint16_t playerId, float x,
                              float y, float scale) {
    const auto player = world.players.find(playerId);
    if (player == world.players.end() || !font_)
        return;
    const int large = font_->sizeForHeight(6, 10, scale), small = font_->sizeForHeight(6, 8, scale);
    const float tx = x + 13;
    float line = y + 38;
    fillScaled(renderer, x + 11, y + 15, 200, 200, scale, 0, 0, 0, 255);
    font_->draw(fill(text("GuiInv.c:StatsLevel"), {std::to_string(world.level)}), large, kWhite, tx * scale,
                line * scale);
    line += 11;
    if (gameFlags & 0x800) {
        const float next = qor::things::gameNumber(gameData, "XPTable", static_cast<std::uint32_t>(gameFlags),
                                                   static_cast<std::size_t>(world.level) + 1);
        const long long threshold = std::isfinite(next) ? static_cast<long long>(next) : 0;
        font_->draw(fill(text("GuiInv.c:StatsEXP"), {std::to_string(world.experience), std::to_string(threshold)}),
                    large, kWhite, tx * scale, line * scale);
    }
    line += 22;
    const std::string minmax = text("GuiInv.c:MinMaxFormat");
    const int cls = classIndex(player->second.playerClass);
    const ClassMaxima own = classMaxima(world, cls), warrior = classMaxima(world, 0);
    const ClassMaxima conjurer = classMaxima(world, 2);
    auto num = [](double v) { return std::to_string(nearest(v)); };

    statLine(renderer, x, tx, line, "GuiInv.c:StatsHealth", {100, 0, 0}, true, world.maxHealth, world.health,
             own.health, {255, 128, 128}, {255, 0, 0}, fill(minmax, {std::to_string(world.maxHealth), num(own.health)}),
             world.health, scale, large, small);
    if (cls != 0 || allClassMaxima) {
        const float limit = allClassMaxima ? conjurer.mana : own.mana;
        statLine(renderer, x, tx, line, "GuiInv.c:StatsMana", {0, 0, 140}, true, world.maxMana, world.mana, limit,
                 {0, 160, 255}, {0, 0, 255}, fill(minmax, {std::to_string(world.maxMana), num(limit)}), world.mana,
                 scale, large, small);
    }
    const float strengthLimit = allClassMaxima ? warrior.strength : own.strength;
    statLine(renderer, x, tx, line, "GuiInv.c:StatsStrength", {115, 115, 115}, false, 0, world.strength, strengthLimit,
             {0, 0, 0}, {212, 212, 212}, fill(minmax, {std::to_string(world.strength), num(strengthLimit)}),
             world.strength, scale, large, small);
    const long long speedPercent = nearest(world.speed * 100.0 / warrior.speed + 0.5);
    const long long ownPercent = nearest(own.speed * 100.0 / warrior.speed);
    statLine(renderer, x, tx, line, "GuiInv.c:StatsSpeed", {240, 180, 42}, false, 0, world.speed, own.speed, {0, 0, 0},
             {255, 255, 0}, fill(minmax, {std::to_string(speedPercent), std::to_string(ownPercent)}),
             static_cast<int>(speedPercent), scale, large, small);

    line += 11;
    const std::string armourLabel = text("GuiInv.c:StatsArmorLabel");
    font_->draw(armourLabel, large, kWhite, tx * scale, line * scale);
    const float W = font_->measure(armourLabel, large) / scale;
    const float armour = std::bit_cast<float>(world.armourValue);
    font_->draw(fill(minmax, {std::to_string(armourFigure(1000.0f * armour)), "1000"}), large, kWhite,
                (tx + W + 5) * scale, line * scale);
    line += 11;
    long long weight = 0;
    for (const auto& slot : grid.slots) {
        if (slot.ids.empty())
            continue;
        const auto it = world.inventory.find(slot.ids.front());
        if (it != world.inventory.end())
            weight += static_cast<long long>(weightOf(it->second.type)) * static_cast<long long>(slot.ids.size());
    }
    const std::string weightLabel = text("GuiInv.c:DollWeight");
    font_->draw(weightLabel, large, kWhite, (tx + W - font_->measure(weightLabel, large) / scale) * scale,
                line * scale);
    font_->draw(fill(minmax, {std::to_string(weight), std::to_string(world.carryCapacity)}), large,
                world.carryCapacity >= weight ? kWhite : 0xFF0000FFu, (tx + W + 5) * scale, line * scale);
}

void Inventory::drawJournalPage(SDL_Renderer* renderer, const qor::client::World& world, float x, float y,
                                float scale) {
    fillScaled(renderer, x, y, 260, 150, scale, 0, 0, 0, 255);
    if (!font_)
        return;
    const int large = font_->sizeForHeight(6, 10, scale);
    float top = y - static_cast<float>(scroll);
    int total = 0;
    for (const auto& entry : world.journal) {
        std::uint32_t colour = 0xFF00FF00u;
        std::string label;
        switch (entry.kind) {
            case 1:
                colour = kWhite;
                break;
            case 2:
                colour = 0xFF0000FFu;
                label = text("Journal:QuestLabel");
                break;
            case 4:
                colour = 0xFF737373u;
                label = text("Journal:CompletedLabel");
                break;
            case 8:
                colour = 0xFF00FFFFu;
                label = text("Journal:HintLabel");
                break;
            default:
                break;
        }
        const std::string body = text("Journal:" + entry.name);
        const auto lines = font_->wrap(label + ' ' + body, large, 240 * scale);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const float lineTop = top + 10 * static_cast<float>(i);
            if (lineTop + 10 > y && lineTop < y + 150)
                font_->draw(lines[i], large, colour, (x + 10) * scale, lineTop * scale);
        }
        const int h = 10 * static_cast<int>(lines.size());
        top += static_cast<float>(h + 10);
        total += h + 10;
    }
    journalHeight = total;
}

} // namespace qorsdl
