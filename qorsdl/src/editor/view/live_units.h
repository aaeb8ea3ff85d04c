#pragma once

// What the map drawing keeps of a running game's units between snapshots:
// where each one's smoothed motion starts and ends, when its animation
// began, how tall it was drawn, and the see-through copies of this frame.
// The operations are the map drawing's (live_units.cpp).

#include "qor/things/images.h"
#include "qorsdl/src/draw/colour_set.h"

#include <imgui.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qorsdl::editor {

struct LiveUnitView {
    std::array<float, 2> from{0, 0};
    std::array<float, 2> to{0, 0};
    std::uint64_t snapshotTime = 0;
    std::uint8_t animationKey = 0;
    // Game frames: milliseconds times 30 / 1000.
    double animationStart = 0;
    // How far the drawn art reaches above the foot point.
    float height = 0;
    bool drawn = false;
};

struct SeeThroughImage {
    qor::things::ImageRef image;
    std::optional<ColourSet> colours;
    // The image's top-left corner in the world.
    std::array<float, 2> topLeft{0, 0};
};

struct LiveUnitStore {
    std::map<std::uint16_t, LiveUnitView> states;
    // Milliseconds; 0 before the first snapshot.
    std::uint64_t lastSnapshot = 0;
    float interval = 100;
    std::vector<SeeThroughImage> seeThrough;
};

// The team colours, 0xAABBGGRR; values above 9 take team 0's.
ImU32 teamColour(std::uint8_t team);

struct LiveUnit;

// A player's label: with the state of the session member playing as it,
// that state; else whether it observes; then its client.
std::string liveLabel(const LiveUnit& unit, std::optional<std::uint8_t> memberState);

} // namespace qorsdl::editor
