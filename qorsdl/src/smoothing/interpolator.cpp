#include "qorsdl/src/smoothing/interpolator.h"

#include "client/headless_client.h"
#include "client/world.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace qorsdl {
namespace {

bool near(float ax, float ay, float bx, float by, float limit) {
    return std::abs(ax - bx) <= limit && std::abs(ay - by) <= limit;
}

Interpolator::Position rawOf(const qor::client::Drawable& d) {
    return {static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z)};
}

bool idBelow(const Interpolator::Positions::Entry& e, std::uint16_t id) {
    return e.first < id;
}

} // namespace

void Interpolator::Positions::emplace(std::uint16_t id, Position p) {
    if (entries.empty() || entries.back().first < id) {
        entries.emplace_back(id, p);
        return;
    }
    auto it = std::lower_bound(entries.begin(), entries.end(), id, idBelow);
    if (it != entries.end() && it->first == id)
        it->second = p;
    else
        entries.insert(it, {id, p});
}

const Interpolator::Position* Interpolator::Positions::find(std::uint16_t id) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), id, idBelow);
    return it != entries.end() && it->first == id ? &it->second : nullptr;
}

Interpolator::Position* Interpolator::Positions::find(std::uint16_t id) {
    auto it = std::lower_bound(entries.begin(), entries.end(), id, idBelow);
    return it != entries.end() && it->first == id ? &it->second : nullptr;
}

const Interpolator::Position& Interpolator::Positions::at(std::uint16_t id) const {
    if (const Position* p = find(id))
        return *p;
    throw std::out_of_range("no such object in the snapshot");
}

Interpolator::Position Interpolator::Segment::at(double t) const {
    double a = duration > 0 ? (t - start) / duration : 1.0;
    a = std::isnan(a) ? 1.0 : std::clamp(a, 0.0, 1.0);
    const auto f = static_cast<float>(a);
    return {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f, from.z + (to.z - from.z) * f};
}

void Interpolator::update(const qor::client::HeadlessClient& client, double now) {
    update(readClient(client), now);
}

void Interpolator::update(const ClientFrame& client, double now) {
    predictor.update(client, now);
    localId = client.localId;
    nowMs = now;
    if (client.updateCounter != lastUpdate) {
        lastUpdate = client.updateCounter;
        Snapshot snap;
        snap.time = static_cast<double>(client.serverFrame) + client.frameFraction;
        minDelay = 1.0 / std::max<std::uint32_t>(1, client.updatesPerFrame);
        if (client.viewKnown) {
            snap.hasView = true;
            snap.viewX = static_cast<float>(client.viewX);
            snap.viewY = static_cast<float>(client.viewY);
        }
        if (client.objects != nullptr) {
            snap.objects.reserve(client.objects->size());
            for (const auto& [id, d] : *client.objects)
                snap.objects.emplace(id, rawOf(d));
        }
        averageLocalPlayer(snap);
        if (!snapshots.empty() && snapshots.back().time > snap.time + 30) {
            // A new map or a restarted host: nothing buffered belongs to it.
            snapshots.clear();
            samples.clear();
            smoothing = false;
        } else {
            while (!snapshots.empty() && !(snapshots.back().time < snap.time))
                snapshots.pop_back();
        }
        snapshots.push_back(std::move(snap));
        while (snapshots.size() > kMaxSnapshots)
            snapshots.pop_front();
        updateVelocities();
        addClockSample(now);
        estimateClock();
        if (glide)
            startGlides();
    }
    setRenderTime(now);
}

void Interpolator::averageLocalPlayer(Snapshot& snap) {
    if (!averageLocal || !(interpolateObjects || interpolateView || glide))
        return;
    if (snap.time == lastLocalTime)
        return;
    Position* it = snap.objects.find(localId);
    const bool found = it != nullptr;
    const Position raw = found ? *it : Position{};
    const float rawViewX = snap.viewX, rawViewY = snap.viewY;
    if (snap.time > lastLocalTime && snap.time - lastLocalTime <= 3) {
        if (found && lastLocal.found && near(raw.x, raw.y, lastLocal.x, lastLocal.y, 64)) {
            it->x = (lastLocal.x + raw.x) / 2;
            it->y = (lastLocal.y + raw.y) / 2;
        }
        if (snap.hasView && lastView.valid && near(snap.viewX, snap.viewY, lastView.x, lastView.y, 64)) {
            snap.viewX = (lastView.x + rawViewX) / 2;
            snap.viewY = (lastView.y + rawViewY) / 2;
        }
    }
    lastLocal.x = raw.x;
    lastLocal.y = raw.y;
    lastLocal.z = raw.z;
    lastLocal.found = found;
    lastView.x = rawViewX;
    lastView.y = rawViewY;
    lastView.valid = snap.hasView;
    lastLocalTime = snap.time;
}

