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

void MapEditor::requestEndSession() {
    if (!inSession() || !hostsSession || endSessionShowing)
        return;
    endSessionRequested = true;
    endSessionForQuit = false;
    endSessionOnly = true;
}

void MapEditor::continueAfterSession(const std::filesystem::path& mapFile, bool unpublished) {
    const std::array<float, 2> centre = viewCentre;
    const bool placed = viewPlaced;
    if (inSession())
        attachSession(nullptr, {});
    qor::mapedit::MapDocument doc = std::move(document);
    adoptDocument(std::move(doc), mapFile);
    // The host goes on where he was looking.
    viewCentre = centre;
    viewPlaced = placed;
    if (unpublished)
        history.savedMark = -1;
    const std::string name = mapName.empty() ? document.name : mapName;
    setStatus("The session ended: you go on editing " + name +
              (unpublished ? " (what wasn't published is unsaved here: Save keeps it)" : ""));
}

void MapEditor::setAlwaysEditors(const std::vector<std::string>& names) {
    if (names == settings.alwaysEditor)
        return;
    settings.alwaysEditor = names;
    saveSettings();
}

} // namespace qorsdl
