// The mod's project and files streamed to its members behind the session's
// own messages, within the room their reliable channels leave; the single
// files' locks and their expiry.
#include "server/edit_session/director.h"

namespace qor::server {

using mapedit::SessionKind;

namespace {

// The queue's room rule: a member's reliable channel is kept below 20
// messages, and nothing more goes once it is close to full.
constexpr std::size_t kRoomTop = 20;
constexpr std::size_t kFullAt = 24;
constexpr std::size_t kLeastRoom = 4;

} // namespace

EditSessionDirector::ModFile* EditSessionDirector::findModFile(const std::string& path) {
    auto it = modFiles_.find(path);
    return it == modFiles_.end() ? nullptr : &it->second;
}

void EditSessionDirector::markModProjectDirty(unsigned target) {
    modProjectCache_.clear();
    for (auto& [id, m] : members_)
        if (m.joined && m.modCapable && (target < 256 || target == 256u + id))
            m.modStream.projectPending = true;
}

std::vector<std::uint8_t> EditSessionDirector::modProjectPayload() {
    if (modProjectCache_.empty()) {
        mapedit::SessionModProject p;
        p.id = modId_;
        p.name = modName_;
        p.files.reserve(modFiles_.size());
        for (const auto& [path, f] : modFiles_)
            p.files.push_back({path, f.current ? static_cast<std::uint32_t>(f.current->size()) : 0u,
                               f.published ? f.publishedRevision : 0u, f.current ? f.revision : 0u, f.holder,
                               f.writer});
        modProjectCache_ = mapedit::encodeSessionModProject(p);
    }
    return modProjectCache_;
}

void EditSessionDirector::releaseModLocks(std::uint8_t id) {
    if (lockedModFiles_ == 0)
        return;
    bool changed = false;
    for (auto& [path, f] : modFiles_) {
        if (f.holder != id)
            continue;
        f.holder = 0;
        if (id != 0)
            --lockedModFiles_;
        changed = true;
    }
    if (changed)
        markModProjectDirty(0);
}

void EditSessionDirector::setModLock(SessionHost& host, std::uint8_t id, const ModLockRequest& request) {
    ModFile* f = findModFile(request.path);
    const Member* m = member(id);
    // A member the mod isn't streamed to takes no lock on it.
    if (!f || !m || !m->modCapable || m->role < Editor)
        return;
    const std::uint8_t holder = f->holder;
    if (!request.lock) {
        if (holder == id && id != 0) {
            f->holder = 0;
            --lockedModFiles_;
            markModProjectDirty(0);
        }
        return;
    }
    if (holder == 0) {
        if (id == 0)
            return;
        f->holder = id;
        f->lockedAt = now_;
        ++lockedModFiles_;
        return markModProjectDirty(0);
    }
    if (holder == id) {
        f->lockedAt = now_;
        return;
    }
    if (!request.force || !isHostMember(host, id))
        return markModProjectDirty(256u + id);
    if (id != 0) {
        f->holder = id;
        f->lockedAt = now_;
    } else {
        f->holder = 0;
        --lockedModFiles_;
    }
    markModProjectDirty(0);
}

void EditSessionDirector::streamModFiles(SessionHost& host) {
    std::map<std::uint8_t, bool> peers;
    for (const SessionPlayer& p : host.players())
        peers[p.id] = p.peer;
    const std::size_t reserve = config_.liveView ? liveMessages_ : 0;
    for (auto& [id, m] : members_) {
        if (!m.joined || !m.modCapable || !m.outgoing.empty())
            continue;
        ModStream& s = m.modStream;
        const bool peer = peers[id];
        while (true) {
            std::size_t room = kRoomTop;
            if (peer) {
                const std::size_t backlog = host.backlog(id);
                if (backlog >= config_.modStreamBacklogLimit || backlog >= kFullAt)
                    break;
                room = kFullAt - backlog < kLeastRoom ? 0 : kRoomTop - backlog;
            } else if (config_.modStreamBacklogLimit == 0) {
                break;
            }
            if (reserve >= room)
                break;
            if (s.projectIndex < s.projectPackets.size()) {
                host.sendReliable(id, s.projectPackets[s.projectIndex++]);
                continue;
            }
            if (s.projectPending) {
                const std::vector<std::uint8_t> payload = modProjectPayload();
                s.projectPackets = mapedit::sessionPackets(static_cast<std::uint8_t>(SessionKind::ModProject),
                                                           payload.data(), payload.size(), chunkCounter_);
                s.projectIndex = 0;
                s.projectPending = false;
                continue;
            }
            if (s.fileIndex < s.filePackets.size()) {
                host.sendReliable(id, s.filePackets[s.fileIndex++]);
                continue;
            }
            if (s.fileQueue.empty())
                break;
            const std::string path = std::move(s.fileQueue.front());
            s.fileQueue.pop_front();
            s.queued.erase(path);
            if (const ModFile* f = findModFile(path)) {
                s.filePackets = mapedit::sessionPackets(static_cast<std::uint8_t>(SessionKind::ModFile),
                                                        f->message.data(), f->message.size(), chunkCounter_);
                s.fileIndex = 0;
            }
        }
        if (s.projectIndex >= s.projectPackets.size()) {
            s.projectPackets.clear();
            s.projectIndex = 0;
        }
        if (s.fileIndex >= s.filePackets.size()) {
            s.filePackets.clear();
            s.fileIndex = 0;
        }
    }

    if (lockedModFiles_ == 0)
        return;
    bool expired = false;
    for (auto& [path, f] : modFiles_) {
        if (f.holder == 0 || std::uint32_t(now_ - f.lockedAt) < config_.lockTimeoutMs)
            continue;
        f.holder = 0;
        --lockedModFiles_;
        expired = true;
    }
    if (expired)
        markModProjectDirty(0);
}

} // namespace qor::server
