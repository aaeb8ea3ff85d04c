#pragma once

// The flight of an awarded spell or ability out of the spell book into its
// slot of the spell bars: the curve it follows, its 30 Hz steps with the
// glows it trails, and the burst of an award placed at once. Positions are
// in HUD layout units. Main thread only.

#include "qorsdl/src/fx/glow_overlay.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace qorsdl {

struct AwardFlight {
    static constexpr int kSegments = 19;
    // Steps the entry rests in the book before it pops off.
    static constexpr std::uint32_t kRestSteps = 59;
    using Segment = std::array<float, 4>; // start x, start y, end x, end y

    bool on = false;
    std::uint32_t number = 0;
    bool ability = false;
    int set = 0, slot = 0, setAfter = 0;
    std::array<Segment, kSegments> path{};
    int segment = 0;
    float x = 0, y = 0, vx = 0, vy = 0;
    float targetX = 0, targetY = 0;
    float fromX = 0, fromY = 0;
    std::uint32_t steps = 0;
    bool burstDone = false;
    // The 30 Hz frame of the last step (kept by the frame loop).
    std::uint32_t lastStep = 0;
};

// The curve from the book's icon (from) to the slot (to), as 19 segments
// between whole-unit points; the last ends exactly on the slot.
std::array<AwardFlight::Segment, AwardFlight::kSegments> awardFlightPath(float fromX, float fromY, float toX,
                                                                         float toY);
// A flight set up to start: at the book's icon, resting.
AwardFlight makeAwardFlight(std::uint32_t number, bool ability, int set, int slot, int setAfter, float fromX,
                            float fromY, float toX, float toY);

// One 30 Hz step; true when the flight has arrived (the caller lands it).
// layoutWidth sets the speed; sound plays the pop-off.
bool stepAwardFlight(AwardFlight& flight, GlowOverlay& glows, float layoutWidth,
                     const std::function<void(std::string_view)>& sound);

// The steps due for a 30 Hz clock: after a lag of more than 30 frames, or a
// clock behind the last step, the last step jumps to the clock and nothing
// runs; else one step a frame of difference (the caller bumps lastStep).
std::uint32_t awardStepsDue(std::uint32_t& lastStep, std::uint32_t clock);

// The 50 glows along the straight line of an award placed at once.
void awardPlacedBurst(GlowOverlay& glows, std::uint32_t kind, float fromX, float fromY, float toX, float toY);

} // namespace qorsdl
