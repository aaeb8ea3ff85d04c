// The host's effects on this client's view of the world: the weather, the
// spell book's switch, things drawn at another scale and decals; and the
// upkeep of every frame that keeps scaled things and the UI's labels in step
// with the things the client sees.
#include "modes/client/script_ui_impl.h"

#include "client/headless_client.h"
#include "modes/script/ui_messages.h"
#include "qor/things/thing_db.h"
#include "qor/things/thing_type.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace qor::modes::script {

namespace {

constexpr std::uint64_t kUnseenMs = 3000;
constexpr std::uint64_t kLostMs = 1000;
constexpr float kBurstReach = 96;

std::uint16_t u16At(std::span<const std::uint8_t> p, std::size_t at) {
    return static_cast<std::uint16_t>(p[at] | p[at + 1] << 8);
}

bool weatherIsSet(const WeatherState& w) {
    return w.kind != 0 || w.strength != 0 || w.windAngle != 0 || w.windSpeed != 0;
}

// The burst radius in a missile's COLLIDE line "SparkExplosionCollide N".
std::uint8_t burstRadiusOf(std::string_view collide) {
    constexpr std::string_view kHead = "SparkExplosionCollide";
    if (collide.size() <= kHead.size() || !collide.starts_with(kHead) || collide[kHead.size()] != ' ')
        return 0;
    const std::string number(collide.substr(kHead.size() + 1));
    return static_cast<std::uint8_t>(std::strtol(number.c_str(), nullptr, 10));
}

} // namespace

void ScriptUiClient::Impl::onWorldMessage(std::uint8_t kind, std::span<const std::uint8_t> p) {
    switch (static_cast<UiMessageKind>(kind)) {
        case UiMessageKind::Weather: {
            if (p.size() < 7)
                return;
            if (client && client->mapsLoaded != weather.mapLoadsSeen) {
                weather.mapLoadsSeen = client->mapsLoaded;
                if (weatherIsSet(weather))
                    ++weather.changes;
            }
            weather.kind = p[0] > 3 ? 0 : p[0];
            weather.strength = weather.kind == 0 ? 0 : p[1];
            weather.windAngle = u16At(p, 2);
            weather.windSpeed = p[4];
            weather.fade = u16At(p, 5);
            ++weather.changes;
            return;
        }
        case UiMessageKind::BookIsTheMod:
            if (!p.empty() && client)
                client->bookIsTheMod = p[0] != 0;
            return;
        case UiMessageKind::DrawScale: {
            if (p.size() < 6 || u16At(p, 0) == 0)
                return;
            const float scale = std::clamp(static_cast<float>(u16At(p, 4)) / 256.0f, 0.5f, 3.0f);
            setDrawScale(u16At(p, 0), u16At(p, 2), scale);
            return;
        }
        case UiMessageKind::Decal: {
            if (p.size() < 22 || u16At(p, 0) == 0)
                return;
            DecalEntry d;
            d.id = u16At(p, 0);
            d.asset = u16At(p, 2);
            d.x = u16At(p, 4);
            d.y = u16At(p, 6);
            d.size = std::clamp<std::uint16_t>(u16At(p, 8), 4, 1024);
            std::copy(p.begin() + 10, p.begin() + 14, d.colour);
            d.flags = p[14] & 0x3;
            d.spin = static_cast<std::int16_t>(std::clamp<int>(static_cast<std::int16_t>(u16At(p, 15)), -720, 720));
            d.pulseAmount = p[17];
            const std::uint16_t period = u16At(p, 18);
            d.pulsePeriod = period == 0 ? 0 : std::clamp<std::uint16_t>(period, 100, 60000);
            d.follow = u16At(p, 20);
            auto same = std::find_if(decals.begin(), decals.end(), [&](const DecalEntry& e) { return e.id == d.id; });
            if (same != decals.end())
                *same = d;
            else if (decals.size() < kMaxUiDecals)
                decals.push_back(d);
            return;
        }
        case UiMessageKind::RemoveDecal: {
            if (p.size() < 2)
                return;
            const std::uint16_t id = u16At(p, 0);
            if (id == 0)
                decals.clear();
            else
                std::erase_if(decals, [&](const DecalEntry& e) { return e.id == id; });
            return;
        }
        default:
            return;
    }
}

