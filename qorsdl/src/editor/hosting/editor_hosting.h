#pragma once

// The editor's side of hosting a live edit session: the Host dialog, drawn
// each frame through the editor's host-dialog hook and handing its record
// to the opener's callbacks, and the "session-" automation steps, attached
// to a session or not.

#include "qorsdl/src/editor/core/editor_context.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/hosting/host_dialog.h"

#include <string>
#include <vector>

namespace qorsdl::editor {

class SessionHosting final : public EditorHosting {
public:
    void open(std::vector<MapListEntry> entries, SessionSetup setup, std::string note, bool warning) override {
        dialog.open(std::move(entries), std::move(setup), std::move(note), warning);
    }
    bool dialogVisible() const override { return dialog.visible; }
    bool sessionStep(MapEditor& e, const std::string& step) override;
    // One frame: the dialog while it is up, then what Host or closing it
    // otherwise calls.
    void frame(MapEditor& e);

    HostSessionDialog dialog;
    std::string notedMap; // the session map sessionMapNote was made for
};

// Gives the context the maker of the editor's hosting and the hook that
// draws its dialog.
void useHosting(EditorContext& context);

} // namespace qorsdl::editor
