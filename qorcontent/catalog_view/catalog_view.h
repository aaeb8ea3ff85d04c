#pragma once

#include "qorcontent/catalog/animation_export.h"
#include "qorcontent/catalog/catalog.h"
#include "qorcontent/catalog/frame_registration.h"
#include "qorcontent/compare/image_compare.h"
#include "qorcontent/session/session.h"

#include <imgui.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::things {
class ThingDb;
}

namespace videotools::gui {

// The "Sprites" window: the animation catalog of thing.bin over video.bag,
// browsed and searched on the left, an entry's sequences in the middle, and
// the chosen track played on a registered canvas beside its HD counterpart,
// with a frame strip and the frame's facts. Exports run as the session's job
// and read this view's catalog in place, so the view outlives them (its
// destructor cancels and waits). Main thread only.
class CatalogView {
public:
    explicit CatalogView(Session& session);
    ~CatalogView();
    CatalogView(const CatalogView&) = delete;
    CatalogView& operator=(const CatalogView&) = delete;

    void draw(float height, double dt);
    // The shell's new game files: the database, or null with thing.bin's
    // load error.
    void rebuild(const qor::things::ThingDb* db, const std::string& error);
    void refilter();
    void selectEntry(std::int32_t category, std::int32_t entry);
    void selectSequence(std::int32_t index);
    const CatalogEntry* entryOfType(std::int32_t typeId) const;
    bool showType(std::int32_t typeId);
    // Entry ("Category/Entry" or "Entry"), sequence title and track name, any
    // letter case; false when no single entry has that name.
    bool select(std::string_view entry, std::string_view sequence, std::string_view track);
    // Shows frame n, paused.
    void showFrame(std::int32_t n);

    void leftPane(float height);
    void middlePane(float height);
    void previewPane(float height);
    void handleKeys(const Sequence* sequence);
    void advance(double dt);

    void canvas(const Track& track, ImVec2 size);
    void frameStrip(const Track& track, float height);
    void frameInfo(const Sequence& sequence, const Track& track);
    std::optional<FrameRegistration> registerTrack(const Track& track);

    // False, starting nothing, while the session has a job (the status says so).
    bool startExport(std::string label, std::filesystem::path folder, std::uint64_t total,
                     std::function<std::uint64_t(ExportContext&)> work);
    bool exportEverything();
    std::filesystem::path exportRoot() const;
    // The export actions of the panes.
    bool exportCategory(std::int32_t category);
    bool exportEntry(std::int32_t category, std::int32_t entry);
    bool exportSequence(std::int32_t category, std::int32_t entry, std::int32_t sequence);

    // The chosen entry, sequence and track, or null.
    const Category* chosenCategory() const;
    const CatalogEntry* chosenEntry() const;
    const Sequence* chosenSequence() const;
    // The frame count of every category.
    std::uint64_t frameCount() const;

    Session* session;
    ImageCompare viewer;
    std::function<void(std::int32_t image)> openInImages;
    Catalog catalog;
    std::string error;
    std::array<char, 1024> outDir{};
    std::array<char, 128> search{};
    std::string lastFilter = "\x01";
    std::int32_t category = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> matches;
    bool scrollToTop = false;
    bool scrollToSelection = false;
    std::int32_t selCategory = -1;
    std::int32_t selEntry = -1;
    std::int32_t selSequence = -1;
    std::int32_t selTrack = 0;
    std::int32_t frame = 0;
    bool playing = true;
    bool showRegistration = false;
    bool onionSkin = false;
    double time = 0;
    bool focused = true;

private:
    void forceRefilter() { lastFilter = "\x01"; }
    void sequenceRow(const CatalogEntry& entry, std::int32_t i);
    void trackPicker(const Sequence& sequence, float height);
};

// How a search text reads: an image number after "#" (an optional "-", then
// digits, anything after them ignored, within 32 bits), else none.
std::optional<std::int32_t> searchedImage(std::string_view lowered);

// The summary of an export job: "wrote 12 images", "cancelled after 0
// images", then the empty and failed frame counts.
std::string exportSummary(bool cancelled, std::uint64_t written, std::uint64_t empty, std::uint64_t failed);

// The playback's position after dt seconds: frames of (delay + 1) game
// frames at 30 a second (a still sequence, delay -1, 0.25 s a frame), at the
// speed's multiplier, dt counted within 0 to 0.25 s, wrapped at count.
double advancedTime(double time, double dt, std::int32_t frameDelay, int speed, std::size_t count);

// The speed box's multipliers and labels, by the speed setting 0 to 4.
double speedMultiplier(int speed);

// The dimmed line under the preview's header.
std::string sequenceFacts(const Sequence& sequence);
// The summary right of a sequence's row: "8 dir x 4", "3 x 5", "12 images".
std::string sequenceSummary(const Sequence& sequence);

} // namespace videotools::gui
