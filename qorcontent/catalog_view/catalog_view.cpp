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

void CatalogView::rebuild(const qor::things::ThingDb* things, const std::string& error) {
    selectedCategory.clear();
    selectedGroup.clear();
    selectedName.clear();
    frame = -1;
    playing = true;
    hasThings = things != nullptr;
    thingsError = things ? std::string() : (error.empty() ? std::string("thing.bin isn't open") : error);
}

void CatalogView::draw(double) {
    if (!hasThings && !thingsError.empty())
        ImGui::TextDisabled("%s", thingsError.c_str());
    else
        ImGui::TextDisabled("The animation catalog isn't in this build.");
}

} // namespace videotools::gui
