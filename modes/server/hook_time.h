#pragma once

// What a scripted mode's hook calls cost the host's thread, and when that is
// more than a mode may take: too many of its latest calls ran to the end of
// their budget, or its calls' CPU time outran its share of the game's time.
// A mode that holds the thread a large part of every second slows the whole
// game to its pace however each single call keeps to its own budget.

#include "modes/script/luau_vm.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qor::modes::script {

class HookTime {
public:
    struct Bounds {
        // Stopped at this many overruns among the latest calls of the window
        // (at most 64).
        int overrunsToStop = 3;
        int windowCalls = 64;
        // The CPU time the mode's calls may use in a second of the game's
        // time (30 world frames), and what they may use beyond that at once
        // (at least the longest single call, so that no call stops a mode
        // alone).
        std::int64_t cpuPerGameSecondNs = 0;
        std::int64_t cpuAtOnceNs = 0;
    };
    static constexpr std::uint32_t kFramesPerGameSecond = 30;

    // The bounds that go with the VM's limits: twice the budget a second of
    // the game, and at once the hard budget (or the budget) with a second's
    // share on top.
    static Bounds boundsFor(const LuauVm::Limits& limits);

    explicit HookTime(Bounds bounds);

    // Counts one outermost call of the hook: its CPU time, whether its
    // budget stopped it, and the world frame it ran in (none before a game
    // runs: no share comes in then). Why the mode is to stop ("its ...
    // hook ..."), or none.
    std::optional<std::string> charge(std::string_view hook, std::int64_t cpuNs, bool overran,
                                      std::optional<std::uint32_t> frame);

    const Bounds& bounds() const { return bounds_; }
    // The CPU time the calls may still use now (below zero: past the share).
    std::int64_t creditNs() const { return credit_; }

private:
    void fill(std::optional<std::uint32_t> frame);

    Bounds bounds_;
    std::uint64_t history_ = 0; // a bit a call, the newest lowest: it overran
    std::int64_t credit_ = 0;
    std::optional<std::uint32_t> frame_; // the frame the credit was filled to
    // Since the credit was last full, for the stop's line: the CPU time
    // spent and the world frames that passed.
    std::int64_t spentSinceFull_ = 0;
    std::uint64_t framesSinceFull_ = 0;
};

} // namespace qor::modes::script
