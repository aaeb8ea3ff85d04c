// The User Categories section: the user's categories and their rules.

#include "qorsdl/src/editor/object_tools/object_tools.h"

#include <imgui.h>

namespace qorsdl {

void ObjectTools::drawCategoriesSection() {
    for (const auto& category : categories)
        ImGui::TextUnformatted(category.name.c_str());
}

} // namespace qorsdl
