#include "qorcontent/catalog_view/catalog_view.h"

#include <imgui.h>

namespace videotools::gui {

CatalogView::CatalogView(Session& session) : session_(session) {}

void CatalogView::select(const std::string& category, const std::string& group, const std::string& name) {
    selectedCategory = category;
    selectedGroup = group;
    selectedName = name;
    session_.log("catalog: not in this build");
}

void CatalogView::showFrame(int n) {
    frame = n;
    playing = false;
}

void CatalogView::draw(double) {
    ImGui::TextDisabled("The animation catalog isn't in this build.");
}

} // namespace videotools::gui
