#include "qorsdl/src/draw/animation_frames.h"

#include "qorsdl/src/draw/thing_art.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qorsdl {
namespace {

using qor::things::AnimationKind;
using qor::things::DrawKind;
using qor::things::ImageRef;

constexpr std::uint8_t kOneShot = 1, kOneShotRemove = 2, kLoop = 3, kLoopAndFade = 4, kRandom = 5, kSlave = 6;
constexpr std::uint8_t kMonsterGeneratorDraw = 20;

std::uint8_t kindOf(AnimationKind kind) {
    return static_cast<std::uint8_t>(kind);
}

std::size_t elapsedFrames(const AnimState& s, std::uint8_t rate) {
    const double d = rate + 1.0;
    const double t = std::max(s.now - s.start, 0.0) / d;
    return t >= 1.8e19 ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(t);
}

// The 32 facing offsets: entry i points at -135 + 11.25 i degrees.
constexpr std::array<std::pair<int, int>, 32> kFacingOffsets = {{
    {-23, -23}, {-18, -27}, {-12, -30}, {-6, -31}, {0, -32}, {6, -31},  {12, -30},  {18, -27},
    {23, -23},  {27, -18},  {30, -12},  {31, -6},  {32, 0},  {31, 6},   {30, 12},   {27, 18},
    {23, 23},   {18, 27},   {12, 30},   {6, 31},   {0, 32},  {-6, 31},  {-12, 30},  {-18, 27},
    {-23, 23},  {-27, 18},  {-30, 12},  {-31, 6},  {-32, 0}, {-31, -6}, {-30, -12}, {-27, -18},
}};

} // namespace

std::size_t animFrameIndex(std::uint8_t kind, std::size_t count, std::uint8_t rate, const AnimState& s) {
    if (count == 0)
        return 0;
    const double d = rate + 1.0;
    switch (kind) {
        case kOneShot:
        case kOneShotRemove:
            return std::min(count - 1, elapsedFrames(s, rate));
        case kLoop: {
            const double t = (s.phase + std::max(s.now, 0.0)) / d;
            const std::uint64_t frames = t >= 1.8e19 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(t);
            return static_cast<std::size_t>(frames % count);
        }
        case kRandom: {
            std::uint32_t h = 0;
            if (s.now > 0) {
                // The clock's whole frames as a 32-bit number (wrapping beyond).
                const double whole = std::trunc(s.now);
                const std::uint64_t wide = whole >= 1.8e19 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(whole);
                h = static_cast<std::uint32_t>(wide) * 0x9E3779B1u;
            }
            h ^= static_cast<std::uint32_t>(s.phase) * 0x9E37u;
            return h % count;
        }
        case kSlave:
            return s.variant % count;
        default:
            return 0;
    }
}

std::size_t partFrameIndex(std::uint8_t kind, std::size_t count, std::uint8_t rate, const AnimState& state) {
    return count == 0 ? 0 : animFrameIndex(kind, count, rate, state);
}

int facingSlot(std::uint8_t facing) {
    if (facing <= 3)
        return facing;
    if (facing >= 5 && facing <= 8)
        return facing - 1;
    return 6;
}

std::pair<int, int> facingOffset(std::size_t index) {
    return kFacingOffsets[index % 32];
}

