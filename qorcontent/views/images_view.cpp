#include "qorcontent/views/images_view.h"

namespace videotools::gui {

ImagesView::ImagesView(Session& session) : session_(session) {}

void ImagesView::select(std::int32_t image) {
    selected = image;
    session_.log("images view: not in this build");
}

void ImagesView::draw() {}

} // namespace videotools::gui
