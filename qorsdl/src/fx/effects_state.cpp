// The Effects' store: the queue, clearing, random draws, sprite definitions,
// sprite particles and the visibility rule shared by every drawn list.
#include "qorsdl/src/fx/effects.h"

#include "qor/core/random.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

struct SparkColours {
    std::string_view drawName;
    Effects::Rgba head, tail;
};

constexpr SparkColours kSparkColours[] = {
    {"RedSparkDraw", {255, 255, 0, 255}, {255, 100, 0, 255}},
    {"BlueSparkDraw", {0, 200, 255, 255}, {0, 0, 255, 255}},
    {"CyanSparkDraw", {50, 255, 255, 255}, {0, 200, 200, 255}},
    {"GreenSparkDraw", {150, 255, 150, 255}, {0, 220, 0, 255}},
    {"YellowSparkDraw", {255, 255, 0, 255}, {255, 255, 0, 255}},
    {"VioletSparkDraw", {255, 200, 255, 255}, {255, 0, 255, 255}},
    {"WhiteSparkDraw", {255, 255, 255, 255}, {0, 200, 255, 255}},
    {"BlueRainSparkDraw", {255, 255, 255, 255}, {0, 200, 255, 255}},
    {"DeathBallSparkDraw", {150, 255, 150, 255}, {100, 255, 50, 255}},
};

} // namespace

Effects::Effects(const qor::things::ThingDb& things, ThingArt& art) : things_(things), art_(art) {}

Effects::~Effects() {
    if (softDisc_)
        SDL_DestroyTexture(softDisc_);
}

void Effects::push(qor::client::FxEvent event) {
    if (queue_.size() >= kMaxQueued) {
        // A host that floods the queue loses the excess, not the program its memory.
        ++droppedEvents_;
        if (!droppedLogged_) {
            droppedLogged_ = true;
            SDL_Log("fx: more than %zu effect events queued; further ones dropped", kMaxQueued);
        }
        return;
    }
    if (const auto* m = std::get_if<qor::net::FxDeltazSpellStart>(&event.fx))
        pendingHeights_[m->object] = static_cast<float>(m->value3);
    queue_.push_back(std::move(event));
}

void Effects::clear() {
    queue_.clear();
    queue_.shrink_to_fit();
    pendingHeights_.clear();
    spriteParticles_.clear();
    booms_.clear();
    particles_.clear();
    emitters_.clear();
    tracks_.clear();
    links_.clear();
    trailSegments_.clear();
    vortexOrbs_.clear();
    rainOrbs_.clear();
    bubbles_.clear();
    puffs_.clear();
    lastPositions_.clear();
    sentryRays_.clear();
    orbs_.clear();
    summons_.clear();
    undeadOrbs_.clear();
    followed_.clear();
    shake_ = 0;
    flash_ = false;
    flashShownAt_.reset();
    wholeFrame_ = 0;
    previousWholeFrame_ = 0;
    started_ = false;
    droppedLogged_ = false;
}

bool Effects::takeFlash(std::uint32_t wholeFrame, std::uint64_t nowMs) {
    if (!flashOn(wholeFrame))
        return false;
    if (!flashShownAt_)
        flashShownAt_ = nowMs;
    if (nowMs - *flashShownAt_ < 1000 / 30)
        return true;
    flash_ = false;
    flashShownAt_.reset();
    return false;
}

void Effects::refreshManaBombRadius(const qor::things::GameData* gameData, std::uint32_t gameFlags) {
    if (manaBombKey_.valid && manaBombKey_.gameData == gameData && manaBombKey_.flags == gameFlags)
        return;
    manaBombKey_ = {gameData, gameFlags, true};
    const float r = qor::things::gameNumber(gameData, "ManaBombOutRadius", gameFlags, 0);
    // Game data is content: a radius that is not a sensible number counts as none.
    manaBombRadius_ = std::isfinite(r) && r > 0 && r < 65536 ? static_cast<std::int32_t>(r) : 0;
}

