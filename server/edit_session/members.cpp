// The members in line with the game's players, joining and catching up,
// the roster and the editors list.
#include "server/edit_session/director.h"

#include "server/edit_session/log_text.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace qor::server {

using mapedit::SessionKind;

void EditSessionDirector::syncMembers(SessionHost& host) {
    const std::vector<SessionPlayer> players = host.players();
    std::map<std::uint8_t, std::uint32_t> present;
    for (const SessionPlayer& p : players)
        present.emplace(p.id, p.joinNumber);

    // A member is gone when its player is, or when another player came in
    // under its id: the newcomer starts as a new member, with none of the
    // old one's rights, locks or greeting.
    std::vector<std::uint8_t> gone;
    for (const auto& [id, m] : members_)
        if (auto it = present.find(id); it == present.end() || it->second != m.joinNumber)
            gone.push_back(id);
    for (std::uint8_t id : gone) {
        if (!locks_.heldBy(id).empty()) {
            locks_.releaseAll(id);
            broadcastLockTable(host);
        }
        releaseModLocks(id);
        bool wrote = false;
        for (auto& [path, f] : modFiles_)
            if (f.writer == id) {
                f.writer = 0;
                wrote = true;
            }
        if (wrote)
            markModProjectDirty(0);
        Member& m = members_.at(id);
        if (m.pendingRequest) {
            const std::string note = *m.pendingRequest;
            m.pendingRequest.reset();
            withdrawRequest(host, id, m.name, note);
        }
        keepEditShare(m);
        const bool wasJoined = m.joined;
        const std::string name = m.name;
        members_.erase(id);
        if (wasJoined)
            logLine(logText(name, logNameBytes) + " left the session");
    }

    for (const SessionPlayer& p : players) {
        auto it = members_.find(p.id);
        if (it == members_.end()) {
            std::set<std::uint8_t> used;
            for (const auto& [id, m] : members_)
                used.insert(m.colour);
            std::uint8_t colour = 0;
            while (colour < 15 && used.contains(colour))
                ++colour;
            Member fresh;
            fresh.joinNumber = p.joinNumber;
            fresh.colour = colour;
            it = members_.emplace(p.id, std::move(fresh)).first;
        }
        Member& m = it->second;
        m.name = p.name;
        m.address = p.address;
        if (p.peer) {
            m.stockClient = !p.ownClient;
            if (!m.greeted && p.ownClient && p.inGame) {
                m.greeted = true;
                sendHello(host, p.id);
            }
        } else {
            m.stockClient = true;
        }
    }

    std::vector<mapedit::SessionRosterEntry> roster = rosterEntries();
    if (rosterSent_.empty() || roster != rosterSent_) {
        rosterSent_ = roster;
        broadcast(host, SessionKind::Roster, mapedit::encodeSessionRoster(roster));
    }
}

std::vector<mapedit::SessionRosterEntry> EditSessionDirector::rosterEntries() const {
    std::vector<mapedit::SessionRosterEntry> out;
    out.reserve(members_.size());
    for (const auto& [id, m] : members_)
        out.push_back({id, m.joined ? m.role : std::uint8_t{0}, m.colour, m.stockClient, m.name});
    return out;
}

bool EditSessionDirector::isHostMember(SessionHost& host, std::uint8_t id) const {
    // Only the player at the host, known by the link its client came in
    // on: a name is whatever a peer chose to call itself. A dedicated host
    // has no such player, and so no member is the host there.
    return host.isLocalPlayer(id);
}

