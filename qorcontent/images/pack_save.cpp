#include "qorcontent/images/pack_save.h"

#include "qorcontent/images/image_sidecar.h"

#include "qor/core/files.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace videotools {
namespace {

constexpr std::uint32_t kProgressEvery = 512;

} // namespace

std::filesystem::path withSuffix(const std::filesystem::path& path, const char* text) {
    std::filesystem::path out = path;
    out += text;
    return out;
}

PackSaveResult savePack(const std::filesystem::path& source, std::uint32_t imageCount, std::uint32_t bagImageCount,
                        std::uint32_t indexCrc, const PackEdits& edits, const std::filesystem::path& target,
                        const PackSaveOptions& options, const SaveProgress& progress, const std::atomic<bool>* cancel) {
    std::unique_ptr<qor::video::ImagePack> pack;
    std::uint64_t slots = imageCount;
    if (!source.empty()) {
        pack = std::make_unique<qor::video::ImagePack>(source, qor::video::hdPackBounds());
        slots = std::max<std::uint64_t>(slots, pack->entries().size());
    }
    if (!edits.empty()) {
        const std::uint32_t last = edits.rbegin()->first;
        if (last >= kHdSlotLimit)
            throw std::out_of_range(fmt::format("slot {} is past the last HD slot ({})", last, kHdSlotLimit - 1));
        slots = std::max<std::uint64_t>(slots, std::uint64_t{last} + 1);
    }
    const auto count = static_cast<std::uint32_t>(slots);

    PackSaveResult result;
    result.imageCount = count;
    const std::uint32_t crcWord = options.indexCrc ? *options.indexCrc : indexCrc;
    {
        // The writer's file lies beside the target until finish() puts it in
        // place; one left unfinished by an error is removed with the writer.
        qor::video::ImagePackWriter writer(target, count, bagImageCount, crcWord);
        const std::size_t sourceSlots = pack ? pack->entries().size() : 0;
        for (std::uint32_t d = 0; d < count; ++d) {
            if (progress && d % kProgressEvery == 0)
                progress(d, count);
            if (cancel && cancel->load())
                throw qor::video::WriteCancelled();
            if (auto it = edits.find(d); it != edits.end()) {
                if (it->second.encoded) {
                    writer.writeEncoded(d, *it->second.encoded);
                    ++result.written;
                } else {
                    ++result.removed;
                }
                continue;
            }
            if (d < sourceSlots && pack->entries()[d].present()) {
                const std::vector<std::uint8_t> stored = pack->slotBytes(d);
                writer.writeSlot(d, pack->entries()[d], pack->name(d), stored);
                ++result.copiedAsStored;
            }
        }
        if (cancel && cancel->load())
            throw qor::video::WriteCancelled();
        writer.finish();
    }

    if (options.copyAnimations && !source.empty()) {
        const std::filesystem::path sidecar = withSuffix(source, ".animations.json");
        std::error_code ec;
        if (std::filesystem::exists(sidecar, ec)) {
            try {
                const std::vector<std::uint8_t> bytes = qor::readFile(sidecar, kMaxSidecarBytes);
                qor::writeFile(withSuffix(target, ".animations.json"), bytes.data(), bytes.size());
                result.sidecarCopied = true;
            } catch (const std::exception& e) {
                result.sidecarError = e.what();
            }
        }
    }
    if (progress)
        progress(count, count);
    return result;
}

} // namespace videotools
