#pragma once

#include "qorcontent/views/content_panels.h"
#include "qorcontent/views/workspace.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace videotools::gui {

// The dock's nine windows in their fixed order.
inline constexpr std::array<const char*, 9> kDockWindows = {"Content",    "Record",  "Images",   "Sprites", "Preview",
                                                            "References", "Changes", "Problems", "Log"};

// The content panels of the dock and the open flags of all nine windows.
struct ContentViews {
    explicit ContentViews(Workspace& workspace);

    ContentBrowser browser;
    RecordPanel record;
    PreviewPane preview;
    ReferencesPane references;
    std::array<std::uint8_t, kDockWindows.size()> open{1, 1, 1, 1, 1, 1, 1, 1, 1};

    // The open flag of the window with exactly that title; null for any other.
    std::uint8_t* openFlag(std::string_view title);
};

std::unique_ptr<ContentViews> makeContentViews(Workspace& workspace);

} // namespace videotools::gui
