#include "client/world.h"

#include "client/message_bytes.h"
#include "qor/things/thing_db.h"

#include <algorithm>

namespace qor::client {

World::World(const qor::things::ThingDb* db) : things(db) {}

const Drawable* World::find(std::uint16_t id) const {
    const auto it = drawables.find(id);
    return it == drawables.end() ? nullptr : &it->second;
}

Drawable* World::findMutable(std::uint16_t id) {
    const auto it = drawables.find(id);
    return it == drawables.end() ? nullptr : &it->second;
}

std::optional<std::uint32_t> World::classFlags(std::uint16_t type) const {
    if (type == 0 || !things || type > things->types.size())
        return std::nullopt;
    return things->types[type - 1].classBits();
}

std::optional<std::uint32_t> World::classFlagsOf(std::uint16_t id, std::uint16_t fallbackType) const {
    if (const Drawable* d = find(id))
        if (auto flags = classFlags(d->type))
            return flags;
    return classFlags(fallbackType);
}

std::string thingTypeName(const World& world, std::uint16_t type) {
    if (type != 0 && world.things && type <= world.things->types.size())
        return world.things->types[type - 1].name;
    return "#" + std::to_string(type);
}

void World::pushEvent(WorldEvent event) {
    events.push_back(event);
    while (events.size() > kMaxEvents)
        events.pop_front();
}

void World::pushAward(AwardEvent award) {
    awards.push_back(award);
    while (awards.size() > kMaxAwards)
        awards.pop_front();
}

void World::pushFx(const std::uint8_t* message, std::size_t length, std::uint32_t frame) {
    if (auto fx = qor::net::decodeFxMessage(message, length)) {
        fxEvents.push_back({frame, std::move(*fx)});
        while (fxEvents.size() > kMaxFx)
            fxEvents.pop_front();
    }
}

void World::pushSound(std::uint16_t sound, std::uint8_t volume) {
    pushEvent({currentFrame, WorldEvent::Sound, sound, volume, 0});
}

void World::noteLimit(unsigned which, const char* text) {
    if (limitsLogged_ & (1u << which))
        return;
    limitsLogged_ |= 1u << which;
    if (log)
        log(text);
}

std::uint8_t pickAnimationFrame(std::uint8_t kind, std::uint32_t weapons, std::uint32_t armour, bool hold,
                                std::uint8_t& remembered, const std::function<std::uint8_t(int, int)>& pick) {
    const std::uint8_t saved = remembered;
    remembered = 0;
    const auto again = [&](int lo, int hi) -> std::uint8_t {
        if (saved != 0 && hold) {
            remembered = saved;
            return saved;
        }
        remembered = pick(lo, hi);
        return remembered;
    };
    if (kind > 14)
        return 0;
    if (kind >= 1 && kind <= 4) {
        if ((weapons & ~(weapon_kind::Flag | weapon_kind::Quiver)) == 0)
            return again(23, 24);
        if (weapons & weapon_kind::Bow)
            return 33;
        static constexpr std::uint8_t byBit[27] = {0,  0,  0,  34, 0,  0,  44, 44, 27, 28, 37, 26, 35, 39,
                                                   39, 29, 31, 31, 31, 31, 31, 31, 31, 32, 32, 32, 31};
        for (int bit = 3; bit <= 26; ++bit)
            if (weapons & (1u << bit))
                return byBit[bit];
        return 0;
    }
    if (kind == 5 || kind == 6) {
        if (weapons & weapon_kind::GreatSword)
            return again(47, 49);
        if (weapons & 0x07FF8000u)
            return 30;
        if (armour & (armour_kind::WoodenShield | armour_kind::SteelShield))
            return 40;
        return 0;
    }
    switch (kind) {
        case 7:
            return 21;
        case 8:
            return (weapons & weapon_kind::GreatSword) ? 38 : 0;
        case 9:
            return 1;
        case 10:
            return 2;
        case 12:
            return 4;
        case 13:
            return 6;
        case 14:
            return 50;
        default:
            return 0;
    }
}

// ---- placement, motion and removal ----

Drawable& World::placeDrawable(std::uint16_t id, std::uint16_t type, std::int32_t x, std::int32_t y,
                               std::uint32_t frame) {
    auto it = drawables.find(id);
    if (it != drawables.end()) {
        Drawable& d = it->second;
        if (frame != d.lastUpdateFrame) {
            d.prevX = d.x;
            d.prevY = d.y;
            d.prevFrame = d.lastUpdateFrame;
        }
        d.shadowed = false;
        d.fadeUntil = 0;
        d.x = x;
        d.y = y;
        if (x != d.prevX || y != d.prevY)
            d.lastMoveFrame = frame;
        d.lastUpdateFrame = frame;
        return d;
    }
    Drawable& d = drawables[id];
    d.id = id;
    d.type = type;
    d.prevX = x;
    d.prevY = y;
    d.prevFrame = frame;
    if (const auto p = pending.find(id); p != pending.end()) {
        if (p->second.xStatus)
            d.xStatus = *p->second.xStatus;
        if (p->second.enchantments)
            d.enchantments = *p->second.enchantments;
        if (p->second.modifier) {
            d.modifier = *p->second.modifier;
            d.modifierKnown = true;
        }
        if (p->second.enabled)
            d.enabled = *p->second.enabled;
        pending.erase(p);
    }
    d.x = x;
    d.y = y;
    d.firstSeenFrame = frame;
    d.lastUpdateFrame = frame;
    return d;
}

PendingAttributes& World::pendingFor(std::uint16_t id) {
    if (pending.size() > kMaxPending)
        pending.clear();
    PendingAttributes& p = pending[id];
    p.id = id;
    return p;
}

bool World::isOneShotRemoval(const Drawable& d) const {
    if (d.type == 0 || !things || d.type > things->types.size())
        return false;
    const auto& draw = things->types[d.type - 1].draw;
    if (!draw || draw->kindName != "AnimateDraw" || draw->bytes.size() < 3)
        return false;
    const std::size_t n = draw->bytes[2];
    if (3 + n > draw->bytes.size())
        return false;
    return std::string_view(reinterpret_cast<const char*>(draw->bytes.data() + 3), n) == "OneShotRemove";
}

void World::removeDrawable(std::uint16_t id, bool keepLocal) {
    const auto it = drawables.find(id);
    if (it == drawables.end() || isOneShotRemoval(it->second))
        return;
    if (keepLocal && localId != 0 && id == localId)
        return;
    drawables.erase(it);
}

void World::hideInShadows(std::uint16_t id, std::uint32_t frame) {
    Drawable* d = findMutable(id);
    if (!d)
        return;
    d->shadowed = true;
    d->shadowSeen = 1;
    d->shadowSeen2 = 1;
    if (!keepShadowed) {
        removeDrawable(id, true);
        return;
    }
    if (localId != 0 && id == localId)
        return;
    if (d->fadeUntil == 0) {
        fading.push_back(id);
        d->fadeUntil = frame + 30;
    }
}

void World::sweepFading(std::uint32_t frame) {
    if (frame == lastSweepFrame)
        return;
    std::vector<std::uint16_t> kept;
    for (const std::uint16_t id : fading) {
        auto it = drawables.find(id);
        if (it == drawables.end() || it->second.fadeUntil == 0)
            continue;
        if (frame >= it->second.fadeUntil) {
            drawables.erase(it);
            continue;
        }
        kept.push_back(id);
    }
    fading = std::move(kept);
    lastSweepFrame = frame;
}

void World::forgetOlderThan(std::uint32_t stamp) {
    for (auto it = drawables.begin(); it != drawables.end();) {
        const Drawable& d = it->second;
        bool keep = d.lastUpdateFrame >= stamp || (d.id & 0x8000) != 0 || (localId != 0 && d.id == localId);
        if (!keep) {
            const auto flags = classFlags(d.type);
            keep = (flags && (*flags & 0x4)) || thingTypeName(*this, d.type) == "SummonEffect";
        }
        it = keep ? std::next(it) : drawables.erase(it);
    }
}

// One prediction brought up to `frame`: each frame since the start adds one
// step of the damped speed to the running sums, so a payload costs at most
// the frames that passed since the last one. False when the drawable has to
// go (outside the map, or predicted for too long).
bool World::stepPrediction(Drawable& d, std::uint32_t frame) {
    std::uint32_t wanted = 1;
    if (frame >= d.predictionFrame) {
        const std::uint32_t age = frame - d.predictionFrame;
        if (age > kMaxPredictionFrames)
            return false;
        wanted = age + 1;
    }
    while (d.predictedSteps < wanted) {
        d.predictedVY -= d.predictedVY * d.damping;
        d.predictedVX -= d.damping * d.predictedVX;
        d.predictedSumY += d.predictedVY;
        d.predictedSumX += d.predictedVX;
        ++d.predictedSteps;
    }
    const float x = static_cast<float>(d.startX) + d.predictedSumX;
    const float y = static_cast<float>(d.startY) + d.predictedSumY;
    // A negative damping from the host makes the speed grow without end:
    // once the sums are no longer finite numbers near the map, the object
    // has left it (and converting them would be undefined).
    constexpr float kFar = 1e9f;
    if (!(x > -kFar && x < kFar && y > -kFar && y < kFar))
        return false;
    d.x = static_cast<std::int32_t>(x);
    d.y = static_cast<std::int32_t>(y);
    return d.x >= kPredictionLow && d.x <= kPredictionHigh && d.y >= kPredictionLow && d.y <= kPredictionHigh;
}

void World::advancePredictions(std::uint32_t frame) {
    for (auto it = drawables.begin(); it != drawables.end();) {
        if (it->second.predicted && !stepPrediction(it->second, frame))
            it = drawables.erase(it);
        else
            ++it;
    }
}

void World::dropPredicted(const std::function<bool(const Drawable&)>& test) {
    for (auto it = drawables.begin(); it != drawables.end();)
        it = (it->second.predicted && test(it->second)) ? drawables.erase(it) : std::next(it);
}

namespace {

void setAnimation(Drawable& d, std::uint8_t byte) {
    d.animByte = byte;
    d.animState = byte & 0x0F;
    const std::uint8_t v = (byte >> 4) & 7;
    d.facing = static_cast<std::uint8_t>(v + ((v >> 2) & 1));
}

void setRecordAnimation(Drawable& d, const qor::net::StreamRecord& r) {
    setAnimation(d, r.state);
    d.frame = r.extra;
    d.frameKnown = r.hasExtra;
    if (r.hasPlayerState)
        d.animState = r.playerState;
}

} // namespace

std::uint32_t World::timerLeft() const {
    if (!timerRunning)
        return 0;
    // 30 host frames a second; a frame older than the report counts as none.
    const std::uint64_t gone = newestFrame > timerFrame ? std::uint64_t{newestFrame - timerFrame} * 1000 / 30 : 0;
    return gone >= timerValue ? 0u : static_cast<std::uint32_t>(timerValue - gone);
}

void World::applyUpdate(const qor::net::UpdateStream& stream, std::uint32_t frame, bool stale) {
    newestFrame = std::max(newestFrame, frame);
    sweepFading(frame);
    const auto& own = stream.header;
    const bool ownPresent = own.id != 0 || own.type != 0;
    std::size_t count = stream.records.size();
    if (stream.stopped && count > 0)
        --count;
    if (stale) {
        if (ownPresent && !find(own.id))
            placeDrawable(own.id, own.type, own.x, own.y, frame);
        for (std::size_t i = 0; i < count; ++i) {
            const auto& r = stream.records[i];
            if (find(r.id))
                continue;
            Drawable& d = placeDrawable(r.id, r.type, r.x, r.y, frame);
            if (r.hasState)
                setRecordAnimation(d, r);
        }
        return;
    }
    viewPosition = {own.x, own.y};
    viewKnown = true;
    if (ownPresent)
        setRecordAnimation(placeDrawable(own.id, own.type, own.x, own.y, frame), own);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& r = stream.records[i];
        Drawable& d = placeDrawable(r.id, r.type, r.x, r.y, frame);
        if (r.hasState)
            setRecordAnimation(d, r);
    }
}

