// The "Text" tab: a record's text as its game file reads once the open
// pack's changes are applied.
#include "qorcontent/views/content_panels.h"
#include "qorcontent/views/record_forms.h"
#include "qorcontent/views/workspace.h"

namespace videotools::gui {

std::string RecordPanel::recordText(const content::RecordRef& key) {
    Workspace& w = *workspace;
    if (key.kind == content::RecordKind::Type) {
        const qor::things::ThingDb* db = w.pack.workingContent();
        if (!db || key.id >= db->types.size())
            return {};
        return thingTypeText(db->types[key.id]);
    }
    const std::optional<TableRef> ref = tableRef(w, key);
    if (!ref)
        return {};
    const qor::content::TableText* table = w.pack.tableFor(static_cast<std::uint8_t>(ref->kind));
    if (!table)
        return {};
    const content::Record* record = w.index.record(key);
    return tableRecordText(*table, *ref, record ? record->name : std::string());
}

} // namespace videotools::gui
