// Every complete session message of a member: who may send it, then its
// handler. One table holds both; kinds it doesn't list are ignored.
#include "server/edit_session/director.h"

#include "server/edit_session/log_text.h"

#include <fmt/format.h>
#include <array>

namespace qor::server {

using mapedit::SessionKind;

namespace {

enum class Sender : std::uint8_t {
    AnyJoined,
    EditorOrHost,
    Host,
    ModMember, // a mod-capable member while the session carries a mod
    ModHost,
};

using Handler = void (*)(EditSessionDirector&, SessionHost&, std::uint8_t, const std::vector<std::uint8_t>&);

struct Entry {
    SessionKind kind;
    Sender sender;
    Handler handler;
};

const std::uint8_t* bytes(const std::vector<std::uint8_t>& p) {
    return p.data();
}

const std::array<Entry, 16> kTable = {{
    {SessionKind::AskToEdit, Sender::AnyJoined,
     [](EditSessionDirector& d, SessionHost& h, std::uint8_t id, const std::vector<std::uint8_t>& p) {
         d.requestEdit(h, id, mapedit::decodeSessionText(bytes(p), p.size()));
     }},
    {SessionKind::Answer, Sender::Host,
     [](EditSessionDirector& d, SessionHost& h, std::uint8_t, const std::vector<std::uint8_t>& p) {
         d.answer(h, mapedit::decodeSessionAnswer(bytes(p), p.size()));
     }},
    {SessionKind::Revoke, Sender::Host,
     [](EditSessionDirector& d, SessionHost& h, std::uint8_t, const std::vector<std::uint8_t>& p) {
         const std::uint32_t target = mapedit::decodeSessionU32(bytes(p), p.size());
         if (target <= 255 && d.members().contains(static_cast<std::uint8_t>(target)))
             d.revoke(h, static_cast<std::uint8_t>(target), "the host revoked it");
     }},
    {SessionKind::EditOp, Sender::AnyJoined,
     [](EditSessionDirector& d, SessionHost& h, std::uint8_t id, const std::vector<std::uint8_t>& p) {
         d.applyOpPayload(h, id, p);
     }},
    {SessionKind::LockRequest, Sender::AnyJoined,
     [](EditSessionDirector& d, SessionHost& h, std::uint8_t id, const std::vector<std::uint8_t>& p) {
         d.onLock(h, id, mapedit::decodeSessionLock(bytes(p), p.size()));
     }},
    {SessionKind::ForceRelease, Sender::Host,
     [](EditSessionDirector& d, SessionHost& h, std::uint8_t, const std::vector<std::uint8_t>& p) {
         d.forceUnlock(h, mapedit::decodeSessionElement(bytes(p), p.size()));
     }},
    {SessionKind::Presence, Sender::EditorOrHost,
     [](EditSessionDirector& d, SessionHost& h, std::uint8_t id, const std::vector<std::uint8_t>& p) {
         d.relayPresence(h, id, mapedit::decodeSessionPresence(bytes(p), p.size()));
     }},
    {SessionKind::Publish, Sender::Host,
     [](EditSessionDirector& d, SessionHost& h, std::uint8_t, const std::vector<std::uint8_t>& p) {
         d.publish(h, mapedit::decodeSessionU32(bytes(p), p.size()) == 0);
     }},
    {SessionKind::ReloadScripts, Sender::EditorOrHost,
     [](EditSessionDirector& d, SessionHost& h, std::uint8_t id, const std::vector<std::uint8_t>& p) {
         d.reloadScripts(h, id, mapedit::decodeSessionU32(bytes(p), p.size()));
     }},
    {SessionKind::PlayTest, Sender::Host,
     [](EditSessionDirector& d, SessionHost& h, std::uint8_t, const std::vector<std::uint8_t>& p) {
         const mapedit::SessionPlayTest t = mapedit::decodeSessionPlayTest(bytes(p), p.size());
         if (t.start)
             d.startPlayTest(h, t.modes, t.playersCanDie);
         else
             d.endPlayTest(h);
     }},
    {SessionKind::Settings, Sender::Host,
     [](EditSessionDirector& d, SessionHost& h, std::uint8_t, const std::vector<std::uint8_t>& p) {
         const mapedit::SessionSettings s = mapedit::decodeSessionSettings(bytes(p), p.size());
         d.applySettings(h, s.othersMayEdit, s.flags);
     }},
    {SessionKind::Park, Sender::AnyJoined,
     [](EditSessionDirector& d, SessionHost& h, std::uint8_t id, const std::vector<std::uint8_t>& p) {
         d.park(h, id, mapedit::decodeSessionPark(bytes(p), p.size()));
     }},
    {SessionKind::JumpIn, Sender::AnyJoined,
     [](EditSessionDirector& d, SessionHost& h, std::uint8_t id, const std::vector<std::uint8_t>& p) {
         d.joinBeside(h, id, mapedit::decodeSessionU32(bytes(p), p.size()));
     }},
    {SessionKind::ModFile, Sender::ModMember,
     [](EditSessionDirector& d, SessionHost& h, std::uint8_t id, const std::vector<std::uint8_t>& p) {
         d.receiveModFilePayload(h, id, p);
     }},
    {SessionKind::ModLock, Sender::ModMember,
     [](EditSessionDirector& d, SessionHost& h, std::uint8_t id, const std::vector<std::uint8_t>& p) {
         const mapedit::SessionModLock lock = mapedit::decodeSessionModLock(bytes(p), p.size());
         d.setModLock(h, id, {lock.path, (lock.flags & 1) != 0, (lock.flags & 2) != 0});
     }},
    {SessionKind::PublishMod, Sender::ModHost,
     [](EditSessionDirector& d, SessionHost& h, std::uint8_t, const std::vector<std::uint8_t>&) { d.publishMod(h); }},
}};

} // namespace

void EditSessionDirector::onMessage(SessionHost& host, std::uint8_t id, const mapedit::SessionMessage& message) {
    Member& m = members_.at(id);
    if (message.kind == static_cast<std::uint8_t>(SessionKind::Join)) {
        const mapedit::SessionJoin j = mapedit::decodeSessionJoin(message.payload.data(), message.payload.size());
        m.modCapable = (j.flags & 1) != 0;
        if (!m.modCapable)
            m.modStream = {};
        // A Join costs the host a whole catch-up for this member: the first
        // is answered at once, a repeated one in its turn (the step answers
        // one that waits).
        const bool inTurn = m.catchUps.take(static_cast<std::int64_t>(sessionClock()));
        if (!m.joined || inTurn) {
            m.catchUpWanted = false;
            join(host, id);
        } else {
            m.catchUpWanted = true;
        }
        return;
    }
    if (!m.joined)
        return;
    m.lastHeard = now_;
    for (const Entry& e : kTable) {
        if (static_cast<std::uint8_t>(e.kind) != message.kind)
            continue;
        const bool carriesMod = this->carriesMod();
        bool allowed = false;
        switch (e.sender) {
            case Sender::AnyJoined:
                allowed = true;
                break;
            case Sender::EditorOrHost:
                allowed = m.role >= Editor;
                break;
            case Sender::Host:
                allowed = m.role == Host;
                break;
            case Sender::ModMember:
                allowed = m.modCapable && carriesMod;
                break;
            case Sender::ModHost:
                allowed = m.role == Host && m.modCapable && carriesMod;
                break;
        }
        if (allowed)
            e.handler(*this, host, id, message.payload);
        return;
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
