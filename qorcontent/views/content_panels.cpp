#include "qorcontent/views/content_panels.h"

namespace videotools::gui {

void ContentBrowser::setSearch(const std::string& text) {
    search_ = text.substr(0, 127);
}

} // namespace videotools::gui
