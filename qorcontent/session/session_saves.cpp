#include "qorcontent/images/pack_encoding.h"
#include "qorcontent/images/pack_save.h"
#include "qorcontent/images/save_target.h"
#include "qorcontent/session/session.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace videotools::gui {

namespace {

const SDL_DialogFileFilter kBagFilter{"video.bag", "bag"};

} // namespace

void Session::askSaveBag() {
    if (!bag || job_)
        return;
    const std::string start =
        settings_.saveDir.empty() ? std::string() : (std::filesystem::path(settings_.saveDir) / "video.bag").string();
    dialogs.show(4, FileDialogs::saveFile, window_, start, &kBagFilter, 1);
}

void Session::chosenBagTarget(std::filesystem::path chosen) {
    std::filesystem::path target = std::move(chosen);
    if (!target.has_extension())
        target += ".bag";
    const std::filesystem::path idx = indexPathFor(target);
    // A target named .idx would put the bag and its index in one file.
    if (sameFile(target, idx)) {
        fail("Not saved: the index would be the bag itself: name it .bag");
        return;
    }
    std::vector<std::filesystem::path> inUse{bagPath, idxPath};
    if (packHasFile())
        inUse.push_back(pack->file);
    for (const auto& file : {target, idx}) {
        const std::string reason = checkSaveTarget(file, inUse, {gameDir});
        if (!reason.empty()) {
            fail("Not saved: " + reason);
            return;
        }
    }
    settings_.saveDir = target.parent_path().string();
    std::string existing;
    std::error_code error;
    for (const auto& file : {target, idx})
        if (std::filesystem::exists(std::filesystem::symlink_status(file, error)))
            existing += "\n  " + file.string();
    auto save = [this, target, idx] {
        const SourceFiles files = bag->files;
        const qor::video::ImageReplacements inserts = bag->inserts;
        const EditedBag* savedFrom = bag.get();
        // The new index's CRC, once the save went to its end.
        auto saved = std::make_shared<std::optional<std::uint32_t>>();
        std::uint64_t segments = 0;
        for (const auto& entry : bag->bag.entries())
            segments = std::max<std::uint64_t>(segments, entry.segment + 1ull);
        const std::string name = "Saving " + target.filename().string();
        const bool started = startJob(
            name, target.parent_path(), segments,
            [files, inserts, target, idx, name, saved](ExportProgress& progress) {
                qor::video::ImageBagSaveStats stats;
                try {
                    stats = saveBag(
                        files, inserts, target,
                        [&progress](std::uint64_t done, std::uint64_t total) {
                            progress.done.store(done);
                            progress.total.store(total);
                        },
                        &progress.cancel);
                } catch (const qor::video::WriteCancelled&) {
                    return fmt::format("{} cancelled: {} and {} are as they were", name, target.string(),
                                       idx.filename().string());
                }
                *saved = stats.indexCrc;
                return fmt::format(
                    "Saved {} and {}: {} image{} replaced ({} segments rebuilt, {} copied); "
                    "video.idx CRC {:08X}",
                    target.string(), idx.filename().string(), stats.imagesReplaced,
                    stats.imagesReplaced == 1 ? "" : "s", stats.segmentsRebuilt, stats.segmentsCopied, stats.indexCrc);
            },
            [this, saved, inserts, savedFrom] {
                if (!*saved)
                    return;
                savedIdxCrc = **saved;
                bagSaved = true;
                if (bag.get() == savedFrom)
                    bag->markSaved(inserts);
                if (pack && pack->indexCrc != 0 && pack->indexCrc != savedIdxCrc)
                    log("The saved video.idx differs from the one the pack was made for: QoR Core uses a pack only "
                        "with its own video.idx. Save the pack too, stamped for the saved video.idx.");
            });
        if (!started && job_)
            fail(fmt::format("{} didn't start: {} is still running.", name, job_->name));
    };
    if (existing.empty())
        save();
    else
        confirm("Overwrite?", "These files exist and will be replaced:" + existing, save);
}

} // namespace videotools::gui

