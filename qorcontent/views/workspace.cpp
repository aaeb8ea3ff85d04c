#include "qorcontent/views/workspace.h"

namespace videotools::gui {

Workspace::Workspace(Session& s, CatalogView& c, ImagesView& i) : session(&s), catalog(&c), images(&i) {}

void Workspace::select(const content::RecordRef& key) {
    selection = key;
    selectionChanged = true;
    if (showWindow)
        showWindow("Record");
}

void Workspace::perFrame() {
    const qor::things::ThingDb* working = pack.workingContent();
    if (pack.newTypes != treeNewTypes && pack.stockThings && working) {
        treeNewTypes = pack.newTypes;
        const std::size_t stockCount = pack.stockThings->types.size();
        if (selection && selection->table == content::TableType::Things &&
            selection->kind == content::RecordKind::Type && selection->id >= stockCount)
            selection.reset();
        index.addPackTypes(*working, stockCount);
    }
    if (!typeToSelect.empty()) {
        if (const auto found = index.find(content::RecordKind::Type, typeToSelect))
            select(*found);
        typeToSelect.clear();
    }
}

} // namespace videotools::gui
