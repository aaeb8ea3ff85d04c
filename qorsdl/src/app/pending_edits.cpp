#include "qorsdl/src/app/pending_edits.h"

#include "mapedit/document/read_document.h"
#include "mapedit/pending_overlay.h"
#include "qorsdl/src/app/app.h"

#include <fmt/format.h>

#include <algorithm>

namespace qorsdl {

void showPendingEdits(Editing& editing, PendingDiffer differ) {
    if (!editing.process.mapView)
        return;
    Editing::PendingEditsState& s = editing.pendingEdits;
    qor::mapedit::SessionClient* session = editing.sessionClient.get();
    if (!editing.game.session || !session || !session->helloReceived() || !session->inStep()) {
        // The overlay goes only from the map it was made for: a view of
        // another map has none anyway.
        if (s.overlayShown && editing.process.mapView->revision() == s.shownStamp)
            editing.process.mapView->showPending(qor::mapedit::PendingOverlay{});
        s = Editing::PendingEditsState{};
        return;
    }
    const std::uint64_t stamp = editing.process.mapView->revision();
    const std::uint64_t changes = session->docRevision();
    const std::uint32_t version = session->publishedVersion();
    const auto mode = static_cast<std::uint8_t>(std::clamp(editing.process.settings.pendingChanges, 0, 2));
    if (stamp == s.shownStamp && changes == s.shownChanges && version == s.shownVersion && mode == s.shownMode)
        return;
    if (stamp != s.documentStamp) {
        // Read once a map: a map the reader refuses is not tried again until
        // the view is given another.
        s.documentStamp = stamp;
        try {
            s.document = std::make_unique<qor::mapedit::MapDocument>(
                qor::mapedit::readDocument(editing.process.shownMap, editing.process.things));
        } catch (const std::exception& e) {
            logLine(
                fmt::format("pending edits: the loaded map as a document: {} (the published copy instead)", e.what()));
            s.document.reset();
        }
    }
    const qor::mapedit::MapDocument& base = s.document ? *s.document : session->published();
    qor::mapedit::PendingDiff diff;
    try {
        // The session's document as it stands is the one the client keeps
        // current: the attached editor's, else its own working copy, which
        // an attached editor leaves behind.
        diff = differ(session->shown(), base, editing.process.things);
    } catch (const std::exception& e) {
        // The last overlay stays; the next change tries again.
        logLine(fmt::format("pending edits: {}", e.what()));
        s.shownStamp = stamp;
        s.shownChanges = changes;
        s.shownVersion = version;
        s.shownMode = mode;
        return;
    }
    // The game's view draws the base, the second document.
    const qor::mapedit::PendingOverlay overlay(diff, true, mode);
    editing.process.mapView->showPending(overlay);
    const bool shows = !overlay.hiddenWalls.empty() || !overlay.hiddenTiles.empty() || !overlay.hiddenObjects.empty() ||
                       !overlay.wallItems.empty() || !overlay.pendingTiles.empty() || !overlay.pendingObjects.empty();
    // Every commit that changes what is pending says so: the line follows
    // the host's edits one by one, not only the first.
    const std::array<std::size_t, 3> counts{diff.walls.size(), diff.tiles.size(), diff.objects.size()};
    if (shows != s.overlayShown || mode != s.shownMode || counts != s.loggedCounts)
        logLine(fmt::format("pending edits: {} walls, {} tiles, {} things ({})", diff.walls.size(), diff.tiles.size(),
                            diff.objects.size(), qor::mapedit::pendingViewName(mode)));
    s.shownStamp = stamp;
    s.shownChanges = changes;
    s.shownVersion = version;
    s.shownMode = mode;
    s.overlayShown = shows;
    s.loggedCounts = counts;
}

} // namespace qorsdl
