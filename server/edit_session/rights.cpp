// Edit rights: asking, answering, granting and revoking; the host's
// session settings.
#include "server/edit_session/director.h"

#include "server/edit_session/log_text.h"

#include <algorithm>

namespace qor::server {

using mapedit::SessionKind;

namespace {

// Players can't die, live view, automatic publish, creatures in the live view.
constexpr std::uint8_t kKnownSwitches = 0x01 | 0x02 | 0x08 | 0x10;

} // namespace

void EditSessionDirector::requestEdit(SessionHost& host, std::uint8_t id, const std::string& note) {
    Member& m = members_.at(id);
    if (m.role >= Editor)
        return sendRole(host, id, "You can already edit");
    if (!config_.takingEditors)
        return sendRole(host, id, "The host isn't taking editors");
    if (m.pendingRequest)
        return;
    if (m.refused && std::uint32_t(now_ - m.refusedAt) < config_.askAgainAfterMs)
        return sendRole(host, id, "Wait a minute before asking again");
    m.pendingRequest = cutUtf8(note, noteBytes);
    m.requestedAt = now_;
    broadcast(host, SessionKind::EditRequest, mapedit::encodeSessionEditRequest({id, m.name, *m.pendingRequest, true}),
              0, true);
    std::string line = logText(m.name, logNameBytes) + " asks to edit";
    if (!note.empty())
        line += ": " + logText(note, noteBytes);
    logLine(line);
}

void EditSessionDirector::answer(SessionHost& host, const mapedit::SessionAnswer& a) {
    if (a.memberId > 255)
        return;
    const auto id = static_cast<std::uint8_t>(a.memberId);
    Member* m = member(id);
    if (!m || !m->joined)
        return;
    const std::string note = m->pendingRequest.value_or(std::string());
    m->pendingRequest.reset();
    withdrawRequest(host, id, m->name, note);
    if (a.answer != 0)
        return grant(host, id, a.answer == 2);
    m->refused = true;
    m->refusedAt = now_;
    sendRole(host, id, "The host said no");
    announce(host, logText(m->name, logNameBytes) + " was not given edit rights");
}

void EditSessionDirector::grant(SessionHost& host, std::uint8_t id, bool always) {
    Member* m = member(id);
    if (!m || m->role == Host)
        return;
    m->role = Editor;
    m->refused = false;
    m->lastHeard = now_;
    auto& list = config_.alwaysEditors;
    if (always && std::find(list.begin(), list.end(), m->name) == list.end()) {
        list.push_back(m->name);
        if (config_.alwaysEditorsChanged)
            config_.alwaysEditorsChanged(list);
    }
    sendRole(host, id, "You can now edit");
    announce(host, logText(m->name, logNameBytes) + " can now edit");
    syncMembers(host);
    sendEditorsIfChanged(host);
}

void EditSessionDirector::revoke(SessionHost& host, std::uint8_t id, const std::string& reason) {
    Member* m = member(id);
    if (!m || m->role != Editor)
        return;
    m->role = Viewer;
    auto& list = config_.alwaysEditors;
    const auto removed = std::erase(list, m->name);
    if (removed > 0 && config_.alwaysEditorsChanged)
        config_.alwaysEditorsChanged(list);
    if (!locks_.heldBy(id).empty()) {
        locks_.releaseAll(id);
        broadcastLockTable(host);
    }
    releaseModLocks(id);
    sendRole(host, id, "Your edit rights were revoked");
    announce(host, logText(m->name, logNameBytes) + "'s edit rights were revoked (" + reason + ")");
    syncMembers(host);
}

void EditSessionDirector::applySettings(SessionHost& host, bool takingEditors, std::uint8_t switchBits) {
    switchBits &= kKnownSwitches;
    config_.takingEditors = takingEditors;
    const bool cantDie = (switchBits & 0x01) != 0;
    if (cantDie != config_.playersCantDie) {
        config_.playersCantDie = cantDie;
        if (!playTest_)
            host.setPlayersCantDie(cantDie);
        announce(host, cantDie ? "Players can't die" : "Players can die");
    }
    config_.liveView = (switchBits & 0x02) != 0;
    config_.autoPublish = (switchBits & 0x08) != 0;
    config_.liveCreatures = (switchBits & 0x10) != 0;
    if (!config_.takingEditors) {
        std::vector<std::uint8_t> open;
        for (const auto& [mid, mm] : members_)
            if (mm.pendingRequest)
                open.push_back(mid);
        for (std::uint8_t mid : open)
            closeRequest(host, mid, "The host isn't taking editors");
    }
    sendHelloToAll(host);
}

} // namespace qor::server
