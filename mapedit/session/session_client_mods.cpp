// The session's mod: the client's copy of its files and the messages that
// change them at the host.
#include "mapedit/mod_access/mod_file_name.h"
#include "mapedit/session/session_client.h"

#include <utility>

namespace qor::mapedit {

void SessionClient::onModProject(const SessionModProject& m) {
    std::map<std::string, ModFile> files;
    for (const SessionModFileInfo& info : m.files) {
        if (files.contains(info.path))
            continue;
        ModFile f;
        f.path = info.path;
        f.size = info.size;
        f.publishedVersion = info.publishedVersion;
        f.version = info.version;
        f.holder = info.holder;
        f.savedBy = info.savedBy;
        if (modProject_ && modProject_->modId == m.id) {
            const auto old = modProject_->files.find(info.path);
            if (old != modProject_->files.end()) {
                f.bytes = std::move(old->second.bytes);
                f.bytesVersion = old->second.bytesVersion;
                f.updates = old->second.updates;
            }
        }
        files.emplace(info.path, std::move(f));
    }
    if (!modProject_)
        modProject_.emplace();
    modProject_->modId = m.id;
    modProject_->modName = m.name;
    modProject_->files = std::move(files);
    ++modRevision_;
    SessionEvent e;
    e.kind = SessionEventKind::ModProjectChanged;
    event(std::move(e));
}

void SessionClient::onModFile(const SessionModFile& m) {
    if (!modProject_)
        return;
    const auto it = modProject_->files.find(m.path);
    if (it == modProject_->files.end() || m.version != it->second.version)
        return;
    if (m.deleted != (m.version == 0))
        return;
    ModFile& f = it->second;
    if (m.deleted) {
        f.bytes.reset();
        f.bytesVersion = 0;
    } else {
        if (m.data.size() != f.size)
            return;
        f.bytes = m.data;
        f.bytesVersion = m.version;
    }
    ++f.updates;
    ++modRevision_;
    SessionEvent e;
    e.kind = SessionEventKind::ModFileChanged;
    e.text = m.path;
    event(std::move(e));
}

void SessionClient::saveModFile(const std::string& path, const std::uint8_t* data, std::size_t length) {
    if (!modProject_ || !isModFileName(path) || length > sessionModFileCap)
        return;
    const auto it = modProject_->files.find(path);
    SessionModFile m;
    m.path = path;
    m.version = it == modProject_->files.end() ? 0 : it->second.version;
    m.data.assign(data, data + length);
    sendReliable(SessionKind::ModFile, encodeSessionModFile(m));
}

void SessionClient::deleteModFile(const std::string& path) {
    if (!modProject_)
        return;
    const auto it = modProject_->files.find(path);
    if (it == modProject_->files.end() || it->second.version == 0)
        return;
    SessionModFile m;
    m.path = path;
    m.version = it->second.version;
    m.deleted = true;
    sendReliable(SessionKind::ModFile, encodeSessionModFile(m));
}

void SessionClient::lockModFile(const std::string& path, bool take, bool takeOver) {
    if (!modProject_ || !modProject_->files.contains(path))
        return;
    const auto flags = static_cast<std::uint8_t>((take ? 1 : 0) | (takeOver ? 2 : 0));
    sendReliable(SessionKind::ModLock, encodeSessionModLock({path, flags}));
}

void SessionClient::publishMod() {
    if (!modProject_)
        return;
    sendReliable(SessionKind::PublishMod, {});
}

bool SessionClient::modFilesComplete() const {
    if (!modProject_)
        return false;
    for (const auto& [path, f] : modProject_->files)
        if (f.version != 0 && (!f.bytes || f.bytesVersion != f.version))
            return false;
    return true;
}

} // namespace qor::mapedit
