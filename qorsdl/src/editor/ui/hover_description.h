#pragma once

// The words the status bar says of the point under the mouse and of the
// editor's state; built apart from the drawing so that they can be checked.

#include "qor/things/things_fwd.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qor::mapedit {
class MapDocument;
}

namespace qorsdl::editor {

// Appends the part, after "  |  " when the text already holds something.
void appendPart(std::string& text, const std::string& part);

// The world units within which the description picks: 10 pixels at the
// zoom, never under 6.
float pickRadius(float zoom);

// The waypoint or else the object within the pick radius, the wall of the
// point's cell and the floor tile of the point, joined; empty for nothing.
// Names come from the thing database when it has them, else the numbers.
std::string describePoint(const qor::mapedit::MapDocument& doc, const qor::things::ThingDb* things, float x, float y,
                          float zoom);

// The tool's name, " (copy area)" while it is armed, and for a point over
// the map its coordinates, wall cell, floor tile and description.
std::string statusLeftText(int tool, bool copyArea, std::optional<std::array<float, 2>> point,
                           const std::string& description);

struct StatusFacts {
    std::size_t selected = 0;
    bool inSession = false;
    std::string sessionMap;
    std::size_t sending = 0;
    bool atSavedPoint = true;
    bool hasPath = false;
    bool validating = false;
    std::string message;
    // Milliseconds since the message was set.
    std::uint64_t messageAge = 0;
    // A session's map has not arrived yet: the bar says so in place of the
    // message (what the empty document can't show is no news).
    bool loadingMap = false;
};

// The right part: the selection's size, the session or the save state, the
// check under way, and a message younger than 8000 ms in front (while a
// session's map loads, "Loading the session's map..." instead).
std::string statusRightText(const StatusFacts& facts);

} // namespace qorsdl::editor