void World::applyObjectReport(const std::uint8_t* m, std::size_t n, std::uint32_t frame) {
    const MessageBytes b{m, n};
    const std::uint16_t id = b.u16(1), type = b.u16(3);
    const std::int32_t x = b.u16(5), y = b.u16(7);
    switch (m[0]) {
        case 0x2F: // simple object
            placeDrawable(id, type, x, y, frame);
            break;
        case 0x30: // complex object
        case 0xC3: // player object
            if (id == 0 && type == 0) {
                viewPosition = {x, y};
                viewKnown = true;
                break;
            }
            {
                Drawable& d = placeDrawable(id, type, x, y, frame);
                setAnimation(d, b.u8(9));
                d.frame = b.u8(10);
                d.frameKnown = true;
            }
            break;
        case 0xB5: { // linear prediction
            Drawable& d = placeDrawable(id, type, x, y, frame);
            d.startX = d.x;
            d.startY = d.y;
            d.predictionFrame = frame;
            d.velocityX = static_cast<float>(static_cast<std::int8_t>(b.u8(12))) / 16.0f;
            d.velocityY = static_cast<float>(static_cast<std::int8_t>(b.u8(13))) / 16.0f;
            d.damping = static_cast<float>(static_cast<std::int8_t>(b.u8(11))) / 16.0f;
            d.predictedVX = d.velocityX;
            d.predictedVY = d.velocityY;
            d.predictedSumX = d.predictedSumY = 0;
            d.predictedSteps = 0;
            d.predicted = true;
            if (!stepPrediction(d, frame))
                drawables.erase(id);
            break;
        }
        default:
            break;
    }
}

} // namespace qor::client
