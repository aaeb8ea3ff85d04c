// Every complete session message of a member: the table says whom the host
// takes each kind from, the handlers below take each its kind's payload.
#include "server/edit_session/director.h"

namespace qor::server {

using mapedit::SessionKind;
using mapedit::SessionSender;

namespace {

template <SessionKind K>
using Tag = mapedit::SessionKindTag<K>;
template <class P>
using Bytes = mapedit::SessionPayloadBytes<P>;

// The host's handler of each kind it takes from members, its payload read
// (or, where the handler looks at it first, not yet).
struct HostReader {
    EditSessionDirector& d;
    SessionHost& h;
    std::uint8_t id;

    void operator()(Tag<SessionKind::Join>, const mapedit::SessionJoin& j) { d.onJoin(h, id, j); }
    void operator()(Tag<SessionKind::AskToEdit>, const std::string& note) { d.requestEdit(h, id, note); }
    void operator()(Tag<SessionKind::Answer>, const mapedit::SessionAnswer& a) { d.answer(h, a); }
    void operator()(Tag<SessionKind::Revoke>, std::uint32_t target) {
        if (target <= 255 && d.members().contains(static_cast<std::uint8_t>(target)))
            d.revoke(h, static_cast<std::uint8_t>(target), "the host revoked it");
    }
    void operator()(Tag<SessionKind::EditOp>, Bytes<mapedit::SessionOpPayload> p) {
        d.applyOpPayload(h, id, p.data, p.size);
    }
    void operator()(Tag<SessionKind::LockRequest>, const mapedit::SessionLock& request) { d.onLock(h, id, request); }
    void operator()(Tag<SessionKind::ForceRelease>, const mapedit::ElementKey& key) { d.forceUnlock(h, key); }
    void operator()(Tag<SessionKind::Presence>, const mapedit::SessionPresence& p) { d.relayPresence(h, id, p); }
    void operator()(Tag<SessionKind::Publish>, std::uint32_t objectsOnly) { d.publish(h, objectsOnly == 0); }
    void operator()(Tag<SessionKind::ReloadScripts>, std::uint32_t restart) { d.reloadScripts(h, id, restart); }
    void operator()(Tag<SessionKind::PlayTest>, const mapedit::SessionPlayTest& t) {
        if (t.start)
            d.startPlayTest(h, t.modes, t.playersCanDie);
        else
            d.endPlayTest(h);
    }
    void operator()(Tag<SessionKind::Settings>, const mapedit::SessionSettings& s) {
        d.applySettings(h, s.othersMayEdit, s.flags);
    }
    void operator()(Tag<SessionKind::Park>, const mapedit::SessionPark& p) { d.park(h, id, p); }
    void operator()(Tag<SessionKind::JumpIn>, std::uint32_t objectId) { d.joinBeside(h, id, objectId); }
    void operator()(Tag<SessionKind::ModFile>, Bytes<mapedit::SessionModFilePayload> p) {
        d.receiveModFilePayload(h, id, p.data, p.size);
    }
    void operator()(Tag<SessionKind::ModLock>, const mapedit::SessionModLock& lock) {
        d.setModLock(h, id, {lock.path, (lock.flags & 1) != 0, (lock.flags & 2) != 0});
    }
    void operator()(Tag<SessionKind::PublishMod>) { d.publishMod(h); }
};

// Whether the member may send a kind the table says `sender` of.
bool maySend(const EditSessionDirector& d, const EditSessionDirector::Member& m, SessionSender sender) {
    using Role = EditSessionDirector::Role;
    switch (sender) {
        case SessionSender::Nobody:
            return false;
        case SessionSender::Anyone:
            return true;
        case SessionSender::Joined:
            return m.joined;
        case SessionSender::EditorOrHost:
            return m.joined && m.role >= Role::Editor;
        case SessionSender::Host:
            return m.joined && m.role == Role::Host;
        case SessionSender::ModMember:
            return m.joined && m.modCapable && d.carriesMod();
        case SessionSender::ModHost:
            return m.joined && m.role == Role::Host && m.modCapable && d.carriesMod();
    }
    return false;
}

} // namespace

void EditSessionDirector::onMessage(SessionHost& host, std::uint8_t id, const mapedit::SessionMessage& message) {
    Member& m = members_.at(id);
    const SessionSender sender = mapedit::sessionSender(static_cast<SessionKind>(message.kind));
    // Whatever a joined member sends but a Join is a sign of life.
    if (m.joined && sender != SessionSender::Anyone)
        m.lastHeard = now_;
    if (!maySend(*this, m, sender))
        return;
    mapedit::dispatchSessionMessage<mapedit::sessionHostReads>(message.kind, message.payload.data(),
                                                               message.payload.size(), HostReader{*this, host, id});
}

void EditSessionDirector::onJoin(SessionHost& host, std::uint8_t id, const mapedit::SessionJoin& j) {
    Member& m = members_.at(id);
    m.modCapable = (j.flags & 1) != 0;
    if (!m.modCapable)
        m.modStream = {};
    // A Join costs the host a whole catch-up for this member: the first is
    // answered at once, a repeated one in its turn (the step answers one
    // that waits).
    const bool inTurn = m.catchUps.take(static_cast<std::int64_t>(sessionClock()));
    if (!m.joined || inTurn) {
        m.catchUpWanted = false;
        join(host, id);
    } else {
        m.catchUpWanted = true;
    }
}

void EditSessionDirector::relayPresence(SessionHost& host, std::uint8_t id, mapedit::SessionPresence presence) {
    presence.memberId = id;
    // Every refresh in one frame gives the same time: the first does it.
    const std::uint64_t now = sessionClock();
    if (Member& m = members_.at(id); m.presenceTouchedAt != now) {
        m.presenceTouchedAt = now;
        locks_.touch(id, now);
    }
    const std::vector<std::uint8_t> payload = mapedit::encodeSessionPresence(presence);
    const auto messages = mapedit::sessionPackets(static_cast<std::uint8_t>(SessionKind::Presence), payload.data(),
                                                  payload.size(), chunkCounter_);
    for (const auto& [other, m] : members_) {
        if (other == id || !m.joined)
            continue;
        for (const auto& bytes : messages)
            host.sendUnreliable(other, bytes);
    }
}

} // namespace qor::server
