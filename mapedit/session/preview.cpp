#include "mapedit/session/preview.h"

#include "mapedit/edits/apply_edit.h"

#include <utility>

namespace qor::mapedit {

Edit Preview::revert(MapDocument& doc) {
    if (!inverse)
        return Edit{};
    apply(doc, *inverse);
    inverse.reset();
    Edit shown = std::move(edit);
    edit = Edit{};
    return shown;
}

void Preview::show(MapDocument& doc, Edit next) {
    revert(doc);
    edit = Edit{};
    if (next.empty())
        return;
    inverse = apply(doc, next);
    edit = std::move(next);
}

} // namespace qor::mapedit
