// The content pack's images: the bag's inserts travel with the pack in its
// images.qxp, so that the game draws them without its own video.bag being
// written over.

#include "qorcontent/images/pack_images.h"
#include "qorcontent/session/session.h"

#include <fmt/format.h>

namespace videotools::gui {

bool Session::savePackImages(const std::filesystem::path& file) {
    if (!bag)
        return true;
    try {
        const PackImagesSaved saved = videotools::savePackImages(*bag, file, gameIdxCrc);
        if (saved.written > 0)
            log(fmt::format("{}: {} image{} (drawn by the game in place of video.bag's)", file.string(), saved.written,
                            saved.written == 1 ? "" : "s"));
        else if (saved.removed)
            log(fmt::format("{}: removed (no image edits left)", file.string()));
        if (!saved.notAtItsSize.empty())
            log(
                fmt::format("{}: {} image{} at a new size left unsaved (the game draws a content pack's image only "
                            "at the size of video.bag's; a video.bag of its own carries it)",
                            file.string(), saved.notAtItsSize.size(), saved.notAtItsSize.size() == 1 ? "" : "s"));
        return true;
    } catch (const std::exception& e) {
        fail(fmt::format("Can't save the content pack's images: {}", e.what()));
        return false;
    }
}

void Session::loadPackImages(const std::filesystem::path& file, const std::string& prefix) {
    if (!bag)
        return;
    const qor::video::ImageReplacements before = bag->inserts;
    for (const std::string& problem : videotools::loadPackImages(*bag, file, gameIdxCrc))
        log(prefix + problem);
    for (const auto& [n, record] : bag->inserts)
        if (auto it = before.find(n); it == before.end() || it->second != record)
            forgetImage(static_cast<std::int32_t>(n));
}

void Session::dropBagImages() {
    if (!bag)
        return;
    const qor::video::ImageReplacements before = std::move(bag->inserts);
    bag->inserts.clear();
    bag->markSaved({});
    for (const auto& [n, record] : before)
        forgetImage(static_cast<std::int32_t>(n));
}

} // namespace videotools::gui
