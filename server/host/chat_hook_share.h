#pragma once

// The host's time that a game mode's chat hook may take, held per sender.
// Each player's lines are bounded already, but a slow hook handed every
// line of many players would take most of the host's thread: the world's
// frames and the joins of new players would wait behind it. So the hook
// gets a fixed part of real time in all, and each player present an equal
// share of it: a flooder spends his own share, and the lines he then sends
// are dropped whole, while every other player's lines still reach the hook
// from theirs. The share is the hook's own CPU time (never the time its
// thread waited for a core on a busy machine), filled at a fixed rate with
// a second's worth to spend at once. A hook that costs little is handed
// every line.

#include <cstddef>
#include <cstdint>
#include <map>

namespace qor::server {

class ChatHookShare {
public:
    // 5 % of real time: 50 ms of the hook's CPU time a second in all, and
    // as much at once. A lone player with a 1 ms hook is handed 50 lines a
    // second; each of ten players, five.
    static constexpr std::int64_t kNsPerSecond = 50'000'000;
    static constexpr std::int64_t kMostNs = kNsPerSecond;

    // Whether the sender's line may go to the hook now (host clock, ms),
    // with `senders` players sharing the hook: his share filled for the
    // time passed, and something left of it.
    bool open(std::uint8_t sender, std::uint32_t nowMs, std::size_t senders);
    // What the hook's call of the sender's line cost (CPU time, ns).
    void charge(std::uint8_t sender, std::int64_t ns);
    // The sender left: his share goes with him.
    void forget(std::uint8_t sender) { shares_.erase(sender); }

    // Lines dropped since the host began because their sender's share was
    // spent.
    std::uint64_t dropped() const { return dropped_; }

    // The calling thread's CPU time (ns).
    static std::int64_t threadCpuNs();

private:
    struct Share {
        std::int64_t left = 0;
        std::int64_t most = 0;
        std::uint32_t lastMs = 0;
    };
    std::map<std::uint8_t, Share> shares_;
    std::uint64_t dropped_ = 0;
};

} // namespace qor::server