const ImageRef* TypeArt::frame(const AnimState& s) const {
    switch (draw.kind) {
        case DrawKind::StaticImage:
            return draw.images.empty() ? fallback() : &draw.images.front();
        case DrawKind::ImageVariants:
            return draw.images.empty() ? fallback() : &draw.images[s.variant % draw.images.size()];
        case DrawKind::OneAnimation:
        case DrawKind::AnimationList:
            if (specialDraw == kMonsterGeneratorDraw) {
                const std::size_t which = (s.flags & 0x100) ? 1 : (s.flags & 0x200) ? 2 : (s.flags & 0xC00) ? 3 : 0;
                if (which >= draw.animations.size() || draw.animations[which].frames.empty())
                    return nullptr;
                const auto& a = draw.animations[which];
                const std::uint8_t kind = kindOf(a.kind);
                if (kind != kLoop && kind != kRandom && kind != kSlave)
                    return nullptr;
                if (s.flags & 0x800)
                    return &a.frames.back();
                return &a.frames[animFrameIndex(kind, a.frames.size(), a.frameDelay, s)];
            }
            if (draw.kind == DrawKind::AnimationList) {
                if (draw.animations.empty())
                    return fallback();
                const auto& a = draw.animations[s.animating || draw.animations.size() == 1 ? 0 : 1];
                if (a.frames.empty())
                    return fallback();
                return &a.frames[animFrameIndex(kindOf(a.kind), a.frames.size(), a.frameDelay, s)];
            } else {
                if (draw.animations.empty() || draw.animations.front().frames.empty())
                    return fallback();
                const auto& a = draw.animations.front();
                const std::uint8_t kind = kindOf(a.kind);
                if (kind == kLoop && !s.animating)
                    return &a.frames.front();
                if (kind == kLoopAndFade)
                    return &a.frames[elapsedFrames(s, a.frameDelay) % a.frames.size()];
                return &a.frames[animFrameIndex(kind, a.frames.size(), a.frameDelay, s)];
            }
        case DrawKind::FacingAnimation: {
            if (!draw.facingAnimation)
                return fallback();
            const auto& a = *draw.facingAnimation;
            const auto& frames = a.facings[static_cast<std::size_t>(facingSlot(s.facing))];
            if (frames.empty())
                return fallback();
            return &frames[animFrameIndex(kindOf(a.kind), frames.size(), a.frameDelay, s)];
        }
        case DrawKind::MonsterStates: {
            const qor::things::MonsterState* state = nullptr;
            if (s.state < draw.monsterStates.size() && draw.monsterStates[s.state])
                state = &*draw.monsterStates[s.state];
            for (std::size_t i = 0; !state && i < draw.monsterStates.size(); ++i)
                if (draw.monsterStates[i])
                    state = &*draw.monsterStates[i];
            if (!state)
                return fallback();
            const auto& a = state->animation;
            const auto& frames = a.facings[static_cast<std::size_t>(facingSlot(s.facing))];
            if (frames.empty())
                return fallback();
            return &frames[animFrameIndex(kindOf(a.kind), frames.size(), a.frameDelay, s)];
        }
        case DrawKind::AnimationSlots: {
            AnimState t = s;
            std::size_t which = 0;
            if (s.flags & 2)
                t.start = t.now; // one-shots show their first frame
            else if (s.flags & 4)
                which = 1;
            else if (s.flags & 8)
                which = 2;
            const auto& slot = draw.slotAnimations[which];
            if (!slot || slot->frames.empty())
                return nullptr;
            return &slot->frames[animFrameIndex(kindOf(slot->kind), slot->frames.size(), slot->frameDelay, t)];
        }
        default:
            return fallback();
    }
}

const ImageRef* TypeArt::frameFor(std::uint16_t phase, std::uint16_t imageOverride, std::uint16_t slaveOverride,
                                  bool animating, std::int32_t flags, double start, double now) const {
    if (imageOverride >= 256 && !draw.images.empty())
        return &draw.images[(imageOverride % 256u) % draw.images.size()];
    if (slaveOverride >= 256 && specialDraw == 6 && !draw.images.empty())
        return &draw.images[(slaveOverride % 256u) % draw.images.size()];
    if (draw.kind == DrawKind::OneAnimation || draw.kind == DrawKind::AnimationList ||
        draw.kind == DrawKind::AnimationSlots) {
        AnimState s;
        s.facing = 7;
        s.phase = phase;
        s.now = now;
        s.start = start;
        s.animating = animating;
        s.flags = flags;
        const ImageRef* image = frame(s);
        if (image || draw.kind == DrawKind::AnimationSlots)
            return image;
    }
    return fallback();
}

std::optional<std::uint8_t> TypeArt::fadeAlpha(const AnimState& s) const {
    if (draw.kind != DrawKind::OneAnimation || draw.animations.empty())
        return std::nullopt;
    const auto& a = draw.animations.front();
    if (a.kind != AnimationKind::LoopAndFade || a.frames.empty())
        return std::nullopt;
    const std::size_t elapsed = elapsedFrames(s, a.frameDelay);
    const std::size_t n = 2 * a.frames.size();
    if (elapsed >= n)
        return std::uint8_t{0};
    const long long alpha = 200 - static_cast<long long>(elapsed * 200 / n);
    return static_cast<std::uint8_t>(std::clamp(alpha, 0LL, 255LL));
}

const ImageRef* TypeArt::generatorOverlay(const AnimState& s) const {
    if (specialDraw != kMonsterGeneratorDraw || (s.flags & 0xC00) || draw.animations.size() < 5)
        return nullptr;
    const auto& a = draw.animations[4];
    if (a.frames.empty())
        return nullptr;
    return &a.frames[animFrameIndex(kLoop, a.frames.size(), a.frameDelay, s)];
}

} // namespace qorsdl
