// Every message the director sends: split into 0xF6 game messages once,
// queued per member and paced through its reliable channel.
#include "server/edit_session/director.h"

#include "server/edit_session/log_text.h"

#include <algorithm>

namespace qor::server {

using mapedit::SessionKind;

namespace {

std::vector<std::vector<std::uint8_t>> split(SessionKind kind, const std::vector<std::uint8_t>& payload,
                                             std::uint32_t& counter) {
    return mapedit::sessionPackets(static_cast<std::uint8_t>(kind), payload.data(), payload.size(), counter);
}

} // namespace

EditSessionDirector::Place EditSessionDirector::placeOf(SessionKind kind) {
    switch (kind) {
        case SessionKind::Base:
            return Place::Base;
        case SessionKind::Snapshot:
        case SessionKind::Sequence:
        case SessionKind::Committed:
            return Place::Sequenced;
        // A refusal of the member's own op doesn't wait for others' commits.
        case SessionKind::Rejected:
            return Place::Answer;
        case SessionKind::Roster:
        case SessionKind::EditRequest:
        case SessionKind::LockGrant:
        case SessionKind::LockList:
        case SessionKind::Presence:
        case SessionKind::ScriptDiag:
        case SessionKind::Live:
        case SessionKind::Text:
        case SessionKind::Problem:
        case SessionKind::Editors:
        case SessionKind::Park:
            return Place::Aside;
        default:
            return Place::Last;
    }
}

void EditSessionDirector::sendTo(SessionHost& host, std::uint8_t id, SessionKind kind,
                                 const std::vector<std::uint8_t>& payload) {
    queueTo(host, id, split(kind, payload, chunkCounter_), placeOf(kind));
}

void EditSessionDirector::queueTo(SessionHost& host, std::uint8_t id,
                                  const std::vector<std::vector<std::uint8_t>>& messages, Place place) {
    Member* m = member(id);
    if (!m) {
        for (const auto& bytes : messages)
            host.sendReliable(id, bytes);
        return;
    }
    // Its catch-up, soon, tells this too.
    if (m->behind)
        return;
    std::size_t bytes = 0;
    for (const auto& message : messages)
        bytes += message.size() + queuedMessageCost;
    // A member that takes its messages slower than the session makes them
    // (or never takes them) would hold an ever longer queue of news that
    // is stale by the time it goes: past the room beside its last
    // catch-up the queue is let go, and the member caught up afresh where
    // the session's state is whole again (not here, in the middle of a
    // commit or a broadcast). Its client takes the new Base as a fresh
    // start.
    const std::size_t after = m->outgoingBytes + bytes;
    if (!m->outgoing.empty() && after > outgoingRoomBytes && after - outgoingRoomBytes > m->catchUpBytes) {
        logDropped(*m, logText(m->name, logNameBytes) + " fell too far behind the session: caught up afresh");
        m->outgoing.clear();
        m->outgoingBytes = 0;
        m->othersCommitsAtEnd = 0;
        m->behind = true;
        return;
    }
    if (place == Place::Answer && m->othersCommitsAtEnd > 0) {
        // The member's client takes its own commit before the others' ahead
        // of it in sequence and puts them under it when they come.
        const auto at = m->outgoing.end() - static_cast<std::ptrdiff_t>(m->othersCommitsAtEnd);
        m->outgoing.insert(at, messages.begin(), messages.end());
    } else {
        m->outgoing.insert(m->outgoing.end(), messages.begin(), messages.end());
        const bool starts = place == Place::OthersCommit && messages.size() > 1 && m->sequenceKnown;
        const bool extends = (place == Place::Aside || place == Place::OthersCommit) && m->othersCommitsAtEnd > 0;
        m->othersCommitsAtEnd = starts || extends ? m->othersCommitsAtEnd + messages.size() : 0;
        if (place == Place::Base)
            m->sequenceKnown = false;
        else if (place == Place::Sequenced || place == Place::OthersCommit || place == Place::Answer)
            m->sequenceKnown = true;
    }
    m->outgoingBytes += bytes;
    m->queuedBytes += bytes;
    flushQueue(host, id);
}

void EditSessionDirector::flushQueue(SessionHost& host, std::uint8_t id) {
    Member* m = member(id);
    if (!m)
        return;
    while (!m->outgoing.empty()) {
        if (host.backlog(id) >= backlogStop)
            return;
        // Without a peer of this system's own the message is lost.
        host.sendReliable(id, m->outgoing.front());
        m->outgoingBytes -= m->outgoing.front().size() + queuedMessageCost;
        m->outgoing.pop_front();
        m->othersCommitsAtEnd = std::min(m->othersCommitsAtEnd, m->outgoing.size());
    }
}

void EditSessionDirector::broadcast(SessionHost& host, SessionKind kind, const std::vector<std::uint8_t>& payload,
                                    std::uint16_t except, bool editorsOnly) {
    const auto messages = split(kind, payload, chunkCounter_);
    std::vector<std::uint8_t> ids;
    for (const auto& [id, m] : members_) {
        if (!m.joined)
            continue;
        if (except >= 256 && except == 256 + id)
            continue;
        if (editorsOnly && m.role < Editor)
            continue;
        ids.push_back(id);
    }
    for (std::uint8_t id : ids)
        queueTo(host, id, messages, placeOf(kind));
}

void EditSessionDirector::announce(SessionHost& host, const std::string& text) {
    logLine(text);
    broadcast(host, SessionKind::Text, mapedit::encodeSessionText(text));
}

std::uint8_t EditSessionDirector::sessionFlags() const {
    std::uint8_t f = 0;
    if (config_.playersCantDie)
        f |= 1;
    if (config_.liveView)
        f |= 2;
    if (playTest_)
        f |= 4;
    if (config_.autoPublish)
        f |= 8;
    if (config_.liveCreatures)
        f |= 16;
    return f;
}

void EditSessionDirector::sendHello(SessionHost& host, std::uint8_t id) {
    sendTo(host, id, SessionKind::Hello,
           mapedit::encodeSessionHello(
               {config_.helloNumber, version_, config_.takingEditors, sessionFlags(), id, config_.mapName}));
}

void EditSessionDirector::sendHelloToAll(SessionHost& host) {
    std::vector<std::uint8_t> ids;
    for (const auto& [id, m] : members_)
        if (m.greeted)
            ids.push_back(id);
    for (std::uint8_t id : ids)
        sendHello(host, id);
}

void EditSessionDirector::sendRole(SessionHost& host, std::uint8_t id, const std::string& text) {
    const Member* m = member(id);
    sendTo(host, id, SessionKind::Role, mapedit::encodeSessionRole({m ? m->role : std::uint8_t{0}, text}));
}

void EditSessionDirector::sendPark(SessionHost& host, std::uint8_t id, const std::string& text) {
    const Member* m = member(id);
    sendTo(host, id, SessionKind::Park,
           mapedit::encodeSessionPark({std::uint8_t(m && m->parked ? 1 : 0), 0.0f, 0.0f, text}));
}

void EditSessionDirector::withdrawRequest(SessionHost& host, std::uint8_t id, const std::string& name,
                                          const std::string& note) {
    broadcast(host, SessionKind::EditRequest, mapedit::encodeSessionEditRequest({id, name, note, false}), 0, true);
}

void EditSessionDirector::closeRequest(SessionHost& host, std::uint8_t id, const std::string& text) {
    Member* m = member(id);
    if (!m)
        return;
    const std::string note = m->pendingRequest.value_or(std::string());
    m->pendingRequest.reset();
    const std::string name = m->name;
    sendRole(host, id, text);
    withdrawRequest(host, id, name, note);
}

} // namespace qor::server
