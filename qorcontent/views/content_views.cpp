#include "qorcontent/views/content_views.h"

namespace videotools::gui {

ContentViews::ContentViews(Workspace& workspace)
    : browser(workspace), record(workspace), preview(workspace), references(workspace) {}

std::uint8_t* ContentViews::openFlag(std::string_view title) {
    for (std::size_t i = 0; i < kDockWindows.size(); ++i)
        if (title == kDockWindows[i])
            return &open[i];
    return nullptr;
}

std::unique_ptr<ContentViews> makeContentViews(Workspace& workspace) {
    return std::make_unique<ContentViews>(workspace);
}

} // namespace videotools::gui
