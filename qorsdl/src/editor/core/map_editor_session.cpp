// Attaching the editor to a live edit session and letting go of it.

#include "qorsdl/src/editor/core/map_editor.h"

namespace qorsdl {

void MapEditor::attachSession(qor::mapedit::SessionClient* client, SessionLink link) {
    if (!client) {
        if (!session)
            return;
        session->detached(*this);
        session->setShownDocument(nullptr);
        sessionLink = {};
        hostsSession = false;
        liveUnits.clear();
        chosenLiveUnit.reset();
        ui->updateLiveUnits(*this);
        lockTable = {};
        ownEditorId = 0;
        selection = {};
        stepSelections.clear();
        heldElements.clear();
        history.clear();
        history.savedMark = -1;
        mapPath.clear();
        // The copy is nobody's file: the session's name may be a map of this
        // maps folder that is not this one, so Save asks where it goes.
        mapName.clear();
        pendingOps.clear();
        session = nullptr;
        sessionFace.reset();
        setStatus("The session ended: the map stays here as an unsaved copy (Save As keeps it)");
        return;
    }
    if (session)
        attachSession(nullptr, {});
    if (!context.sessionFace)
        return;
    std::unique_ptr<editor::EditorSession> face = context.sessionFace(*this, *client);
    if (!face)
        return;
    sessionFace = std::move(face);
    session = sessionFace.get();
    sessionLink = std::move(link);
    hostsSession = sessionLink.hosting;
    session->setShownDocument(&document);
    resetForDocument();
    pendingOps.clear();
    mapPath.clear();
    sidecar = {};
    if (scriptPanel)
        scriptPanel->loadDocumentScript(*this);
    session->attached(*this);
}

void MapEditor::setAlwaysEditors(const std::vector<std::string>& names) {
    if (names == settings.alwaysEditor)
        return;
    settings.alwaysEditor = names;
    saveSettings();
}

} // namespace qorsdl
