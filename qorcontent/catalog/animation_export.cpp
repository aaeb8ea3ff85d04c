#include "qorcontent/catalog/animation_export.h"

#include "qorcontent/catalog/cached_image_bag.h"
#include "qorcontent/catalog/catalog.h"
#include "qorcontent/catalog/export_file.h"
#include "qorcontent/catalog/export_manifests.h"
#include "qorcontent/catalog/export_progress.h"
#include "qorcontent/catalog/json_writer.h"
#include "qorcontent/catalog/png_encoding.h"

#include <fmt/format.h>
#include <array>
#include <cctype>
#include <exception>
#include <set>

namespace videotools {

namespace {

// Hands out folder names, giving a name already handed out (ignoring ASCII
// case) the first free " (n)" from 2 on, so no export overwrites its own files.
class FolderNames {
public:
    std::string take(const std::string& name) {
        std::string candidate = name;
        for (int n = 2; !used_.insert(lowered(candidate)).second; ++n)
            candidate = fmt::format("{} ({})", name, n);
        return candidate;
    }

private:
    static std::string lowered(std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return text;
    }
    std::set<std::string> used_;
};

void writeText(const std::filesystem::path& path, const std::string& text) {
    writeExportFile(path, text.data(), text.size());
}

void writeManifestHead(JsonWriter& json, const SourceFiles& files, const Category& category,
                       const CatalogEntry& entry) {
    json.open('{');
    json.field("format", kExportFormat);
    json.field("formatVersion", kExportFormatVersion);
    writeSourceJson(json, files);
    json.field("category", category.name);
    writeEntryJson(json, entry);
}

// The relative folders of an entry's sequences, made unique within the entry.
std::vector<std::string> sequenceFolders(const CatalogEntry& entry) {
    FolderNames names;
    std::vector<std::string> folders;
    folders.reserve(entry.sequences.size());
    for (const Sequence& sequence : entry.sequences)
        folders.push_back(names.take(sequenceFolderName(sequence)));
    return folders;
}

} // namespace

bool ExportContext::cancelled() const {
    return progress && progress->cancel.load();
}

std::uint64_t ExportContext::exportCategory(const Category& category, const std::filesystem::path& root) {
    FolderNames names;
    std::uint64_t total = 0;
    for (const CatalogEntry& entry : category.entries) {
        if (cancelled())
            break;
        const std::string folder = names.take(safeFileName(entry.name));
        total += exportEntryIn(category, entry, root / safeFileName(category.name) / folder);
    }
    return total;
}

std::uint64_t ExportContext::exportEntry(const Category& category, const CatalogEntry& entry,
                                         const std::filesystem::path& root) {
    return exportEntryIn(category, entry, entryFolder(root, category, entry));
}

std::uint64_t ExportContext::exportTrack(const Category& category, const CatalogEntry& entry, const Sequence& sequence,
                                         const std::filesystem::path& root) {
    return exportTrackIn(category, entry, sequence, trackFolder(root, category, entry, sequence));
}

std::uint64_t ExportContext::exportEntryIn(const Category& category, const CatalogEntry& entry,
                                           const std::filesystem::path& folder) {
    const std::vector<std::string> folders = sequenceFolders(entry);
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < entry.sequences.size(); ++i) {
        if (cancelled())
            break;
        total += exportTrackIn(category, entry, entry.sequences[i], folder / std::filesystem::path(folders[i]));
    }
    JsonWriter json;
    writeManifestHead(json, files, category, entry);
    json.field("icon", entry.preview);
    json.key("animations");
    json.open('[');
    for (std::size_t i = 0; i < entry.sequences.size(); ++i) {
        json.open('{');
        json.field("folder", folders[i]);
        writeSequenceJson(json, entry.sequences[i]);
        json.close('}');
    }
    json.close(']');
    json.close('}');
    std::filesystem::create_directories(folder);
    writeText(folder / "entry.json", json.out);
    return total;
}

