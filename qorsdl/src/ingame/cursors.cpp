#include "qorsdl/src/ingame/cursors.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/sprite_cache.h"

#include "qor/strings/string_table.h"
#include "qor/strings/text_conversion.h"

#include <array>
#include <cmath>
#include <string>

namespace qorsdl {
namespace {

struct CursorInfo {
    const char* name;
    const char* word; // null: no label
    float dx, dy;
};

constexpr std::array<CursorInfo, kCursorKinds> kCursors{{
    {"CursorSelect", nullptr, 0, 0},
    {"CursorGrab", "GRAB", -10, -10},
    {"CursorPickup", "PICKUP", -15, 10},
    {"CursorTrade", "SHOPKEEPER", -25, -10},
    {"CursorTalk", "TALK", -15, -10},
    {"CursorTarget", nullptr, 0, 0},
    {"CursorIdentify", "IDENTIFY", -15, 24},
    {"CursorIdentifyNo", "IDENTIFY", -15, 24},
    {"CursorRepair", "REPAIR", -15, -10},
    {"CursorCreateGame", nullptr, 0, 0},
    {"CursorBusy", nullptr, 0, 0},
    {"CursorBuy", nullptr, 0, 0},
    {"CursorSell", nullptr, 0, 0},
    {"CursorUse", "USE", -10, 10},
    {"CursorMove", nullptr, 0, 0},
    {"CursorPickupFar", nullptr, 0, 0},
    {"CursorCaution", nullptr, 0, 0},
}};

constexpr std::uint32_t kMonster = 0x2, kPlayer = 0x4, kFood = 0x10, kImmobile = 0x400000, kPickup = 0x80000000;
constexpr std::uint32_t kShopkeeper = 0x8, kUseable = 0x80;

} // namespace

Cursors::Cursors(const qor::things::ThingDb& things, SpriteCache& sprites, Font* font,
                 const qor::strings::StringTable* strings)
    : sprites_(sprites), font_(font), strings_(strings), images_(things) {}

const qor::things::ImageRecord* Cursors::find(int kind) const {
    if (kind < 0 || kind >= kCursorKinds)
        return nullptr;
    return images_.find(kCursors[static_cast<std::size_t>(kind)].name);
}

std::string Cursors::label(const char* word) const {
    if (strings_) {
        if (auto text = strings_->text(std::string("guicursor.c:") + word))
            return qor::strings::toUtf8(*text);
        if (auto text = strings_->text(word))
            return qor::strings::toUtf8(*text);
    }
    return word;
}

void Cursors::draw(SDL_Renderer* renderer, int kind, int frame, CursorTint tint, float x, float y, float scale) {
    const qor::things::ImageRecord* record = find(kind);
    if (!record)
        record = find(static_cast<int>(CursorKind::CursorSelect));
    if (record) {
        const qor::things::ImageRef* image = nullptr;
        if (record->animation && !record->animation->frames.empty()) {
            const auto& frames = record->animation->frames;
            const int count = static_cast<int>(frames.size());
            int index = 0;
            if (kind == static_cast<int>(CursorKind::CursorMove)) {
                index = frame < 0 ? 0 : (frame >= count ? count - 1 : frame);
            } else {
                const std::uint64_t t = SDL_GetTicks();
                index = static_cast<int>((t * 30 / 1000) / (record->animation->frameDelay + 1u) %
                                         static_cast<std::uint64_t>(count));
            }
            image = &frames[static_cast<std::size_t>(index)];
        } else if (record->image) {
            image = &*record->image;
        }
        if (Sprite* sprite = image ? sprites_.get(*image) : nullptr) {
            const SDL_FRect to{x + (sprite->offsetX - 64) * scale, y + (sprite->offsetY - 64) * scale,
                               sprite->width * scale, sprite->height * scale};
            if (tint.on && sprite->texture)
                SDL_SetTextureColorMod(sprite->texture, tint.r, tint.g, tint.b);
            drawSprite(renderer, sprite, nullptr, &to);
            if (tint.on && sprite->texture)
                SDL_SetTextureColorMod(sprite->texture, 255, 255, 255);
        }
    }
    if (!font_ || kind < 0 || kind >= kCursorKinds)
        return;
    const CursorInfo& info = kCursors[static_cast<std::size_t>(kind)];
    if (!info.word)
        return;
    const int size = font_->sizeForHeight(6, 10.0f, scale);
    font_->draw(label(info.word), size, 0xFF00FFFFu, x + info.dx * scale, y + info.dy * scale);
}

int moveCursorFrame(bool forceRun, float mouseX, float mouseY, float screenW, float screenH) {
    const float dx = mouseX - screenW * 0.5f;
    const float dy = mouseY - screenH * 0.5f;
    const float a = (std::atan2(dy, dx) + 6.2831855f) * 128.0f / 3.1415927f + 0.5f;
    const int d = static_cast<int>(std::floor(a));
    int direction = (d >> 3) & 31;
    if (dx * dx + dy * dy > 10000.0f || forceRun)
        direction += 32;
    return direction;
}

int facingDirection(std::optional<int> yOverride, float fromX, float fromY, float toX, float toY) {
    const double dx = static_cast<double>(toX) - fromX;
    const double dy = (yOverride ? static_cast<double>(*yOverride) : static_cast<double>(toY)) - fromY;
    const double v = (std::atan2(dy, dx) + 6.2831854820251465) * 40.7436637878418 + 0.5;
    const auto n = static_cast<long long>(std::trunc(v));
    return static_cast<int>(((n % 256) + 256) % 256);
}

int cursorRule(const CursorTarget& target, const CursorFlags& flags) {
    if (flags.blocked)
        return 0;
    const std::uint32_t t = target.classes, s = target.subclasses;
    const std::int64_t d2 = target.distance2;
    bool talk = false, trade = false, useTest = false;
    if (t & kMonster) {
        if (s & kShopkeeper) {
            trade = true;
            talk = (target.state & 0x10) != 0;
        } else if (target.state & 0x10) {
            talk = true;
        } else {
            useTest = true;
        }
    } else if ((t & (kPlayer | kImmobile)) != 0) {
        useTest = true;
    }
    if (useTest) {
        if ((t & kImmobile) && (s & kUseable) && (target.state & 0xC) == 0)
            return d2 > 5624 ? 0 : (target.usable ? 6 : 0);
        if (!target.closedMimic || d2 > 5624)
            return 0;
        return target.usable && (target.state & 0xC) == 0 ? 6 : 0;
    }
    if ((t & kPickup) && !flags.dragging) {
        if (d2 > 5624)
            return 2;
        return flags.mayTake ? 1 : 3;
    }
    if (d2 > 15624 || flags.tradeOpen)
        return 0;
    return talk ? 4 : (trade ? 5 : 0);
}

std::uint32_t itemClassMask(std::uint32_t classes, std::uint8_t subclass, std::uint32_t allowedClasses) {
    if (classes & 0x3001000u)
        return allowedClasses;
    if (classes & kFood)
        return (subclass & 0x20) ? 0xFFFFFFFEu : 0xFFFFFFFFu;
    return 0xFFFFFFFFu;
}

bool canTakeItem(std::uint8_t mask, int playerClass, bool isGlyph, bool soloOrQuest, bool override) {
    if (soloOrQuest)
        return true;
    if (isGlyph)
        return playerClass == 1;
    if (override)
        return true;
    if (playerClass < 0 || playerClass >= 8)
        return false;
    return (mask >> playerClass) & 1;
}

} // namespace qorsdl
