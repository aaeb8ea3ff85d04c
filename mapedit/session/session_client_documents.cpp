// The base, the snapshot, the published map and the shown document.
#include "mapedit/document/map_names.h"
#include "mapedit/document/write_document.h"
#include "mapedit/edits/apply_edit.h"
#include "mapedit/edits/edit_codec.h"
#include "mapedit/session/session_client.h"
#include "mapedit/session/session_document.h"
#include "qor/core/files.h"
#include "qor/map/map_file.h"
#include "qor/map/map_writer.h"

#include <algorithm>
#include <exception>

namespace qor::mapedit {

namespace {

// One above the largest of the keys, or `given` when that is higher; a
// list holding the last number leaves the counter where it can't go.
std::uint32_t above(std::uint32_t given, const std::vector<std::uint32_t>& keys) {
    std::uint32_t next = given;
    for (std::uint32_t k : keys)
        if (k != 0xFFFFFFFFu)
            next = std::max(next, k + 1);
    return next;
}

} // namespace

void SessionClient::onBase(const SessionBase& m) {
    MapDocument doc = decodeSessionDocument(m.document.data(), m.document.size(), things_);
    *shown_ = std::move(doc);
    published_ = *shown_;
    pending_.clear();
    early_.clear();
    ++docRevision_;
    inStep_ = false;
    baseReceived_ = true;
    sequence_ = 0;
    sequenceKnown_ = false;
}

void SessionClient::onSnapshot(const SessionSnapshot& m) {
    // Only the catch-up that follows a Base: a stray one would apply the
    // host's whole difference a second time.
    if (!baseReceived_ || inStep_)
        return;
    if (!takeBackOrCatchUp())
        return;
    try {
        const Edit edit = decodeEdit(m.edit.data(), m.edit.size(), things_);
        apply(*shown_, edit);
    } catch (const std::exception& e) {
        catchUp(std::string("The session's snapshot didn't apply (") + e.what() + ")");
        return;
    }
    // Counters below the ids the document holds would let edits reuse them.
    MapDocument& doc = *shown_;
    std::vector<std::uint32_t> objectIds;
    objectIds.reserve(doc.objects.size());
    for (const auto& [id, object] : doc.objects)
        objectIds.push_back(id);
    doc.nextObjectId = std::max<std::uint32_t>(above(m.nextObjectId, objectIds), 1);
    doc.nextPolygonId = std::max<std::uint32_t>(above(m.nextPolygonKey, doc.polygonIds), 1);
    doc.nextGroupId = std::max<std::uint32_t>(above(m.nextGroupKey, doc.groupIds), 1);
    reapplyPending();
    ++docRevision_;
    sequence_ = m.sequence;
    sequenceKnown_ = true;
}

void SessionClient::onPublished(const SessionPublished& m) {
    if (hello_)
        publishedVersion_ = m.baseVersion;
    if (m.full && baseReceived_) {
        if (!takeBackOrCatchUp())
            return;
        try {
            *shown_ = copyThroughSessionDocument(*shown_, things_);
        } catch (const std::exception& e) {
            catchUp(std::string("Out of step with the host (") + e.what() + ")");
            return;
        }
        published_ = *shown_;
        writePublishedMap(m);
        reapplyPending();
        ++docRevision_;
    }
    SessionEvent e;
    e.kind = SessionEventKind::Published;
    e.version = m.baseVersion;
    e.checksum = m.mapCheck;
    e.mapName = m.mapName;
    e.mapChange = m.full;
    event(std::move(e));
}

bool SessionClient::holdsPublishedMap(const std::string& name, std::uint32_t check) const {
    for (const std::filesystem::path* folder : {&ownMapsFolder_, &downloadFolder_}) {
        if (folder->empty())
            continue;
        try {
            const std::filesystem::path file = resolveIgnoringCase(*folder / name / (name + ".map"));
            if (map::MapFile::load(file, keys_).crc == check)
                return true;
        } catch (const std::exception&) {
            // Missing or unreadable: no copy of it.
        }
    }
    return false;
}

void SessionClient::writePublishedMap(const SessionPublished& m) {
    // The name comes from the host: only the map the session is about, and
    // only a name the game itself could list, becomes a path, so no stock
    // map, device or other folder is written.
    if (downloadFolder_.empty() || !hello_ || m.mapName != hello_->mapName || !isPlainFileName(m.mapName) ||
        checkMapName(m.mapName))
        return;
    if (holdsPublishedMap(m.mapName, m.mapCheck))
        return;
    const std::string prefix = "The published map couldn't be written here (it will download): ";
    // Where the downloads go among the member's own maps, a map folder of
    // that name that this client did not write stays as it is.
    const std::filesystem::path mapFolder = downloadFolder_ / m.mapName;
    std::error_code ec;
    if (!ownMapsFolder_.empty() && !writtenMaps_.contains(m.mapName) &&
        std::filesystem::equivalent(downloadFolder_, ownMapsFolder_, ec) &&
        std::filesystem::symlink_status(resolveIgnoringCase(mapFolder), ec).type() !=
            std::filesystem::file_type::not_found) {
        notice(prefix + mapFolder.string() + " holds a map the session didn't write");
        return;
    }
    try {
        const map::MapImages images = encodeMapFile(*shown_, things_, keys_);
        map::saveMapFiles(downloadFolder_, m.mapName, images, "published map");
        writtenMaps_.insert(m.mapName);
    } catch (const std::exception& e) {
        notice(prefix + e.what());
    }
}

void SessionClient::setShownDocument(MapDocument* doc) {
    MapDocument* target = doc ? doc : &working_;
    if (target == shown_)
        return;
    *target = *shown_;
    ++docRevision_;
    shown_ = target;
}

} // namespace qor::mapedit