void ScriptUiClient::Impl::setDrawScale(std::uint16_t netCode, std::uint16_t type, float scale) {
    if (client && client->mapsLoaded != scaledMapLoadsSeen) {
        scaledThings.clear();
        scaledMapLoadsSeen = client->mapsLoaded;
    }
    auto old = std::find_if(scaledThings.begin(), scaledThings.end(),
                            [&](const ScaledThing& t) { return t.netCode == netCode; });
    if (scale == 1) {
        if (old != scaledThings.end())
            scaledThings.erase(old);
        return;
    }
    ScaledThing entry;
    entry.netCode = netCode;
    entry.type = type;
    entry.scale = scale;
    entry.setAt = clock;
    if (const qor::things::ThingDb* db = things()) {
        static const std::uint32_t kMissile = qor::things::classBitsFromText("MISSILE");
        const qor::things::ThingType* thing =
            type != 0 && type <= db->types.size() ? &db->types[static_cast<std::size_t>(type) - 1] : nullptr;
        if (!thing || !(thing->classBits() & kMissile)) {
            entry.scalesBurst = 0;
        } else if (const auto collide = thing->field("COLLIDE")) {
            entry.burstRadius = burstRadiusOf(*collide);
        }
    }
    if (old != scaledThings.end()) {
        if (old->type == entry.type) {
            entry.seen = old->seen;
            entry.lost = old->lost;
            entry.x = old->x;
            entry.y = old->y;
            entry.lostAt = old->lostAt;
        }
        *old = entry;
    } else if (scaledThings.size() < kMaxScaledThings) {
        scaledThings.push_back(entry);
    }
}

void ScriptUiClient::Impl::pruneScaledThings() {
    if (client && client->mapsLoaded != scaledMapLoadsSeen) {
        scaledThings.clear();
        scaledMapLoadsSeen = client->mapsLoaded;
        return;
    }
    if (!client)
        return;
    std::erase_if(scaledThings, [&](ScaledThing& t) {
        const std::optional<FoundThing> found = findThing(t.netCode);
        if (found && found->type == t.type) {
            t.x = found->x;
            t.y = found->y;
            t.seen = 1;
            t.lost = 0;
            return false;
        }
        if (!t.seen)
            return t.setAt + kUnseenMs < clock;
        if (!t.lost) {
            t.lost = 1;
            t.lostAt = clock;
            return false;
        }
        return t.lostAt + kLostMs < clock;
    });
}

void ScriptUiClient::Impl::pruneLabels() {
    if (client && client->mapsLoaded != labelsMapLoadsSeen) {
        labels.clear();
        labelsMapLoadsSeen = client->mapsLoaded;
        return;
    }
    if (labels.empty() || !client)
        return;
    std::erase_if(labels, [&](UiLabel& label) {
        const std::optional<FoundThing> found = findThing(label.netCode);
        if (found) {
            if (label.seen)
                return found->type != label.seenType;
            label.seen = 1;
            label.seenType = found->type;
            return false;
        }
        if (label.keep)
            return false;
        if (label.seen)
            return true;
        return label.setAt + kUnseenMs < clock;
    });
}

std::optional<float> ScriptUiClient::scaleNear(std::optional<std::uint8_t> burstRadius, float x, float y) {
    std::vector<ScaledThing>& list = impl_->scaledThings;
    const std::uint64_t clock = impl_->clock;
    auto best = list.end();
    float bestDistance = kBurstReach;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (!it->seen || !it->scalesBurst || (it->lost && it->lostAt + kLostMs < clock))
            continue;
        if (burstRadius && it->burstRadius != *burstRadius)
            continue;
        const float distance = std::hypot(it->x - x, it->y - y);
        // On equal distance the later entry wins.
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = it;
        }
    }
    if (best == list.end())
        return std::nullopt;
    const float scale = best->scale;
    if (best->lost || burstRadius)
        list.erase(best);
    return scale;
}

const WeatherState& ScriptUiClient::weather() {
    WeatherState& w = impl_->weather;
    if (impl_->client && impl_->client->mapsLoaded != w.mapLoadsSeen) {
        w.mapLoadsSeen = impl_->client->mapsLoaded;
        if (weatherIsSet(w)) {
            ++w.changes;
            w.kind = w.strength = w.windSpeed = 0;
            w.windAngle = w.fade = 0;
        }
    }
    return w;
}

} // namespace qor::modes::script