namespace videotools::gui {

namespace {

const SDL_DialogFileFilter kPackFilter{"Image pack", "qxp"};

} // namespace

void Session::askSavePack() {
    if (!pack || job_)
        return;
    stampChoice = bagSaved ? 2 : (pack->indexCrc != 0 && pack->indexCrc != gameIdxCrc) ? 1 : 0;
    copySidecar = true;
    stampOpen = true;
}

void Session::stampDialog() {
    if (stampOpen) {
        ImGui::OpenPopup("Save the image pack");
        stampOpen = false;
    }
    if (!ImGui::BeginPopupModal("Save the image pack", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::TextUnformatted("QoR Core uses a pack only with the video.idx it was made for. Stamp it for:");
    ImGui::RadioButton(fmt::format("the video.idx it was made for ({:08X})", pack->indexCrc).c_str(), &stampChoice, 0);
    ImGui::RadioButton(fmt::format("the open game folder's video.idx ({:08X})", gameIdxCrc).c_str(), &stampChoice, 1);
    ImGui::BeginDisabled(!bagSaved);
    ImGui::RadioButton(bagSaved ? fmt::format("the video.bag saved last ({:08X})", savedIdxCrc).c_str()
                                : "the video.bag saved last (none yet)",
                       &stampChoice, 2);
    ImGui::EndDisabled();
    if (packHasFile())
        ImGui::Checkbox("Copy its animations sidecar (<pack>.animations.json) beside the new pack", &copySidecar);
    ImGui::Spacing();
    if (ImGui::Button("Choose the file...")) {
        const std::string start = settings_.saveDir.empty()
                                      ? std::string()
                                      : (std::filesystem::path(settings_.saveDir) / "video_hd.qxp").string();
        dialogs.show(5, FileDialogs::saveFile, window_, start, &kPackFilter, 1);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel"))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void Session::chosenPackTarget(std::filesystem::path chosen) {
    std::filesystem::path target = std::move(chosen);
    if (!target.has_extension())
        target += ".qxp";
    std::vector<std::filesystem::path> inUse{bagPath, idxPath};
    if (packHasFile())
        inUse.push_back(pack->file);
    if (const std::string reason = checkSaveTarget(target, inUse, {gameDir}); !reason.empty()) {
        fail("Not saved: " + reason);
        return;
    }
    settings_.saveDir = target.parent_path().string();
    PackSaveOptions options;
    if (stampChoice == 1)
        options.indexCrc = gameIdxCrc;
    else if (stampChoice == 2 && bagSaved)
        options.indexCrc = savedIdxCrc;
    options.copyAnimations = copySidecar;
    std::string existing;
    std::error_code error;
    for (const auto& file : {target, withSuffix(target, ".animations.json")})
        if (std::filesystem::exists(std::filesystem::symlink_status(file, error)))
            existing += "\n  " + file.string();
    auto save = [this, target, options] {
        const std::filesystem::path source = pack->file;
        const std::uint32_t count = static_cast<std::uint32_t>(imageCount());
        const std::uint32_t second = pack->bagImageCount;
        const std::uint32_t stamp = pack->indexCrc;
        const PackEdits edits = pack->edits;
        const EditedPack::SavedEdits written = pack->snapshot();
        const std::uint64_t generation = packGeneration_;
        auto finished = std::make_shared<bool>(false);
        auto sidecarError = std::make_shared<std::string>();
        const std::string name = "Saving " + target.filename().string();
        const bool started = startJob(
            name, target.parent_path(), count,
            [=](ExportProgress& progress) {
                PackSaveResult result;
                try {
                    result = savePack(
                        source, count, second, stamp, edits, target, options,
                        [&progress](std::uint64_t done, std::uint64_t total) {
                            progress.done.store(done);
                            progress.total.store(total);
                        },
                        &progress.cancel);
                } catch (const qor::video::WriteCancelled&) {
                    return fmt::format("{} cancelled: {} is as it was", name, target.string());
                }
                *finished = true;
                *sidecarError = result.sidecarError;
                // The pack is in place whatever became of its sidecar; a copy
                // that failed is said, so no one takes the pack's animations
                // for saved with it.
                const std::string sidecar = result.sidecarCopied ? std::string(", animations sidecar copied")
                                            : result.sidecarError.empty()
                                                ? std::string()
                                                : "; its animations sidecar wasn't copied: " + result.sidecarError;
                return fmt::format("Saved {}: {} written, {} removed, {} copied as stored{}", target.string(),
                                   result.written, result.removed, result.copiedAsStored, sidecar);
            },
            [this, finished, sidecarError, target, written, generation] {
                if (!sidecarError->empty())
                    fail(fmt::format("{} is saved, but its animations sidecar wasn't copied beside it: {}",
                                     target.string(), *sidecarError));
                if (*finished && pack && packGeneration_ == generation)
                    pack->markSaved(written);
            });
        if (!started && job_)
            fail(fmt::format("{} didn't start: {} is still running.", name, job_->name));
    };
    if (existing.empty())
        save();
    else
        confirm("Overwrite?", "These files exist and will be replaced:" + existing, save);
}

} // namespace videotools::gui
