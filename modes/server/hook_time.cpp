#include "modes/server/hook_time.h"

#include <fmt/format.h>

#include <algorithm>

namespace qor::modes::script {

namespace {

constexpr std::int64_t kNsPerMs = 1000000;
// A world frame this far past the last one is another game's (or the clock
// of one that stood still): it brings no share.
constexpr std::uint32_t kLongestFrameGap = HookTime::kFramesPerGameSecond * 60;
constexpr int kMostOverrunsToStop = 16;

} // namespace

HookTime::Bounds HookTime::boundsFor(const LuauVm::Limits& limits) {
    Bounds b;
    const std::int64_t budget = std::max<std::int64_t>(limits.budgetMs, 1);
    const std::int64_t longest = std::max(limits.hardBudgetMs, budget);
    const std::int64_t callBudget = limits.hardBudgetMs > 0 ? std::min(limits.hardBudgetMs, budget) : budget;
    b.cpuPerGameSecondNs = 2 * budget * kNsPerMs;
    b.cpuAtOnceNs = longest * kNsPerMs + b.cpuPerGameSecondNs;
    b.holdWindowNs = 2000 * kNsPerMs;
    b.holdReserveNs = callBudget * kNsPerMs;
    b.longCallNs = 1000 * kNsPerMs / HookTime::kFramesPerGameSecond;
    b.overrunForgetNs = std::int64_t{600000} * kNsPerMs;
    return b;
}

HookTime::HookTime(Bounds bounds) : bounds_(bounds), credit_(bounds.cpuAtOnceNs) {
    bounds_.overrunsToStop = std::clamp(bounds_.overrunsToStop, 1, kMostOverrunsToStop);
    bounds_.holdWindowNs = std::max<std::int64_t>(bounds_.holdWindowNs, 2);
    bounds_.holdReserveNs = std::max<std::int64_t>(bounds_.holdReserveNs, 0);
}

void HookTime::fill(std::optional<std::uint32_t> frame) {
    if (!frame)
        return;
    if (frame_) {
        const std::uint32_t passed = *frame - *frame_;
        if (passed != 0 && passed <= kLongestFrameGap) {
            credit_ += bounds_.cpuPerGameSecondNs * passed / kFramesPerGameSecond;
            framesSinceFull_ += passed;
        }
    }
    frame_ = frame;
    if (credit_ >= bounds_.cpuAtOnceNs) {
        credit_ = bounds_.cpuAtOnceNs;
        spentSinceFull_ = 0;
        framesSinceFull_ = 0;
    }
}

// An overrun is a call that held the thread to the end of its budget. A
// count over the latest calls alone lets a mode overrun for ever at one
// call in the window's length; counted over time, a mode that keeps
// overrunning is stopped however far apart its overruns are, while one that
// overruns less than once in the forgetting time never piles them up.
std::optional<std::string> HookTime::countOverrun(std::string_view hook, const Call& call) {
    if (overruns_ > 0 && bounds_.overrunForgetNs > 0) {
        while (overruns_ > 0 && call.endNs - forgetFrom_ >= bounds_.overrunForgetNs) {
            --overruns_;
            forgetFrom_ += bounds_.overrunForgetNs;
        }
    }
    if (!call.overran)
        return std::nullopt;
    if (overruns_ == 0)
        forgetFrom_ = call.endNs;
    ++overruns_;
    overrunCalls_.push_back(calls_);
    while (overrunCalls_.size() > static_cast<std::size_t>(bounds_.overrunsToStop))
        overrunCalls_.pop_front();
    if (overruns_ < bounds_.overrunsToStop)
        return std::nullopt;
    // The calls the counted overruns lie in: back to the oldest of them.
    const std::uint64_t calls = calls_ - overrunCalls_.front() + 1;
    return fmt::format("its {} hook ran past its budget, {} of its last {} hook calls did", hook, overruns_, calls);
}

// The real-time window is a hold that drains at half the time passing:
// whatever the interval, the mode holds the thread at most half of it and
// the bound on top. One call counts at most half the window, so that a
// single long call (a native's work, bounded by the game's share) does not
// stop a mode alone; bursts of calls do.
std::optional<std::string> HookTime::hold(std::string_view hook, const Call& call) {
    const std::int64_t took = std::max<std::int64_t>(call.endNs - call.startNs, 0);
    const std::int64_t cpu = std::max<std::int64_t>(call.cpuNs, 0);
    const std::int64_t passed = lastEnd_ ? std::max<std::int64_t>(call.endNs - *lastEnd_, 0) : took;
    lastEnd_ = std::max(call.endNs, lastEnd_.value_or(call.endNs));
    held_ -= std::min(held_, passed / 2);
    if (held_ == 0) {
        heldSinceEmpty_ = 0;
        cpuSinceEmpty_ = 0;
        emptyAt_ = call.startNs;
    }
    const std::int64_t waited = std::clamp<std::int64_t>(call.waitNs, 0, took);
    const bool longCall = bounds_.longCallNs > 0 && cpu >= bounds_.longCallNs;
    const std::int64_t holding =
        std::min(longCall ? std::max(cpu + waited, took) : cpu + waited, bounds_.holdWindowNs / 2);
    held_ += holding;
    heldSinceEmpty_ += holding;
    cpuSinceEmpty_ += cpu;
    if (held_ <= bounds_.holdWindowNs / 2 + bounds_.holdReserveNs)
        return std::nullopt;
    return fmt::format(
        "its hooks took the host's thread {} ms in {:.1f} s ({} ms of the host's CPU; its {} hook the "
        "last), where a mode may hold it half the time",
        heldSinceEmpty_ / kNsPerMs, static_cast<double>(call.endNs - emptyAt_) / 1e9, cpuSinceEmpty_ / kNsPerMs, hook);
}

std::optional<std::string> HookTime::charge(std::string_view hook, const Call& call) {
    ++calls_;
    std::optional<std::string> overran = countOverrun(hook, call);
    std::optional<std::string> held = hold(hook, call);
    if (overran)
        return overran;
    fill(call.frame);
    const std::int64_t cpuNs = std::max<std::int64_t>(call.cpuNs, 0);
    credit_ -= cpuNs;
    spentSinceFull_ += cpuNs;
    if (credit_ < 0)
        return fmt::format(
            "its hooks took {} ms of the host's CPU in {:.1f} s of the game (its {} hook the last), "
            "where a mode may take {} ms a second",
            spentSinceFull_ / kNsPerMs, static_cast<double>(framesSinceFull_) / kFramesPerGameSecond, hook,
            bounds_.cpuPerGameSecondNs / kNsPerMs);
    return held;
}

} // namespace qor::modes::script
