#include "qorsdl/src/app/session_markers.h"

#include <map>

namespace qorsdl {

void sessionMarkers(const qor::mapedit::SessionClient* client, const qor::client::World& world, LiveScene& scene) {
    scene.editSessionJoined = client && client->role() != 0;
    scene.roster.clear();
    scene.sessionEditors.clear();
    if (!client)
        return;
    std::map<std::uint32_t, const qor::mapedit::SessionEditorState*> editors;
    for (const auto& e : client->editors()) {
        editors.emplace(e.memberId, &e);
        if (e.objectId != 0)
            scene.sessionEditors.insert(e.objectId);
    }
    for (const auto& member : client->roster()) {
        RosterEntry entry;
        entry.colour = member.slot;
        const auto editor = editors.find(member.memberId);
        if (editor != editors.end() && editor->second->objectId != 0) {
            entry.playerId = editor->second->objectId;
            entry.state = static_cast<std::uint8_t>(editor->second->state);
        } else {
            // Not editing: the member is known by its name, when exactly
            // one player of the game carries it.
            int named = 0;
            for (const auto& [id, player] : world.players)
                if (!member.name.empty() && player.name == member.name) {
                    entry.playerId = id;
                    ++named;
                }
            if (named != 1)
                continue;
        }
        scene.roster.push_back(entry);
    }
}

} // namespace qorsdl
