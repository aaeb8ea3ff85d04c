// Publishing the working map: a full publish writes it as the session's map,
// makes it the new base and changes the game to it; a live publish rewrites
// the map file for players who join later with the objects the running game
// already shows, and changes nothing else.

#include "server/edit_session/director.h"
#include "server/edit_session/map_sidecar_file.h"

#include "mapedit/check/save_map.h"
#include "mapedit/differences/document_differences.h"
#include "mapedit/script/script_sidecar.h"
#include "mapedit/session/session_document.h"
#include "qor/map/map_file.h"

#include <map>
#include <stdexcept>
#include <string>

namespace qor::server {

using mapedit::SessionKind;

mapedit::MapDocument EditSessionDirector::baseWithObjects(std::map<std::uint32_t, mapedit::DocObject> objects) {
    // The base's objects are set aside while it is copied: the copy would
    // only be replaced, and on a big map it is the publish's largest copy.
    struct SetAside {
        mapedit::MapDocument& doc;
        std::map<std::uint32_t, mapedit::DocObject> kept;
        ~SetAside() { doc.objects = std::move(kept); }
    } aside{base_, std::move(base_.objects)};
    mapedit::MapDocument copy = base_;
    copy.objects = std::move(objects);
    return copy;
}

bool EditSessionDirector::publish(SessionHost& host, bool mapChange) {
    const std::string name = config_.mapName;
    try {
        // The entries it doesn't write are kept as they are on disk.
        mapedit::Sidecar sidecar = sidecarBeside(mapPath());
        std::optional<std::string_view> source;
        if (working_.scriptSource)
            source = *working_.scriptSource;
        mapedit::writeScriptToSidecar(sidecar, source, heldDebugInfo_ ? &*heldDebugInfo_ : nullptr);

        if (!mapChange) {
            mapedit::MapDocument live = baseWithObjects(mapedit::publishedObjects(base_, working_, things_));
            live.nextObjectId = working_.nextObjectId;
            live.useSection("ObjectTOC");
            live.useSection("ObjectData");
            const auto saved = mapedit::saveMap(live, things_, config_.mapsFolder, name, sidecar, config_.keys);
            const std::uint32_t crc = map::MapFile::load(saved.map, config_.keys).crc;
            host.republishMap();
            dirty_ = false;
            broadcast(host, SessionKind::Published, mapedit::encodeSessionPublished({version_, crc, name, false}));
            if (const std::size_t n = fullPublishWaits_.size())
                announce(host, std::to_string(n) + (n == 1 ? " change" : " changes") +
                                   " to scenery, doors or furniture wait for a full publish (every client draws "
                                   "those from its map)");
            return true;
        }

        // Everything that can fail comes first, the map read back included:
        // a failure leaves the session as it was. The new base goes to every
        // member who joins, in one message: a map too large for it is
        // refused before anything is written.
        const std::vector<std::uint8_t> document = mapedit::encodeSessionDocument(working_, things_);
        if (document.size() > config_.publishByteLimit)
            throw std::runtime_error("the map takes " + std::to_string(document.size()) +
                                     " bytes, more than the session can send a member who joins (" +
                                     std::to_string(config_.publishByteLimit) + " at most)");
        const auto saved = mapedit::saveMap(working_, things_, config_.mapsFolder, name, sidecar, config_.keys);
        mapedit::MapDocument base = mapedit::decodeSessionDocument(document.data(), document.size(), things_);
        std::vector<std::uint8_t> snapshot = mapedit::encodeSessionDocument(base, things_);
        const std::uint32_t crc = map::MapFile::load(saved.map, config_.keys).crc;

        base_ = std::move(base);
        working_ = base_;
        baseSnapshot_ = std::move(snapshot);
        basePayload_.clear();
        snapshotPayload_.clear();
        logOffset_ += static_cast<std::uint32_t>(log_.size());
        log_.clear();
        logBytes_ = 0;
        logCheckpoint_.clear();
        trimRetryAt_ = 0;
        mapBytes_ = baseSnapshot_.size();
        ++version_;
        remakeWaits_.clear();
        fullPublishWaits_.clear();
        std::vector<std::uint32_t> open;
        for (const auto& [id, problem] : problems_)
            open.push_back(id);
        for (const std::uint32_t id : open)
            setProblem(host, id, {});
        heldDebugInfo_.reset();
        baselineLookedUp_ = false;
        dirty_ = false;

        broadcast(host, SessionKind::Published, mapedit::encodeSessionPublished({version_, crc, name, true}));
        announce(host, "Published version " + std::to_string(version_) + " (a map change)");
        host.changeMap(name, playTest_ ? playTestMode_ : gameMode_);
        mapLoaded_ = true;
        return true;
    } catch (const std::exception& e) {
        announce(host, std::string("Publish failed: ") + e.what());
        lastPublishFailure_ = now_;
        publishFailed_ = true;
        return false;
    }
}

void EditSessionDirector::autoPublish(SessionHost& host) {
    if (!dirty_ || !config_.autoPublish || playTest_)
        return;
    // After a failure the next try waits the longest wait, so a map that
    // can't be saved isn't tried, and announced, every frame.
    if (publishFailed_ && std::uint32_t(now_ - lastPublishFailure_) < config_.autoPublishMaxMs)
        return;
    if (std::uint32_t(now_ - lastChange_) >= config_.autoPublishQuietMs ||
        std::uint32_t(now_ - firstChange_) >= config_.autoPublishMaxMs) {
        if (publish(host, false))
            publishFailed_ = false;
    }
}

} // namespace qor::server