int Effects::randomBetween(int a, int b) {
    return a >= b ? a : qor::uniformInt(random_, a, b);
}

const Effects::SpriteDefinition* Effects::spriteDefinition(std::string_view typeName) {
    auto it = spriteDefinitions_.find(typeName);
    if (it == spriteDefinitions_.end()) {
        ++definitionLookups_;
        SpriteDefinition d;
        if (const auto* type = things_.find(typeName); type && type->draw)
            for (const auto& c : kSparkColours)
                if (type->draw->kindName == c.drawName) {
                    d = {c.head, c.tail, art_.byName(typeName), true};
                    break;
                }
        it = spriteDefinitions_.emplace(std::string(typeName), d).first;
    }
    return it->second.valid ? &it->second : nullptr;
}

Effects::SpriteParticle& Effects::addSpriteParticle(const SpriteDefinition& definition, int x, int y,
                                                    std::uint32_t frame) {
    // Points from objects far off any map are pulled in so that the 20.12
    // position cannot overflow.
    constexpr int limit = 500000;
    x = std::clamp(x, -limit, limit);
    y = std::clamp(y, -limit, limit);
    SpriteParticle p;
    p.definition = &definition;
    p.x = x * 4096;
    p.y = y * 4096;
    p.drawX = static_cast<float>(x);
    p.drawY = static_cast<float>(y);
    p.made = frame;
    p.end = frame + 1;
    p.visibility.lastSeen = frame;
    spriteParticles_.push_back(p);
    return spriteParticles_.back();
}

float Effects::fraction() const {
    const double f = started_ ? time_ - static_cast<double>(frame_) : time_;
    return static_cast<float>(f < 0 ? 0 : f > 1 ? 1 : f);
}

bool Effects::isShown(Visibility& state, const TypeArt* art, float x, float y, float z) {
    const std::uint32_t now = wholeTime();
    bool visible = true;
    if (sight_)
        visible = art ? sight_->drawableVisibility(art, 0, 0, DrawnSize{}, x, y, z) != 0 : sight_->visibleAt(x, y);
    const bool old = now > state.lastSeen && now - state.lastSeen > 30;
    if (!fadeObjects_) {
        if (!visible)
            return false;
        if (state.held) {
            if (old) {
                state.fading = 0;
                return false;
            }
        } else {
            state.seen = 1;
            state.fading = 0;
            state.lastSeen = now;
        }
        return true;
    }
    if (state.held) {
        if (old) {
            state.fading = 0;
            return false;
        }
        return true;
    }
    if (visible) {
        state.seen = 1;
        state.fading = 0;
        state.lastSeen = now;
        return true;
    }
    if (!state.seen)
        return false;
    state.fading = 1;
    if (old) {
        state.fading = 0;
        return false;
    }
    return true;
}

std::uint32_t Effects::wholeTime() const {
    if (!(time_ > 0))
        return 0;
    return time_ >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(time_);
}

std::optional<SDL_FPoint> Effects::drawablePosition(std::uint16_t id) const {
    if (!drawables_)
        return std::nullopt;
    auto it = drawables_->find(id);
    if (it == drawables_->end())
        return std::nullopt;
    return SDL_FPoint{it->second.x, it->second.y};
}

Effects::Track* Effects::useTrack(std::uint16_t id) {
    auto it = tracks_.find(id);
    if (it == tracks_.end())
        return nullptr;
    it->second.usedThisFrame = true;
    return &it->second;
}

void Effects::markSeen(std::uint32_t id) {
    if (id <= 0xFFFF)
        useTrack(static_cast<std::uint16_t>(id));
}

const TypeArt* Effects::particleArt() {
    if (!particleArtLooked_) {
        particleArtLooked_ = true;
        particleArt_ = art_.byName("Particle");
    }
    return particleArt_;
}

} // namespace qorsdl
