#pragma once

// The host's time that a game mode's chat hook may take, across all players
// together. Each player's lines are bounded already, but many players'
// honest chat, each within that bound, would hand a slow hook most of the
// host's thread: the world's frames and the joins of new players would wait
// behind it. The share is the hook's own CPU time (never the time its
// thread waited for a core on a busy machine), filled at a fixed part of
// real time with a second's worth to spend at once; while it is spent, the
// lines that come are dropped whole, as a player's lines past their own
// bound are. A hook that costs little is handed every line.

#include <cstdint>

namespace qor::server {

class ChatHookShare {
public:
    // 5 % of real time: 50 ms of the hook's CPU time a second, and as much
    // at once. A 1 ms hook is handed 50 lines a second; one of 50 us, every
    // line 24 players can say at eight lines a second each.
    static constexpr std::int64_t kNsPerSecond = 50'000'000;
    static constexpr std::int64_t kMostNs = kNsPerSecond;

    // Whether a line may go to the hook now (host clock, ms): the share
    // filled for the time passed, and something left of it.
    bool open(std::uint32_t nowMs);
    // What the hook's call of the line cost (CPU time, ns).
    void charge(std::int64_t ns);

    std::int64_t leftNs() const { return left_; }
    // Lines dropped since the host began because the share was spent.
    std::uint64_t dropped() const { return dropped_; }

    // The calling thread's CPU time (ns).
    static std::int64_t threadCpuNs();

private:
    std::int64_t left_ = kMostNs;
    std::uint32_t lastMs_ = 0;
    bool started_ = false;
    std::uint64_t dropped_ = 0;
};

} // namespace qor::server
