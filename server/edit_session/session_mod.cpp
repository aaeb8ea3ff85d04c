// The mod a session carries: read from its folder once, saves and
// deletions from members checked against rights, locks, revisions and caps,
// every change handed on to the mod's members, and the mod publish that
// writes the session's files back into the folder.
#include "server/edit_session/director.h"

#include "mapedit/mod_access/mod_file_name.h"
#include "mapedit/mod_access/mod_file_write.h"
#include "mapedit/mod_access/mod_folder.h"
#include "modes/mods/manifest.h"
#include "qor/core/byte_reader.h"
#include "qor/json/map_sidecar.h"
#include "server/edit_session/log_text.h"

#include <exception>

namespace qor::server {

using mapedit::SessionKind;

namespace {

constexpr std::size_t kModNameBytes = 32;

} // namespace

std::vector<std::uint8_t> EditSessionDirector::encodeModFile(const std::string& path, const ModFile& file) {
    mapedit::SessionModFile m;
    m.path = path;
    m.version = file.current ? file.revision : 0;
    m.deleted = !file.current;
    if (file.current)
        m.data = *file.current;
    return mapedit::encodeSessionModFile(m);
}

void EditSessionDirector::carryMod() {
    if (config_.modFolder.empty())
        return;
    const std::string id = config_.modFolder.filename().string();
    std::string reason;
    mapedit::ModFolder folder;
    if (!modes::script::isKey(id)) {
        reason = "the folder's name isn't a mod's id";
    } else {
        folder = mapedit::readModFolder(config_.modFolder);
        reason = folder.error;
    }
    if (!reason.empty()) {
        logLine("the mod isn't carried: " + reason);
        return;
    }
    modId_ = id;
    modName_ = id;
    if (auto it = folder.files.find("mode.json"); it != folder.files.end()) {
        try {
            const mapedit::Sidecar manifest = mapedit::readSidecar(
                std::string_view(reinterpret_cast<const char*>(it->second.data()), it->second.size()));
            if (const auto name = manifest.text("name"); name && !name->empty())
                modName_ = mapedit::cutWholeCharacters(*name, kModNameBytes);
        } catch (const std::exception&) {
            // Not JSON the game reads: the folder's name stays.
        }
    }
    for (auto& [path, bytes] : folder.files) {
        ModFile f;
        f.revision = f.publishedRevision = ++modRevisions_;
        f.published = bytes;
        f.current = std::move(bytes);
        f.message = encodeModFile(path, f);
        modFiles_.emplace(path, std::move(f));
    }
    logLine("the mod " + modId_ + " carried (" + std::to_string(modFiles_.size()) + " files)");
}

std::string EditSessionDirector::memberNameOr(std::uint32_t id, const std::string& otherwise) const {
    if (id == 0 || id > 255)
        return otherwise;
    auto it = members_.find(static_cast<std::uint8_t>(id));
    return it == members_.end() ? otherwise : logText(it->second.name, logNameBytes);
}

void EditSessionDirector::queueModFile(const std::string& path, std::optional<std::uint8_t> only) {
    if (!modFiles_.contains(path))
        return;
    for (auto& [id, m] : members_) {
        if (!m.joined || !m.modCapable || (only && *only != id))
            continue;
        if (m.modStream.queued.insert(path).second)
            m.modStream.fileQueue.push_back(path);
    }
}

void EditSessionDirector::refuseModFile(SessionHost& host, std::uint8_t id, const std::string& path,
                                        const std::string& reason) {
    sendTo(host, id, SessionKind::Text, mapedit::encodeSessionText(path + ": not saved: " + reason));
    queueModFile(path, id);
}

void EditSessionDirector::announceToModMembers(SessionHost& host, const std::string& text) {
    logLine(text);
    const std::vector<std::uint8_t> payload = mapedit::encodeSessionText(text);
    std::vector<std::uint8_t> ids;
    for (const auto& [id, m] : members_)
        if (m.joined && m.modCapable)
            ids.push_back(id);
    for (std::uint8_t id : ids)
        sendTo(host, id, SessionKind::Text, payload);
}

void EditSessionDirector::dropModFile(std::map<std::string, ModFile>::iterator it) {
    if (it->second.holder != 0)
        --lockedModFiles_;
    modFiles_.erase(it);
}

void EditSessionDirector::receiveModFilePayload(SessionHost& host, std::uint8_t id, const std::uint8_t* payload,
                                                std::size_t size) {
    // Every member's decoder throws on a path a mod's folder can't hold, so
    // such a file never reaches the table or anyone's copy.
    ByteReader r(payload, size, "session ModFile");
    const std::string path = r.string(r.u16());
    if (!mapedit::isModFileName(path)) {
        sendTo(host, id, SessionKind::Text,
               mapedit::encodeSessionText(logText(path, noteBytes) + ": not saved: a path outside the mod's folder"));
        return;
    }
    receiveModFile(host, id, mapedit::decodeSessionModFile(payload, size));
}

void EditSessionDirector::receiveModFile(SessionHost& host, std::uint8_t id, const mapedit::SessionModFile& file) {
    Member* m = member(id);
    if (!m || !carriesMod())
        return;
    const std::string& path = file.path;
    if (!mapedit::isModFileName(path)) {
        sendTo(host, id, SessionKind::Text,
               mapedit::encodeSessionText(logText(path, noteBytes) + ": not saved: a path outside the mod's folder"));
        return;
    }
    if (m->role < Editor) {
        sendTo(host, id, SessionKind::Text,
               mapedit::encodeSessionText(path + ": not saved: you can't edit (ask the host)"));
        return;
    }
    auto it = modFiles_.find(path);
    if (it != modFiles_.end()) {
        const ModFile& f = it->second;
        if (f.holder != 0 && f.holder != id) {
            const auto holder = members_.find(f.holder);
            return refuseModFile(host, id, path,
                                 holder == members_.end()
                                     ? "another editor holds it"
                                     : logText(holder->second.name, logNameBytes) + " is editing it");
        }
        if (file.version != (f.current ? f.revision : 0))
            return refuseModFile(host, id, path, "it changed since (" + memberNameOr(f.writer, "the host") + ")");
    } else if (!file.deleted && file.version == 0) {
        if (modFiles_.size() >= mapedit::modFilesCap)
            return refuseModFile(host, id, path,
                                 "the mod has " + std::to_string(mapedit::modFilesCap) + " files already");
        for (const auto& [other, f] : modFiles_) {
            (void)f;
            if (mapedit::modNamesClash(other, path)) {
                sendTo(host, id, SessionKind::Text,
                       mapedit::encodeSessionText(path + ": not saved: it clashes with " + other));
                return;
            }
        }
    } else {
        return;
    }

    std::uint64_t total = file.deleted ? 0 : file.data.size();
    for (const auto& [other, f] : modFiles_)
        if (other != path && f.current)
            total += f.current->size();
    if (total > mapedit::modBytesCap)
        return refuseModFile(host, id, path,
                             "the mod would be over " + std::to_string(mapedit::modBytesCap >> 20) + " MB");

    it = modFiles_.try_emplace(path).first;
    ModFile& f = it->second;
    const std::string name = logText(m->name, logNameBytes);
    logLine(name + (file.deleted ? " deleted the mod's " : " saved the mod's ") + path);
    if (file.deleted) {
        f.current.reset();
        if (!f.published) {
            dropModFile(it);
            markModProjectDirty(0);
            return;
        }
    } else {
        f.current = file.data;
        f.revision = ++modRevisions_;
    }
    f.writer = id;
    if (f.holder == id)
        f.lockedAt = now_;
    f.message = encodeModFile(path, f);
    markModProjectDirty(0);
    queueModFile(path);
}

bool EditSessionDirector::publishMod(SessionHost& host) {
    if (!carriesMod())
        return false;
    bool ok = true;
    std::size_t count = 0;
    for (auto it = modFiles_.begin(); it != modFiles_.end();) {
        ModFile& f = it->second;
        const std::string& path = it->first;
        if (f.published && f.current && f.revision == f.publishedRevision) {
            ++it;
            continue;
        }
        std::string error;
        if (f.current) {
            if (mapedit::writeModFile(config_.modFolder, path, f.current->data(), f.current->size(), error)) {
                f.published = f.current;
                f.publishedRevision = f.revision;
                ++count;
            } else {
                announceToModMembers(host, "Mod publish: " + path + ": " + error);
                ok = false;
            }
            ++it;
            continue;
        }
        if (f.published) {
            if (mapedit::removeModFile(config_.modFolder, path, error)) {
                ++count;
                dropModFile(it++);
                continue;
            }
            announceToModMembers(host, "Mod publish: " + path + ": " + error);
            ok = false;
        }
        ++it;
    }
    markModProjectDirty(0);
    announceToModMembers(
        host, "Published the mod " + modId_ + " (" + std::to_string(count) + (count == 1 ? " file)" : " files)"));
    return ok;
}

} // namespace qor::server
