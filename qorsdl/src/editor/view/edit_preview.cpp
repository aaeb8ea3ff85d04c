// A gesture's result shown by applying its edit to the document itself and
// taking it back before anything else changes the document. Nothing of it
// enters the history or a session.

#include "qorsdl/src/editor/view/map_drawing.h"

#include "mapedit/session/element_key.h"
#include "qorsdl/src/editor/core/map_editor.h"

#include <exception>

namespace qorsdl::editor {
namespace {

bool sameKey(const PreviewKey& a, const PreviewKey& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

} // namespace

qor::mapedit::Edit MapDrawing::revertPreview() {
    qor::mapedit::Edit reverted = preview_.shown.revert(editor_.document);
    if (preview_.savedSelection) {
        editor_.selection = std::move(*preview_.savedSelection);
        preview_.savedSelection.reset();
    }
    return reverted;
}

void MapDrawing::setPreview(const PreviewKey& key, const PreviewBuilder& builder) {
    if (preview_.active && sameKey(key, preview_.key))
        return;
    qor::mapedit::Edit refresh = revertPreview();
    preview_.key = key;
    preview_.active = true;
    editor_.previewShown = true;
    std::optional<qor::mapedit::Selection> shownSelection;
    try {
        qor::mapedit::Edit edit = builder(shownSelection);
        if (!edit.empty()) {
            const auto touched = qor::mapedit::touchedElements(editor_.document, edit);
            // Elements others hold stay as they are; the gesture's real
            // apply reports the refusal.
            if (!editor_.lockTable.heldByOthers(editor_.ownEditorId, touched))
                preview_.shown.show(editor_.document, std::move(edit));
        }
    } catch (const std::exception& e) {
        // Nothing stays half shown: the preview stays requested but not
        // applied until the next key builds again.
        revertPreview();
        editor_.setStatus(std::string("Preview failed: ") + e.what());
        shownSelection.reset();
    }
    if (preview_.applied() && shownSelection) {
        preview_.savedSelection = std::move(editor_.selection);
        editor_.selection = std::move(*shownSelection);
    }
    if (preview_.shown.inverse)
        refresh.ops.insert(refresh.ops.end(), preview_.shown.inverse->ops.begin(), preview_.shown.inverse->ops.end());
    if (!refresh.empty())
        syncView(refresh);
}

void MapDrawing::dropPreview() {
    preview_.active = false;
    editor_.previewShown = false;
    const qor::mapedit::Edit reverted = revertPreview();
    if (!reverted.empty())
        syncView(reverted);
}

void MapDrawing::forgetPreview() {
    preview_ = PreviewState{};
    editor_.previewShown = false;
}

} // namespace qorsdl::editor
