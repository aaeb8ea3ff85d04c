#include "qorsdl/src/editor/hosting/editor_hosting.h"

#include "qorsdl/src/editor/hosting/session_map.h"

#include <memory>

namespace qorsdl::editor {

void SessionHosting::frame(MapEditor& e) {
    // The note on a hosted copy's name, looked up once per session map.
    const std::string hosted = e.inSession() && e.hostsSession ? e.mapName : std::string{};
    if (hosted != notedMap) {
        notedMap = hosted;
        e.sessionMapNote = hosted.empty() ? std::string{} : sessionCopyNote(e.context.mapsFolder, hosted);
        if (!e.sessionMapNote.empty())
            e.setStatus(e.sessionMapNote);
    }
    if (!dialog.visible)
        return;
    SessionSetup record;
    if (dialog.draw(record) && e.onHostSession) {
        record.modFolder = e.modPanel ? e.modPanel->sessionModFolder(e) : std::filesystem::path{};
        // A copy: the callback may open the dialog again, which replaces it.
        const auto onHost = e.onHostSession;
        onHost(std::move(record));
    }
    if (dialog.closedWithoutHosting) {
        dialog.closedWithoutHosting = false;
        if (e.onHostCancelled) {
            const auto onCancel = e.onHostCancelled;
            onCancel();
        }
    }
}

void useHosting(EditorContext& context) {
    context.hosting = [](MapEditor&) { return std::make_unique<SessionHosting>(); };
    context.hostSessionDialog = [](MapEditor& e) {
        if (auto* hosting = dynamic_cast<SessionHosting*>(e.hosting.get()))
            hosting->frame(e);
    };
}

} // namespace qorsdl::editor