void Interpolator::updateVelocities() {
    if (snapshots.size() < 4) {
        velocities.clear();
        return;
    }
    const Snapshot& n = snapshots.back();
    const Snapshot& r = snapshots[snapshots.size() - 4];
    const double dt = n.time - r.time;
    // All three lists are sorted by id: one merge walk, and ids missing from
    // the newest snapshot drop out.
    std::vector<std::pair<std::uint16_t, Velocity>> next;
    next.reserve(n.objects.size());
    auto old = velocities.begin();
    auto ref = r.objects.begin();
    for (const auto& [id, p] : n.objects) {
        while (ref != r.objects.end() && ref->first < id)
            ++ref;
        while (old != velocities.end() && old->first < id)
            ++old;
        Velocity v;
        if (ref != r.objects.end() && ref->first == id && dt > 0) {
            const float dx = p.x - ref->second.x, dy = p.y - ref->second.y;
            if (std::abs(dx) <= 192 && std::abs(dy) <= 192)
                v = {static_cast<float>(dx / dt), static_cast<float>(dy / dt)};
        }
        Velocity stored = old != velocities.end() && old->first == id ? old->second : Velocity{};
        stored.vx += (v.vx - stored.vx) * 0.5f;
        stored.vy += (v.vy - stored.vy) * 0.5f;
        next.emplace_back(id, stored);
    }
    velocities = std::move(next);
}

void Interpolator::addClockSample(double now) {
    const double s = snapshots.back().time;
    if (!samples.empty() && std::abs(s - ((now - envelopeMs) * rate + envelope)) > 30)
        samples.clear();
    else if (!samples.empty() && !(samples.back().frame < s))
        samples.pop_back();
    samples.push_back({now, s});
    while (samples.size() > 2 && samples.back().ms - samples.front().ms > 4000)
        samples.pop_front();
}

void Interpolator::estimateClock() {
    const std::size_t n = samples.size();
    if (n >= 20 && samples.back().ms - samples.front().ms >= 1000) {
        double mt = 0, mv = 0;
        for (const Sample& s : samples) {
            mt += s.ms - samples.front().ms;
            mv += s.frame - samples.front().frame;
        }
        mt /= static_cast<double>(n);
        mv /= static_cast<double>(n);
        double num = 0, den = 0;
        for (const Sample& s : samples) {
            const double dt = s.ms - samples.front().ms - mt, dv = s.frame - samples.front().frame - mv;
            num += dt * dv;
            den += dt * dt;
        }
        if (den > 0)
            rate = std::clamp(num / den, 0.025, 0.035);
    }
    envelopeMs = samples.back().ms;
    envelope = -1e18;
    for (const Sample& s : samples)
        envelope = std::max(envelope, (envelopeMs - s.ms) * rate + s.frame);
    std::vector<double> late;
    late.reserve(n);
    for (const Sample& s : samples) {
        const double l = envelope - ((envelopeMs - s.ms) * rate + s.frame);
        if (l < 6)
            late.push_back(l);
    }
    double lateness = 0.5;
    if (late.size() >= 20) {
        std::sort(late.begin(), late.end());
        lateness = late[static_cast<std::size_t>(static_cast<double>(late.size() - 1) * 0.95)];
    }
    delay = std::min(5.0, std::max(minDelay, lateness + minDelay + 0.15));
}

void Interpolator::startGlides() {
    const Snapshot& n = snapshots.back();
    const double t = n.time;
    const double c = lastGlideTime != 0 && lastGlideTime < t ? std::min(3.0, t - lastGlideTime) : 1.0;
    const double duration = c / rate;
    lastGlideTime = t;
    for (auto it = segments.begin(); it != segments.end();)
        it = n.objects.count(it->first) == 0 ? segments.erase(it) : std::next(it);
    for (const auto& [id, p] : n.objects) {
        auto it = segments.find(id);
        if (it == segments.end()) {
            segments.emplace(id, Segment{p, p, nowMs, duration});
            continue;
        }
        const Position drawn = it->second.at(nowMs);
        const Position from = near(drawn.x, drawn.y, p.x, p.y, 64) ? drawn : p;
        it->second = Segment{from, p, nowMs, duration};
    }
    if (!n.hasView) {
        viewSegmentValid = false;
        return;
    }
    const Position target{n.viewX, n.viewY, 0};
    Position from = target;
    if (viewSegmentValid) {
        const Position drawn = viewSegment.at(nowMs);
        if (near(drawn.x, drawn.y, target.x, target.y, 200))
            from = {drawn.x, drawn.y, 0};
    }
    viewSegment = Segment{from, target, nowMs, duration};
    viewSegmentValid = true;
}

