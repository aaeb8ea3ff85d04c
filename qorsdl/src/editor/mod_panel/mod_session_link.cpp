#include "qorsdl/src/editor/mod_panel/mod_session_link.h"

#include "mapedit/session/session_client.h"

namespace qorsdl::editor {

namespace {

SessionModFile fileOf(const qor::mapedit::ModFile& f) {
    SessionModFile out;
    out.published = f.publishedVersion;
    out.current = f.version;
    out.holder = f.holder;
    out.savedBy = f.savedBy;
    if (f.bytes)
        out.content = std::string(f.bytes->begin(), f.bytes->end());
    out.contentRevision = f.bytesVersion;
    out.changes = f.updates;
    return out;
}

} // namespace

bool SessionClientModLink::carriesMod() const {
    return client_.modProject().has_value();
}

std::optional<SessionModFile> SessionClientModLink::modFile(std::string_view name) const {
    const auto& project = client_.modProject();
    if (!project)
        return std::nullopt;
    const auto found = project->files.find(std::string(name));
    if (found == project->files.end())
        return std::nullopt;
    return fileOf(found->second);
}

std::vector<std::pair<std::string, SessionModFile>> SessionClientModLink::modFiles() const {
    std::vector<std::pair<std::string, SessionModFile>> out;
    if (const auto& project = client_.modProject())
        for (const auto& [name, f] : project->files)
            out.emplace_back(name, fileOf(f));
    return out;
}

std::uint32_t SessionClientModLink::ownId() const {
    return client_.myId();
}

std::uint8_t SessionClientModLink::role() const {
    return client_.role();
}

std::string SessionClientModLink::memberName(std::uint32_t id) const {
    return client_.memberName(id);
}

void SessionClientModLink::lockModFile(const std::string& name, bool lock, bool force) {
    client_.lockModFile(name, lock, force);
}

void SessionClientModLink::sendFile(const std::string& name, const std::optional<std::string>& text) {
    if (text)
        client_.saveModFile(name, reinterpret_cast<const std::uint8_t*>(text->data()), text->size());
    else
        client_.deleteModFile(name);
}

void SessionClientModLink::publishMod() {
    client_.publishMod();
}

std::string SessionClientModLink::modId() const {
    const auto& project = client_.modProject();
    return project ? project->modId : std::string();
}

std::uint64_t SessionClientModLink::modChanges() const {
    return client_.modRevision();
}

bool SessionClientModLink::modComplete() const {
    return client_.modFilesComplete();
}

} // namespace qorsdl::editor
