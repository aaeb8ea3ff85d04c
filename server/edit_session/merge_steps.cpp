#include "server/edit_session/merge_steps.h"

#include "qorsdl/src/editor/session/session_document.h"

namespace qor::server {

void rebaseOnWorking(const mapedit::MapDocument&, mapedit::Edit&, mapedit::IdRemap&) {}

std::optional<mapedit::Edit> snapshotEdit(const mapedit::MapDocument&, const mapedit::MapDocument&) {
    return std::nullopt;
}

bool sameSessionDocument(const mapedit::MapDocument& a, const mapedit::MapDocument& b, const things::ThingDb& things) {
    return mapedit::encodeSessionDocument(a, things) == mapedit::encodeSessionDocument(b, things);
}

} // namespace qor::server
