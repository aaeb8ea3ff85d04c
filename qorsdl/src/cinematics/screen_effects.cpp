// The screen effects: four slots of fades, black screens and widescreen
// bars, stepped once a tick into the draw lists of the world pass (under the
// interface) and the screen pass (over everything), and drawn from them.

#include "qorsdl/src/cinematics/cinematics.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qorsdl {

namespace {

constexpr int kFadeRange = 0xFF0000;

// The bars' full height in 16.16 reference pixels.
int fullBars(int referenceHeight) {
    return (referenceHeight * 16 / 100) * 65536;
}

void runOnce(std::function<void()>& f) {
    std::function<void()> taken = std::move(f);
    f = nullptr;
    if (taken)
        taken();
}

// Darkening by subtraction takes the grey level from every channel; a
// renderer that refuses the mode (the software one) darkens with black at
// that alpha, which gives the same picture over an opaque frame.
SDL_BlendMode subtractMode() {
    static const SDL_BlendMode mode =
        SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_REV_SUBTRACT,
                                   SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
    return mode;
}

void darken(SDL_Renderer* renderer, int level, int width, int height) {
    const auto v = static_cast<Uint8>(std::min(level, 255));
    if (SDL_SetRenderDrawBlendMode(renderer, subtractMode())) {
        SDL_SetRenderDrawColor(renderer, v, v, v, 255);
    } else {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, v);
    }
    const SDL_FRect all{0, 0, static_cast<float>(width), static_cast<float>(height)};
    SDL_RenderFillRect(renderer, &all);
}

