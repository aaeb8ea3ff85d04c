#pragma once

// The map view's switches as the editor keeps them in its settings.

namespace qor::mapedit {

struct Layers {
    bool floor = true;
    bool edges = true;
    bool walls = true;
    bool objects = true;
    bool waypoints = true;
    bool polygons = false;
    bool lighting = false;
    bool seeThroughWalls = false;
    // 0 off, 1 wall cells, 2 floor tiles.
    int grid = 1;
    // Objects' collision shapes: 0 hidden, 1 colliding, 2 all.
    int extents = 0;
    bool labelTypes = false;
    bool labelScriptNames = false;
    bool labelExtents = false;
    bool facing = false;
    bool markDisabled = true;
    bool schematic = false;
    bool specialWalls = true;
    bool triggers = true;
    bool lightRings = false;
    bool links = true;
    bool extents3d = false;
    bool livePlayers = true;
    bool liveCreatures = false;
    // In a session, changes not yet published: 0 shaded, 1 as final, 2 hidden.
    int pendingView = 0;

    friend bool operator==(const Layers&, const Layers&) = default;
};

} // namespace qor::mapedit