std::uint64_t ExportContext::exportTrackIn(const Category& category, const CatalogEntry& entry,
                                           const Sequence& sequence, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    if (progress)
        progress->setCurrent(entry.name + "/" + sequence.title());

    JsonWriter json;
    writeManifestHead(json, files, category, entry);
    json.key("animation");
    json.open('{');
    writeSequenceJson(json, sequence);
    json.close('}');
    writeMaskLegendJson(json);

    std::uint64_t written = 0;
    bool stopped = false;
    json.key("frames");
    json.open('[');
    for (const Track& track : sequence.tracks) {
        for (std::size_t i = 0; i < track.frames.size() && !stopped; ++i) {
            if (cancelled()) {
                stopped = true;
                break;
            }
            const std::int32_t index = track.frames[i];
            const std::string file = frameFileName(sequence, track, i);
            json.open('{');
            if (!track.name.empty())
                json.field("track", track.name);
            json.field("frame", static_cast<std::int32_t>(i));
            json.field("bagIndex", index);
            if (i < track.offsets.size()) {
                json.key("drawOffset");
                json.open('[');
                json.literal(std::to_string(track.offsets[i].first));
                json.literal(std::to_string(track.offsets[i].second));
                json.close(']');
            }
            bool fileWritten = false;
            try {
                if (!bag)
                    throw std::invalid_argument("export: no image bag");
                if (index < 0)
                    throw std::runtime_error("image reference didn't resolve to a video.bag image");
                const qor::video::DecodedImage image = bag->decode(index);
                const bool empty = image.width < 1 || image.height < 1;
                if (empty) {
                    json.key("file");
                    json.literal("null");
                    json.key("empty");
                    json.literal("true");
                    if (progress)
                        progress->empty.fetch_add(1);
                } else {
                    const auto png = encodePng(image.width, image.height, 4, image.pixels.data(), image.pixels.size());
                    writeExportFile(folder / file, png.data(), png.size());
                    json.field("file", file);
                    fileWritten = true;
                    ++written;
                }
                const auto& bagEntry = bag->entry(static_cast<std::size_t>(index));
                json.field("bagName", bagEntry.name);
                json.field("imageType", static_cast<std::int32_t>(bagEntry.type));
                json.field("width", image.width);
                json.field("height", image.height);
                json.field("offsetX", image.offsetX);
                json.field("offsetY", image.offsetY);
                json.field("headerByte", static_cast<std::int32_t>(image.headerByte));
                if (fileWritten) {
                    std::array<bool, 256> codes{};
                    bool anyMaterial = false;
                    for (const std::uint8_t code : image.materials)
                        if (code != 0) {
                            codes[code] = true;
                            anyMaterial = true;
                        }
                    const std::string stem = file.substr(0, file.size() - 4);
                    if (anyMaterial) {
                        std::filesystem::create_directories(folder / "masks");
                        writeMaskPng(folder / "masks" / file, image.width, image.height, image.materials);
                        json.field("materialMask", "masks/" + file);
                        json.key("materialSlots");
                        json.open('[');
                        for (int slot = 0; slot < 255; ++slot)
                            if (codes[static_cast<std::size_t>(slot) + 1])
                                json.literal(std::to_string(slot));
                        json.close(']');
                    }
                    if (!image.edgeMask.empty()) {
                        std::filesystem::create_directories(folder / "masks");
                        writeMaskPng(folder / "masks" / (stem + ".edge.png"), image.width, image.height,
                                     image.edgeMask);
                        json.field("edgeMask", "masks/" + stem + ".edge.png");
                    }
                }
            } catch (const std::exception& e) {
                // The frame's PNG, when written, stays named; the record
                // still says what failed after it.
                if (!fileWritten) {
                    json.key("file");
                    json.literal("null");
                }
                json.field("error", std::string_view(e.what()));
                if (progress)
                    progress->failed.fetch_add(1);
            }
            json.close('}');
            if (progress)
                progress->done.fetch_add(1);
        }
        if (stopped)
            break;
    }
    json.close(']');
    if (stopped) {
        json.key("incomplete");
        json.literal("true");
    }
    json.close('}');
    writeText(folder / "animation.json", json.out);
    return written;
}

} // namespace videotools
