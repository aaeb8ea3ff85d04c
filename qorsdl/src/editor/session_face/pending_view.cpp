// The changes not yet published, shown over the map view: rebuilt only when
// the view, the history, the published version, the view mode or the shown
// layers changed since the overlay was last built.

#include "qorsdl/src/editor/session_face/session_face.h"

#include "mapedit/differences/document_differences.h"
#include "qorsdl/src/map_view/map_view.h"

#include <algorithm>

namespace qorsdl::editor {

using qor::mapedit::Layers;

void SessionFace::updatePendingOverlay(MapEditor&) {
    MapEditor& e = editor_;
    if (!e.mapView)
        return;
    if (client.inStep() && client.baseReceived() && e.context.things) {
        const Layers& layers = e.settings.layers;
        const auto mode = static_cast<std::uint8_t>(std::clamp(layers.pendingView, 0, 2));
        const std::uint64_t mask =
            (layers.floor ? 1u : 0u) | (layers.edges ? 2u : 0u) | (layers.walls ? 4u : 0u) | (layers.objects ? 8u : 0u);
        const std::array<std::uint64_t, 5> keys = {e.mapView->revision(), e.history.revision,
                                                   client.hello() ? client.publishedVersion() : 0u, mode, mask};
        if (keys == overlayKeys)
            return;
        // The view draws the editor's document, the first of the two.
        qor::mapedit::PendingOverlay made(
            qor::mapedit::diffDocuments(e.document, client.published(), *e.context.things), false, mode);
        if (!layers.floor) {
            made.pendingTiles.clear();
            made.hiddenTiles.clear();
        } else if (!layers.edges) {
            for (auto& tile : made.pendingTiles)
                tile.edges.clear();
        }
        if (!layers.walls) {
            made.wallItems.clear();
            made.hiddenWalls.clear();
        }
        if (!layers.objects) {
            made.pendingObjects.clear();
            made.hiddenObjects.clear();
        }
        e.mapView->showPending(made);
        overlayKeys = keys;
        overlayShows = !made.pendingTiles.empty() || !made.hiddenTiles.empty() || !made.wallItems.empty() ||
                       !made.hiddenWalls.empty() || !made.pendingObjects.empty() || !made.hiddenObjects.empty();
        overlay = std::move(made);
        overlayKept = true;
        ++overlayGeneration_;
        return;
    }
    if (overlayKept) {
        // A view built since never had the overlay.
        if (e.mapView->revision() == overlayKeys[0])
            e.mapView->showPending({});
        overlay = {};
        overlayKept = false;
        ++overlayGeneration_;
    }
    overlayShows = false;
    forgetOverlayKeys();
}

} // namespace qorsdl::editor