void EditSessionDirector::join(SessionHost& host, std::uint8_t id) {
    Member* m = member(id);
    if (!m || m->stockClient)
        return;
    m->lastHeard = now_;
    const bool first = !m->joined;
    if (first) {
        m->joined = true;
        if (isHostMember(host, id))
            m->role = Host;
        else if (std::find(config_.alwaysEditors.begin(), config_.alwaysEditors.end(), m->name) !=
                 config_.alwaysEditors.end())
            m->role = Editor;
        else
            m->role = Viewer;
        logLine(logText(m->name, logNameBytes) + " joined the session as " + std::string(mapedit::roleName(m->role)));
    }
    m->greeted = true;
    // What the queue still held is news the catch-up tells again from the
    // start, and the member's client takes its Base as a fresh start. The
    // catch-up is queued whole, whatever its size; the queue's bound counts
    // past it.
    m->outgoing.clear();
    m->outgoingBytes = 0;
    m->othersCommitsAtEnd = 0;
    const std::uint64_t queuedBefore = m->queuedBytes;
    m->catchUpBytes = std::numeric_limits<std::uint64_t>::max();
    sendHello(host, id);
    if (basePayload_.empty())
        basePayload_ = mapedit::encodeSessionBase({version_, baseSnapshot_});
    sendTo(host, id, SessionKind::Base, basePayload_);
    sendSnapshot(host, id);
    sendTo(host, id, SessionKind::LockList, mapedit::encodeLockTable(locks_));
    sendTo(host, id, SessionKind::Sequence, mapedit::encodeSessionU32(newestSequence()));
    sendRole(host, id, "");

    if (first) {
        // The roster shows the new member's role to everyone.
        rosterSent_.clear();
        syncMembers(host);
        editorsSent_.clear();
        sendEditorsIfChanged(host);
    } else {
        // Nothing changed for the others: the lists go to this member alone.
        sendTo(host, id, SessionKind::Roster, mapedit::encodeSessionRoster(rosterEntries()));
        if (const std::vector<mapedit::SessionEditorState> editors = editorStates(host); !editors.empty())
            sendTo(host, id, SessionKind::Editors, mapedit::encodeSessionEditors(editors));
    }

    m = member(id);
    if (!m)
        return;
    if (m->role == Host)
        for (const auto& [other, o] : members_)
            if (o.pendingRequest)
                sendTo(host, id, SessionKind::EditRequest,
                       mapedit::encodeSessionEditRequest({other, o.name, *o.pendingRequest, true}));
    for (const auto& [pid, problem] : problems_)
        sendTo(host, id, SessionKind::Problem, mapedit::encodeSessionProblem({pid, true, problem.text}));
    sendPark(host, id, "");
    m->catchUpBytes = m->queuedBytes - queuedBefore;

    if (carriesMod() && m->modCapable) {
        markModProjectDirty(256u + id);
        if (!m->modStream.filesSent) {
            m->modStream.filesSent = true;
            for (const auto& [path, f] : modFiles_)
                queueModFile(path, id);
        }
    }
}

void EditSessionDirector::sendCommittedLog(SessionHost& host, std::uint8_t id) {
    // The commits cut off the log's front travel as the snapshot they were cut at.
    if (!logCheckpoint_.empty())
        sendTo(host, id, SessionKind::Snapshot, logCheckpoint_);
    for (std::size_t i = 0; i < log_.size(); ++i) {
        const LogEntry& e = log_[i];
        sendTo(host, id, SessionKind::Committed,
               mapedit::encodeSessionCommitted(
                   {logOffset_ + static_cast<std::uint32_t>(i) + 1, e.member, e.opId, true, e.edit}));
    }
}

void EditSessionDirector::sendSnapshot(SessionHost& host, std::uint8_t id) {
    if (log_.empty())
        return;
    if (logCheckpoint_.empty() && logBytes_ <= config_.snapshotLogBytes && log_.size() <= config_.snapshotLogEntries)
        return sendCommittedLog(host, id);
    const std::uint32_t s = newestSequence();
    if (snapshotFor_ == s && !snapshotPayload_.empty())
        return sendTo(host, id, SessionKind::Snapshot, snapshotPayload_);
    snapshotPayload_.clear();
    snapshotFor_ = s;
    try {
        bool differs = false;
        std::optional<std::vector<std::uint8_t>> payload = checkedSnapshot(differs);
        if (!payload) {
            if (differs)
                logLine("the compact snapshot didn't give the working copy: the log is sent");
            return sendCommittedLog(host, id);
        }
        snapshotPayload_ = std::move(*payload);
    } catch (const std::exception& e) {
        snapshotPayload_.clear();
        logLine(std::string("no compact snapshot (") + e.what() + "): the log is sent");
        return sendCommittedLog(host, id);
    }
    sendTo(host, id, SessionKind::Snapshot, snapshotPayload_);
}

std::vector<mapedit::SessionEditorState> EditSessionDirector::editorStates(SessionHost& host) const {
    std::vector<mapedit::SessionEditorState> out;
    std::map<std::uint8_t, SessionPlayer> players;
    for (SessionPlayer& p : host.players())
        players.emplace(p.id, std::move(p));
    for (const auto& [id, m] : members_) {
        if (!m.joined || m.role < Editor)
            continue;
        mapedit::SessionEditorState e{id, 0, 0};
        auto it = players.find(id);
        if (it != players.end() && it->second.objectId != 0) {
            e.objectId = static_cast<std::uint16_t>(it->second.objectId);
            if (it->second.playing)
                e.state = 2;
        }
        if (e.state != 2)
            e.state = std::uint32_t(now_ - m.lastHeard) >= config_.idleAfterMs ? 1 : 0;
        out.push_back(e);
    }
    return out;
}

void EditSessionDirector::sendEditorsIfChanged(SessionHost& host) {
    std::vector<mapedit::SessionEditorState> list = editorStates(host);
    if (list.empty() && editorsSent_.empty())
        return;
    if (list == editorsSent_)
        return;
    editorsSent_ = list;
    broadcast(host, SessionKind::Editors, mapedit::encodeSessionEditors(list));
}

} // namespace qor::server