void Interpolator::setRenderTime(double now) {
    older = newer = -1;
    if (snapshots.empty() || samples.empty())
        return;
    estimate = (now - envelopeMs) * rate + envelope;
    newestTime = snapshots.back().time;
    fraction = 1;
    older = newer = static_cast<std::ptrdiff_t>(snapshots.size()) - 1;
    aheadFrames = predictor.latency + std::clamp(estimate - renderTime, 0.0, 6.0);
    if (!interpolateObjects && !interpolateView) {
        smoothing = false;
        renderTime = newestTime;
        return;
    }
    const double target = estimate - delay;
    double r;
    if (!smoothing || !(std::abs(target - renderTime) <= 4)) {
        smoothing = true;
        r = target;
    } else {
        const double dt = now - lastRenderMs;
        if (dt > 0) {
            const double k = renderTime + dt * rate, p = dt * rate * 0.05;
            r = k + std::clamp(target - k, -p, p);
        } else {
            r = renderTime;
        }
    }
    lastRenderMs = now;
    if (r > newestTime) {
        ++underruns;
        r = newestTime;
    }
    renderTime = r;
    r = std::max(r, snapshots.front().time);
    if (snapshots.size() == 1)
        return;
    for (std::size_t i = 1; i < snapshots.size(); ++i) {
        if (snapshots[i].time >= r) {
            older = static_cast<std::ptrdiff_t>(i) - 1;
            newer = static_cast<std::ptrdiff_t>(i);
            const double span = snapshots[i].time - snapshots[i - 1].time;
            fraction = static_cast<float>(std::clamp((r - snapshots[i - 1].time) / span, 0.0, 1.0));
            return;
        }
    }
}

std::optional<std::pair<float, float>> Interpolator::viewPosition() const {
    if (predict && interpolateObjects && predictor.active)
        return std::pair{predictor.predicted.x, predictor.predicted.y};
    if (glide) {
        if (!viewSegmentValid)
            return std::nullopt;
        const Position p = viewSegment.at(nowMs);
        return std::pair{p.x, p.y};
    }
    if (older < 0 || newer < 0)
        return std::nullopt;
    const Snapshot& o = snapshots[static_cast<std::size_t>(older)];
    const Snapshot& n = snapshots[static_cast<std::size_t>(newer)];
    if (!n.hasView)
        return std::nullopt;
    if (!interpolateView) {
        const Snapshot& last = snapshots.back();
        if (!last.hasView)
            return std::nullopt;
        return std::pair{last.viewX, last.viewY};
    }
    if (o.hasView && near(o.viewX, o.viewY, n.viewX, n.viewY, 200))
        return std::pair{o.viewX + (n.viewX - o.viewX) * fraction, o.viewY + (n.viewY - o.viewY) * fraction};
    return std::pair{n.viewX, n.viewY};
}

Interpolator::Position Interpolator::position(std::uint16_t id, const qor::client::Drawable& drawable) const {
    const Position raw = rawOf(drawable);
    if (predict && interpolateObjects && predictor.active && id == predictor.objectId)
        return {predictor.predicted.x, predictor.predicted.y, raw.z};
    if (glide) {
        if (id == localId && viewSegmentValid && near(viewSegment.to.x, viewSegment.to.y, raw.x, raw.y, 4))
            return viewSegment.at(nowMs);
        if (auto it = segments.find(id); it != segments.end())
            return it->second.at(nowMs);
        return raw;
    }
    if (older < 0 || newer < 0)
        return raw;
    const bool local = id == localId;
    if (local) {
        const Snapshot& last = snapshots.back();
        if (last.hasView && near(last.viewX, last.viewY, raw.x, raw.y, 4))
            if (auto v = viewPosition())
                return {v->first, v->second, raw.z};
        if (!interpolateObjects)
            return raw;
    } else if (!interpolateObjects || otherUnits == 1) {
        return raw;
    }
    const Snapshot& o = snapshots[static_cast<std::size_t>(older)];
    const Snapshot& n = snapshots[static_cast<std::size_t>(newer)];
    const Position* a = o.objects.find(id);
    const Position* b = n.objects.find(id);
    if (a == nullptr || b == nullptr)
        return raw;
    const Position& p0 = *a;
    const Position& p1 = *b;
    if (!near(p0.x, p0.y, p1.x, p1.y, 64))
        return p1;
    Position p{p0.x + (p1.x - p0.x) * fraction, p0.y + (p1.y - p0.y) * fraction, p0.z + (p1.z - p0.z) * fraction};
    if (!local && otherUnits == 2 && (!aheadFilter || aheadFilter(drawable))) {
        auto v = std::lower_bound(velocities.begin(), velocities.end(), id,
                                  [](const auto& e, std::uint16_t key) { return e.first < key; });
        if (v != velocities.end() && v->first == id) {
            p.x += v->second.vx * static_cast<float>(aheadFrames);
            p.y += v->second.vy * static_cast<float>(aheadFrames);
        }
    }
    return p;
}

double Interpolator::delayMs() const {
    if ((interpolateObjects || interpolateView) && smoothing)
        return (estimate - renderTime) / rate;
    return 0;
}

} // namespace qorsdl
