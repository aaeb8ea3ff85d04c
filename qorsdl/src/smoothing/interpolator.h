#pragma once

// Positions for every drawn frame from the host's stepped stream of updates:
// raw, glided from where a thing is drawn to its new position (movement), or
// interpolated at a render time kept a little behind the estimated server
// clock (network), with the local player optionally predicted.

#include "qorsdl/src/smoothing/client_frame.h"
#include "qorsdl/src/smoothing/move_predictor.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qor::client {
class HeadlessClient;
}

namespace qorsdl {

class Interpolator {
public:
    struct Position {
        float x = 0, y = 0, z = 0;
    };
    // A snapshot's objects, sorted by id: four snapshots of thousands of
    // objects a frame cost one allocation each instead of one per object.
    class Positions {
    public:
        using Entry = std::pair<std::uint16_t, Position>;
        void reserve(std::size_t n) { entries.reserve(n); }
        std::size_t size() const { return entries.size(); }
        void emplace(std::uint16_t id, Position p);
        const Position* find(std::uint16_t id) const;
        Position* find(std::uint16_t id);
        std::size_t count(std::uint16_t id) const { return find(id) != nullptr ? 1 : 0; }
        const Position& at(std::uint16_t id) const;
        std::vector<Entry>::const_iterator begin() const { return entries.begin(); }
        std::vector<Entry>::const_iterator end() const { return entries.end(); }

    private:
        std::vector<Entry> entries;
    };
    struct Snapshot {
        double time = 0; // server frame + fraction
        float viewX = 0, viewY = 0;
        bool hasView = false;
        Positions objects;
    };
    struct Sample {
        double ms = 0, frame = 0;
    };
    struct Segment {
        Position from, to;
        double start = 0, duration = 0;
        Position at(double t) const;
    };
    struct Velocity {
        float vx = 0, vy = 0;
    };

    static constexpr std::size_t kMaxSnapshots = 64;

    std::uint32_t lastUpdate = 0;
    std::deque<Snapshot> snapshots;
    std::deque<Sample> samples;
    double rate = 0.03;
    double envelope = 0, envelopeMs = 0;
    double delay = 1.5;
    double minDelay = 1.0;
    bool smoothing = false;
    double lastRenderMs = 0, estimate = 0, renderTime = 0;
    // Indices of the snapshots around the render time, -1 for none (indices
    // rather than pointers keep a copied Interpolator sound).
    std::ptrdiff_t older = -1, newer = -1;
    float fraction = 0;
    bool interpolateObjects = true, interpolateView = true;
    bool glide = false;
    std::unordered_map<std::uint16_t, Segment> segments;
    Segment viewSegment;
    bool viewSegmentValid = false;
    double lastGlideTime = 0;
    double nowMs = 0;
    double newestTime = 0;
    bool predict = false;
    std::uint8_t otherUnits = 0; // 0 interpolate, 1 newest, 2 ahead
    std::function<bool(const qor::client::Drawable&)> aheadFilter;
    std::vector<std::pair<std::uint16_t, Velocity>> velocities; // sorted by id
    double aheadFrames = 0;
    std::uint16_t localId = 0;
    bool averageLocal = false;
    struct {
        float x = 0, y = 0, z = 0;
        bool found = false;
    } lastLocal;
    struct {
        float x = 0, y = 0;
        bool valid = false;
    } lastView;
    double lastLocalTime = 0;
    MovePredictor predictor;
    std::uint32_t underruns = 0;

    // Once a game frame, before the world is turned into sprites.
    void update(const ClientFrame& client, double nowMs);
    void update(const qor::client::HeadlessClient& client, double nowMs);

    std::optional<std::pair<float, float>> viewPosition() const;
    Position position(std::uint16_t id, const qor::client::Drawable& drawable) const;
    double delayMs() const;

private:
    void averageLocalPlayer(Snapshot& snap);
    void updateVelocities();
    void addClockSample(double now);
    void estimateClock();
    void startGlides();
    void setRenderTime(double now);
};

} // namespace qorsdl
