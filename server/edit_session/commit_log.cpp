// The log of the commits since the base, and the compact snapshot that
// brings a joining member from the base to the working copy. Once joiners
// get the snapshot anyway, the log's front is cut off and a checked
// snapshot of where it was cut stands for it, so a long session's log stays
// as long as the snapshot limits.
#include "server/edit_session/director.h"

#include "mapedit/edits/apply_edit.h"
#include "mapedit/edits/edit_codec.h"
#include "mapedit/session/change_tracking.h"
#include "mapedit/session/compact_snapshot.h"

#include <algorithm>

namespace qor::server {

std::optional<std::vector<std::uint8_t>> EditSessionDirector::checkedSnapshot(bool& differs) {
    differs = false;
    const std::optional<mapedit::Edit> edit = mapedit::compactSnapshot(base_, working_);
    if (!edit)
        return std::nullopt;
    mapedit::MapDocument copy = base_;
    mapedit::apply(copy, *edit);
    copy.nextObjectId = working_.nextObjectId;
    copy.nextPolygonId = working_.nextPolygonId;
    copy.nextGroupId = working_.nextGroupId;
    // Alike field for field, they write alike: the map's bytes are
    // compared only where they differ in a way that may not show in them.
    if (!(copy == working_) && !mapedit::sameDocument(copy, working_, things_)) {
        differs = true;
        return std::nullopt;
    }
    return mapedit::encodeSessionSnapshot({version_, newestSequence(), working_.nextObjectId, working_.nextPolygonId,
                                           working_.nextGroupId, mapedit::encodeEdit(*edit, things_)});
}

bool EditSessionDirector::logDueForTrim() const {
    // Joiners get a snapshot past the snapshot limits. Edits large in bytes
    // are cut at a message's worth, so that a run of them doesn't check a
    // snapshot of the whole map at every commit.
    const std::uint64_t bytes = std::max<std::uint64_t>(config_.snapshotLogBytes, mapedit::sessionMessageByteCap);
    const bool past = log_.size() > config_.snapshotLogEntries || logBytes_ > bytes;
    return past && log_.size() >= trimRetryAt_;
}

std::optional<std::vector<std::uint8_t>> EditSessionDirector::logCheckpoint() {
    const std::uint32_t s = newestSequence();
    if (snapshotFor_ == s && !snapshotPayload_.empty())
        return snapshotPayload_;
    try {
        bool differs = false;
        if (std::optional<std::vector<std::uint8_t>> payload = checkedSnapshot(differs)) {
            snapshotPayload_ = *payload;
            snapshotFor_ = s;
            return payload;
        }
        logLine(differs ? "the compact snapshot didn't give the working copy: the log is kept whole"
                        : "no compact snapshot of the working copy: the log is kept whole");
    } catch (const std::exception& e) {
        logLine(std::string("no compact snapshot (") + e.what() + "): the log is kept whole");
    }
    // Tried again once the log has doubled, not at every commit.
    trimRetryAt_ = log_.size() * 2;
    return std::nullopt;
}

} // namespace qor::server
