#include "modes/server/hook_time.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>

namespace qor::modes::script {

namespace {

constexpr std::int64_t kNsPerMs = 1000000;
// A world frame this far past the last one is another game's (or the clock
// of one that stood still): it brings no share.
constexpr std::uint32_t kLongestFrameGap = HookTime::kFramesPerGameSecond * 60;

} // namespace

HookTime::Bounds HookTime::boundsFor(const LuauVm::Limits& limits) {
    Bounds b;
    const std::int64_t budget = std::max<std::int64_t>(limits.budgetMs, 1);
    const std::int64_t longest = std::max(limits.hardBudgetMs, budget);
    b.cpuPerGameSecondNs = 2 * budget * kNsPerMs;
    b.cpuAtOnceNs = longest * kNsPerMs + b.cpuPerGameSecondNs;
    return b;
}

HookTime::HookTime(Bounds bounds) : bounds_(bounds), credit_(bounds.cpuAtOnceNs) {
    bounds_.windowCalls = std::clamp(bounds_.windowCalls, 1, 64);
    bounds_.overrunsToStop = std::clamp(bounds_.overrunsToStop, 1, bounds_.windowCalls);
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

std::optional<std::string> HookTime::charge(std::string_view hook, std::int64_t cpuNs, bool overran,
                                            std::optional<std::uint32_t> frame) {
    const std::uint64_t window =
        bounds_.windowCalls >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bounds_.windowCalls) - 1;
    history_ = ((history_ << 1) | (overran ? 1 : 0)) & window;
    if (overran && std::popcount(history_) >= bounds_.overrunsToStop) {
        // The window the overruns lie in: back to the oldest of them.
        const int calls = 64 - std::countl_zero(history_);
        return fmt::format("its {} hook ran past its budget, {} of its last {} hook calls did", hook,
                           std::popcount(history_), calls);
    }
    fill(frame);
    cpuNs = std::max<std::int64_t>(cpuNs, 0);
    credit_ -= cpuNs;
    spentSinceFull_ += cpuNs;
    if (credit_ < 0)
        return fmt::format(
            "its hooks took {} ms of the host's CPU in {:.1f} s of the game (its {} hook the last), "
            "where a mode may take {} ms a second",
            spentSinceFull_ / kNsPerMs, static_cast<double>(framesSinceFull_) / kFramesPerGameSecond, hook,
            bounds_.cpuPerGameSecondNs / kNsPerMs);
    return std::nullopt;
}

} // namespace qor::modes::script
