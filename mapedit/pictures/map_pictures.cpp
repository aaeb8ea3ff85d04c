#include "mapedit/pictures/map_pictures.h"

#include "qor/core/ascii_case.h"
#include "qor/map/map_file.h"
#include "qor/map/map_info.h"
#include "qor/things/thing_db.h"
#include "qor/video/image_bag.h"
#include "qor/video/sprite_decoder.h"

#include <algorithm>
#include <new>
#include <optional>
#include <system_error>

namespace qor::mapedit {

namespace fs = std::filesystem;

namespace {

bool isMapFile(const fs::directory_entry& entry) {
    std::string extension = entry.path().extension().string();
    for (char& c : extension)
        c = static_cast<char>(asciiLower(static_cast<unsigned char>(c)));
    if (extension != ".map")
        return false;
    std::error_code ec;
    const bool regular = entry.is_regular_file(ec); // follows links
    return !ec && regular;
}

// The picture a map names; none when it doesn't load or names none.
std::optional<std::string> pictureOf(const fs::path& path, const StockKeys& keys) {
    try {
        const map::MapInfo info = map::MapFile::load(path, keys).mapInfo();
        if (info.version <= 2)
            return std::nullopt;
        std::string picture = info.questPicture.substr(0, info.questPicture.find('\0'));
        if (picture.empty())
            return std::nullopt;
        return picture;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void walk(const fs::path& folder, const StockKeys& keys, MapPictures& out) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return;
    std::vector<fs::directory_entry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    for (const fs::directory_entry& entry : entries) {
        std::error_code statusError;
        const fs::file_status own = entry.symlink_status(statusError);
        if (statusError)
            continue;
        if (fs::is_directory(own)) {
            walk(entry.path(), keys, out);
            continue;
        }
        if (!isMapFile(entry))
            continue;
        if (std::optional<std::string> picture = pictureOf(entry.path(), keys))
            out[entry.path().stem().string()] = std::move(*picture);
    }
}

// The image a named image stands for: its own, else its animation's first frame.
const things::ImageRef* imageOf(const things::ImageRecord& record) {
    if (record.image)
        return &*record.image;
    if (record.animation && !record.animation->frames.empty())
        return &record.animation->frames.front();
    return nullptr;
}

} // namespace

MapPictures mapPictures(const fs::path& folder, const StockKeys& keys) {
    MapPictures out;
    walk(folder, keys, out);
    return out;
}

std::vector<PictureEntry> pictureEntries(const things::ThingDb& things, video::ImageBag& bag,
                                         const MapPictures& pictures, const PicturePixels& pixels) {
    std::vector<PictureEntry> entries;
    entries.reserve(things.images.size());
    // Consecutive images of one segment decode from bytes fetched once.
    std::optional<std::uint32_t> segmentNumber;
    std::vector<std::uint8_t> segment;
    for (const things::ImageRecord& record : things.images) {
        PictureEntry entry;
        entry.name = record.name;
        for (const auto& [stem, picture] : pictures)
            if (picture == record.name)
                entry.maps.push_back(stem);
        const things::ImageRef* ref = imageOf(record);
        const int index = !ref ? -1 : ref->index >= 0 ? ref->index : bag.find(ref->name);
        // The entries parsed, not the count the index file states, bound the look-up.
        if (index >= 0 && static_cast<std::size_t>(index) < bag.entries.size()) {
            const video::ImageBag::Entry& image = bag.entries[static_cast<std::size_t>(index)];
            try {
                if (segmentNumber != image.segment) {
                    segmentNumber.reset();
                    segment = bag.segment(image.segment);
                    segmentNumber = image.segment;
                }
                if (std::uint64_t{image.offset} + image.length <= segment.size()) {
                    const video::DecodedImage decoded =
                        video::decodeSprite(segment.data() + image.offset, image.length, image.type);
                    entry.width = decoded.width;
                    entry.height = decoded.height;
                    if (pixels && decoded.width >= 1 && decoded.height >= 1)
                        pixels(entries.size(), decoded);
                }
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception&) {
                entry.width = 0;
                entry.height = 0;
            }
        }
        entry.large = entry.width >= 600 && entry.height > 439;
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace qor::mapedit
