#pragma once

#include "qorcontent/session/session.h"

#include <cstdint>
#include <string>

namespace videotools::gui {

// The "Images" window's list and detail of video.bag and the HD pack. This
// build keeps the selection asked for; the list itself isn't here.
class ImagesView {
public:
    explicit ImagesView(Session& session);

    void select(std::int32_t image);
    void draw();

    std::int32_t selected = -1;
    bool windowFocused = false;
    // A different key makes the list recompute (an HD pack opened or closed).
    std::string filterKey = std::string(1, '\x01');

private:
    Session& session_;
};

} // namespace videotools::gui
