#pragma once

// What a scripted mode's hook calls cost the host's thread, and when that is
// more than a mode may take: its calls ran to the end of their budget again
// and again, its calls' CPU time outran its share of the game's time, or it
// held the host's thread more than half of the last few seconds of real
// time. A mode that holds the thread a large part of every second slows the
// whole game to its pace however each single call keeps to its own budget.
// A mode is charged for what it costs, never for the machine's other work:
// its CPU time, and the real time its own calls waited (in natives that
// block), not the time its thread waited for a core.

#include "modes/script/luau_vm.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace qor::modes::script {

class HookTime {
public:
    struct Bounds {
        // Stopped at this many overruns (at most 16); the count forgets one
        // overrun each `overrunForgetNs` of real time, so overruns however
        // far apart add up while they come more often than that.
        int overrunsToStop = 3;
        std::int64_t overrunForgetNs = 0;
        // The CPU time the mode's calls may use in a second of the game's
        // time (30 world frames), and what they may use beyond that at once
        // (at least the longest single call, so that no call stops a mode
        // alone).
        std::int64_t cpuPerGameSecondNs = 0;
        std::int64_t cpuAtOnceNs = 0;
        // Real time: the mode may hold the host's thread half of it, read
        // over a window of `holdWindowNs` with `holdReserveNs` (about one
        // call's budget) on top. A call holds the thread for its CPU time
        // and the time it waited in its natives; the time the thread waited
        // for a core while other processes ran is the machine's, not the
        // mode's, and an honest mode on a busy host runs on. A call whose
        // own CPU time is `longCallNs` or more (a world frame's) is another
        // matter: it holds the game's frame through every slice the
        // machine gives others meanwhile, and holds the thread for the real
        // time it took.
        std::int64_t holdWindowNs = 0;
        std::int64_t holdReserveNs = 0;
        std::int64_t longCallNs = 0;
    };
    static constexpr std::uint32_t kFramesPerGameSecond = 30;

    // The bounds that go with the VM's limits: twice the budget a second of
    // the game, and at once the hard budget (or the budget) with a second's
    // share on top; half of any two seconds of real time with a call's
    // budget on top, a call of a world frame's CPU time or more holding it
    // for its real time; an overrun forgotten after ten minutes.
    static Bounds boundsFor(const LuauVm::Limits& limits);

    explicit HookTime(Bounds bounds);

    // One outermost call of a hook.
    struct Call {
        std::int64_t cpuNs = 0;
        // The real time its natives waited off the CPU.
        std::int64_t waitNs = 0;
        // The steady clock at the call's start and end.
        std::int64_t startNs = 0;
        std::int64_t endNs = 0;
        // Its budget stopped it.
        bool overran = false;
        // The world frame it ran in (none before a game runs: no share of
        // the game's time comes in then).
        std::optional<std::uint32_t> frame;
    };

    // Counts one call. Why the mode is to stop ("its ... hook ..."), or none.
    std::optional<std::string> charge(std::string_view hook, const Call& call);

    const Bounds& bounds() const { return bounds_; }
    // The CPU time the calls may still use now of the game's share (below
    // zero: past the share).
    std::int64_t creditNs() const { return credit_; }

private:
    void fill(std::optional<std::uint32_t> frame);
    std::optional<std::string> countOverrun(std::string_view hook, const Call& call);
    std::optional<std::string> hold(std::string_view hook, const Call& call);

    Bounds bounds_;
    std::uint64_t calls_ = 0;

    // Overruns: the count, the time it last forgot one (or was first
    // raised), and the call numbers of the latest ones, for the stop's line.
    int overruns_ = 0;
    std::int64_t forgetFrom_ = 0;
    std::deque<std::uint64_t> overrunCalls_;

    // The game's share.
    std::int64_t credit_ = 0;
    std::optional<std::uint32_t> frame_; // the frame the credit was filled to
    // Since the credit was last full, for the stop's line: the CPU time
    // spent and the world frames that passed.
    std::int64_t spentSinceFull_ = 0;
    std::uint64_t framesSinceFull_ = 0;

    // Real time: the window's hold, draining at half the time that passes;
    // the end of the last call; and since the hold was last empty, for the
    // stop's line, the hold and CPU time and when that began.
    std::int64_t held_ = 0;
    std::optional<std::int64_t> lastEnd_;
    std::int64_t heldSinceEmpty_ = 0;
    std::int64_t cpuSinceEmpty_ = 0;
    std::int64_t emptyAt_ = 0;
};

} // namespace qor::modes::script
