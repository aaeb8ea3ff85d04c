#include "qorsdl/src/spells/spell_gestures.h"

#include "qor/things/spells.h"
#include "qor/things/thing_db.h"
#include "qorsdl/src/draw/sprite.h"
#include "qorsdl/src/draw/sprite_cache.h"

#include <string_view>

namespace qorsdl {
namespace {

struct PhonemeRow {
    std::uint8_t slot;
    std::uint16_t male, female;
};
// By phoneme: the gesture slot it lights and its sounds. Phoneme 4 (the
// grid's centre) is silent and lights the north place.
constexpr std::array<PhonemeRow, 9> kPhonemes{{
    {0, 193, 201},
    {1, 186, 194},
    {2, 187, 195},
    {3, 192, 200},
    {1, 0, 0},
    {4, 188, 196},
    {5, 191, 199},
    {6, 190, 198},
    {7, 189, 197},
}};
constexpr std::array<std::string_view, 8> kGestureNames{"SpellGestureNW", "SpellGestureN", "SpellGestureNE",
                                                        "SpellGestureW",  "SpellGestureE", "SpellGestureSW",
                                                        "SpellGestureS",  "SpellGestureSE"};
constexpr std::array<std::array<float, 2>, 8> kOffsets{
    {{-35, -35}, {0, -50}, {35, -35}, {-50, 0}, {50, 0}, {-35, 35}, {0, 50}, {35, 35}}};

} // namespace

std::uint16_t phonemeSound(std::uint8_t phoneme, bool female) {
    if (phoneme >= kPhonemes.size())
        return 0;
    return female ? kPhonemes[phoneme].female : kPhonemes[phoneme].male;
}

SpellGestures::SpellGestures(const qor::things::ThingDb& things) {
    for (const auto& record : things.spells) {
        const auto id = qor::things::spellId(record.name);
        if (!id || *id >= kSpells)
            continue;
        auto& list = phonemes[*id];
        list.clear();
        for (const auto p : record.phonemes)
            list.push_back(static_cast<std::uint8_t>(p));
    }
    for (std::size_t i = 0; i < kGestureNames.size(); ++i)
        for (const auto& image : things.images) {
            if (image.name != kGestureNames[i])
                continue;
            if (image.image)
                gestures[i] = *image.image;
            else if (image.animation && !image.animation->frames.empty())
                gestures[i] = image.animation->frames.front();
            break;
        }
}

void SpellGestures::start(std::uint8_t spellId, std::uint32_t tick) {
    spell = spellId;
    cursor = 0;
    next = tick;
}

void SpellGestures::reset() {
    spell = 0;
    lit.fill(0);
}

void SpellGestures::step(std::uint32_t now, bool female, const std::function<void(std::uint16_t)>& playSound) {
    for (auto& t : lit)
        if (t != 0 && now > t + kLitTicks)
            t = 0;
    if (spell == 0 || spell >= kSpells)
        return;
    const auto& list = phonemes[spell];
    if (cursor < list.size()) {
        if (now < next)
            return;
        const std::uint8_t p = list[cursor];
        if (const std::uint16_t sound = phonemeSound(p, female); sound != 0 && playSound)
            playSound(sound);
        if (p < kPhonemes.size())
            lit[kPhonemes[p].slot] = now == 0 ? 1 : now;
        next = now + kPhonemeGap;
        ++cursor;
        if (cursor < list.size())
            return;
    }
    spell = 0;
}

std::vector<int> SpellGestures::litSlots(std::uint32_t now) const {
    std::vector<int> slots;
    for (int i = 0; i < 8; ++i)
        if (lit[i] != 0 && now <= lit[i] + kLitTicks)
            slots.push_back(i);
    return slots;
}

void SpellGestures::draw(SDL_Renderer* renderer, SpriteCache& sprites, float zoom, int width, int height,
                         std::uint32_t now) const {
    if (!renderer || zoom <= 0)
        return;
    for (const int i : litSlots(now)) {
        if (!gestures[i])
            continue;
        Sprite* s = sprites.get(*gestures[i]);
        if (!s)
            continue;
        s->scaleMode = s->hd ? SDL_SCALEMODE_LINEAR : (zoom >= 1 ? SDL_SCALEMODE_NEAREST : SDL_SCALEMODE_LINEAR);
        const SDL_FRect dest{
            (kOffsets[i][0] - 16 + s->offsetX + static_cast<float>(width) / (2 * zoom)) * zoom,
            (kOffsets[i][1] - 41 + s->offsetY + static_cast<float>(height) / (2 * zoom)) * zoom,
            s->width * zoom,
            s->height * zoom,
        };
        drawSprite(renderer, s, nullptr, &dest);
    }
}

} // namespace qorsdl
