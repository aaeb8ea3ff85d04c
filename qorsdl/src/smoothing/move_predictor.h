#pragma once

// The local player's own movement replayed from its inputs the moment they
// are sent, with the host's movement rules as far as the client knows them,
// and corrected from the input the host has evidently reached when its
// positions arrive. Hides the round trip while everything else is drawn a
// little in the past.

#include "qorsdl/src/smoothing/client_frame.h"

#include <cstdint>
#include <deque>

namespace qorsdl {

class MovePredictor {
public:
    struct Vec2 {
        float x = 0, y = 0;
    };
    // One movement input sent and where it leaves the character.
    struct InputStep {
        std::uint32_t number = 0;
        std::uint8_t moving = 0;
        std::uint8_t direction = 0;
        std::uint8_t hold = 0;
        std::int32_t targetX = 0, targetY = 0;
        bool targetValid = false;
        Vec2 position, velocity;
        bool running = false;
    };
    struct ServerPosition {
        std::uint32_t frame = 0;
        float x = 0, y = 0;
    };

    static constexpr std::size_t kMaxSteps = 32;
    static constexpr std::size_t kMaxLatencySamples = 7;
    static constexpr std::size_t kMaxServerPositions = 6;
    static constexpr float kMaxRunSpeed = 24;
    static constexpr std::uint32_t kStopFlags = 0x12000028;

    bool enabled = false;
    bool active = false;
    std::uint16_t objectId = 0;
    const qor::bot::NavMap* navMap = nullptr;
    std::deque<InputStep> steps;
    std::uint32_t lastInput = 0;
    std::uint32_t lastUpdate = 0;
    std::deque<std::uint32_t> latencySamples;
    std::uint32_t latency = 6;
    bool startProbe = false;
    std::uint32_t startProbeInput = 0;
    bool stopProbe = false;
    std::uint32_t stopProbeInput = 0;
    float stopProbeSpeed = 0;
    float runSpeed = 8;
    std::deque<ServerPosition> serverPositions;
    float observedSpeed = 0;
    std::uint32_t slowCount = 0;
    bool capped = false;
    float cap = 0;
    Vec2 offset;
    Vec2 predicted;
    double lastStepMs = 0;
    double inputIntervalMs = 33.333;
    double lastFrameMs = 0;

    void update(const ClientFrame& client, double nowMs);
    void reset();

    // One step from `from` with an input; exposed for the tests of the
    // movement rules.
    InputStep simulate(const InputStep& from, const InputStep& input, std::uint32_t number, float limit) const;
    bool blocked(float x, float y) const;
    // Whether a move between two points is open. A wall stands on the
    // diagonals of its cells, so a walker pressed against it stands in its
    // cells: in a wall cell the move is held only where it crosses one of the
    // cell's diagonals that joins a neighbouring wall cell (both, for a cell
    // with no wall beside it). Any other blocked cell blocks whole, and a move
    // may not enter it.
    bool passable(Vec2 from, Vec2 to) const;

private:
    void serverUpdate(std::uint32_t frame, Vec2 held);
    void addLatencySample(std::int64_t sample);
    InputStep* stepNumbered(std::uint32_t number);
};

} // namespace qorsdl