void drawList(SDL_Renderer* renderer, const std::vector<Cinematics::EffectDraw>& list, int width, int height,
              int referenceHeight) {
    if (renderer == nullptr || list.empty())
        return;
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    for (const Cinematics::EffectDraw& d : list) {
        if (d.kind == Cinematics::kFadeToBlack && d.value > 0) {
            darken(renderer, d.value, width, height);
        } else if (d.kind == Cinematics::kBars && d.value > 0 && referenceHeight > 0) {
            const float b = std::roundf(static_cast<float>(d.value) * h / static_cast<float>(referenceHeight));
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            const SDL_FRect bars[2] = {{0, 0, w, b}, {0, h - b, w, b}};
            SDL_RenderFillRects(renderer, bars, 2);
        } else if (d.kind == Cinematics::kBlack) {
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            const SDL_FRect all{0, 0, w, h};
            SDL_RenderFillRect(renderer, &all);
        }
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

} // namespace

std::optional<std::size_t> Cinematics::freeSlot() const {
    for (std::size_t i = 0; i < kSlots; ++i)
        if (!(effects_[i].flags & kInUse))
            return i;
    return std::nullopt;
}

std::optional<std::size_t> Cinematics::findEffect(std::uint8_t kind) const {
    for (std::size_t i = 0; i < kSlots; ++i)
        if ((effects_[i].flags & kInUse) && effects_[i].kind == kind)
            return i;
    return std::nullopt;
}

bool Cinematics::barsShown() const {
    return findEffect(kBars).has_value() || findEffect(kBarsRetracting).has_value();
}

bool Cinematics::endEffects(std::uint8_t kind) {
    bool found = false;
    for (ScreenEffect& e : effects_) {
        if (!(e.flags & kInUse) || e.kind != kind)
            continue;
        found = true;
        e.flags &= ~kInUse;
        runOnce(e.onEnd);
    }
    return found;
}

void Cinematics::startFadeToBlack(int ticks, bool overInterface, std::function<void()> onEnd) {
    endEffects(kFadeToBlack);
    const auto slot = freeSlot();
    if (!slot || ticks < 1) {
        // Nothing to wait for: whoever waits for the dark gets it now.
        runOnce(onEnd);
        return;
    }
    ScreenEffect& e = effects_[*slot];
    e.remaining = ticks;
    e.value = 0;
    e.kind = kFadeToBlack;
    e.flags = overInterface ? kInUse | kScreenPass : kInUse;
    e.step = kFadeRange / ticks;
    e.latched = 0;
    e.onEnd = std::move(onEnd);
}

bool Cinematics::startFadeFromBlack(int ticks, bool overInterface, std::function<void()> onEnd) {
    endEffects(kFadeFromBlack);
    const auto slot = freeSlot();
    if (!slot || ticks < 1) {
        runOnce(onEnd);
        return false;
    }
    ScreenEffect& e = effects_[*slot];
    e.remaining = ticks;
    e.value = 0;
    e.kind = kFadeFromBlack;
    e.flags = overInterface ? kInUse | kScreenPass : kInUse;
    e.step = kFadeRange / ticks;
    e.latched = 0;
    e.onEnd = std::move(onEnd);
    return endEffects(kBlack);
}

void Cinematics::startBlack(bool overInterface) {
    const auto slot = freeSlot();
    if (!slot)
        return;
    ScreenEffect& e = effects_[*slot];
    e.remaining = 0;
    e.value = 0;
    e.step = 0;
    e.latched = 0;
    e.flags = overInterface ? kInUse | kPersistent | kScreenPass : kInUse | kPersistent;
    e.onEnd = nullptr;
    e.kind = kBlack;
}

bool Cinematics::startBars() {
    const auto slot = freeSlot();
    if (!slot)
        return false;
    ScreenEffect& e = effects_[*slot];
    e.flags = kInUse | kPersistent;
    e.remaining = kBarGrowTicks;
    e.value = 0;
    e.latched = 0;
    e.onEnd = nullptr;
    e.kind = kBars;
    e.step = fullBars(referenceHeight_) / kBarGrowTicks;
    return true;
}

bool Cinematics::retractBars() {
    const auto slot = freeSlot();
    if (!slot)
        return false;
    ScreenEffect& e = effects_[*slot];
    e.flags = kInUse;
    e.remaining = kBarRetractTicks;
    e.value = fullBars(referenceHeight_);
    e.latched = 0;
    e.onEnd = nullptr;
    e.kind = kBarsRetracting;
    e.step = e.value / kBarRetractTicks;
    return true;
}

void Cinematics::stepEffects(bool screenPass) {
    const int mask = screenPass ? kInUse | kScreenPass : kInUse;
    std::vector<EffectDraw>& list = screenPass ? screenEffectList_ : worldEffectList_;
    list.clear();
    for (ScreenEffect& e : effects_) {
        if ((e.flags & (kInUse | kScreenPass)) != mask)
            continue;
        switch (e.kind) {
            case kFadeToBlack:
                list.push_back({kFadeToBlack, (e.value >> 16) & 0xFF});
                e.value += e.step;
                break;
            case kFadeFromBlack:
                list.push_back({kFadeToBlack, 255 - ((e.value >> 16) & 0xFF)});
                e.value += e.step;
                break;
            case kBars:
                if (e.remaining != 0)
                    e.value += e.step;
                list.push_back({kBars, e.value >> 16});
                break;
            case kBarsRetracting:
                if (e.latched == 0) {
                    endEffects(kBars);
                    e.latched = 1;
                }
                e.value -= e.step;
                list.push_back({kBars, e.value >> 16});
                break;
            case kBlack:
                list.push_back({kBlack, 0});
                break;
            default:
                break;
        }
        if (e.remaining < 1) {
            if (e.flags & kPersistent)
                continue;
            e.flags &= ~mask;
            runOnce(e.onEnd);
        } else {
            --e.remaining;
        }
    }
}

void Cinematics::drawWorldEffects(SDL_Renderer* renderer, int width, int height) {
    if (mapDrawn_)
        drawList(renderer, worldEffectList_, width, height, referenceHeight_);
}

void Cinematics::drawScreenEffects(SDL_Renderer* renderer, int width, int height) {
    drawList(renderer, screenEffectList_, width, height, referenceHeight_);
}

// What the host and the messages ask of the slots.

void Cinematics::fadeToBlack(int ticks, bool overInterface, std::function<void()> onEnd) {
    if (mapDrawn_)
        startFadeToBlack(ticks, overInterface, std::move(onEnd));
    else
        runOnce(onEnd);
}

void Cinematics::blind() {
    auto hide = [this] {
        if (!findEffect(kFadeFromBlack))
            mapDrawn_ = false;
    };
    if (mapDrawn_)
        startFadeToBlack(kFadeTicks, false, hide);
    else
        hide();
}

void Cinematics::playMapIntro(bool immediate) {
    endEffects(kFadeFromBlack);
    endEffects(kFadeToBlack);
    mapDrawn_ = false;
    if (!findEffect(kFadeFromBlack))
        startBlack(immediate);
}

void Cinematics::stopAllFades() {
    endEffects(kFadeFromBlack);
    endEffects(kFadeToBlack);
    endEffects(kBlack);
    mapDrawn_ = true;
}

void Cinematics::resetScreen() {
    stopAllFades();
    endEffects(kBars);
    endEffects(kBarsRetracting);
    worldEffectList_.clear();
    screenEffectList_.clear();
    if (hudHidden_ || hudState_ != 0)
        setHud(false);
}

} // namespace qorsdl
