#include "qorcontent/views/workspace.h"

namespace videotools::gui {

Workspace::Workspace(Session& s, CatalogView& c, ImagesView& i) : session(&s), catalog(&c), images(&i) {}

void Workspace::select(const content::RecordRef& key) {
    selection = key;
    selectionChanged = true;
    if (showWindow)
        showWindow("Record");
}

} // namespace videotools::gui
