#include "qor/video/pack_format.h"

namespace qor::video {

std::vector<Bc7Level> bc7LevelLayout(std::int32_t width, std::int32_t height, int count) {
    std::vector<Bc7Level> levels;
    if (count <= 0)
        return levels;
    levels.reserve(static_cast<std::size_t>(count));
    std::uint64_t offset = 0;
    std::int64_t w = width < 0 ? 0 : width, h = height < 0 ? 0 : height;
    for (int i = 0; i < count; ++i) {
        Bc7Level level;
        level.width = static_cast<std::int32_t>(w);
        level.height = static_cast<std::int32_t>(h);
        level.paddedWidth = static_cast<std::int32_t>((w + 3) / 4 * 4);
        level.paddedHeight = static_cast<std::int32_t>((h + 3) / 4 * 4);
        level.offset = offset;
        level.size = static_cast<std::uint64_t>((w + 3) / 4) * static_cast<std::uint64_t>((h + 3) / 4) * 16;
        offset += level.size;
        levels.push_back(level);
        w = (w + 1) / 2;
        h = (h + 1) / 2;
    }
    return levels;
}

std::uint64_t packedImageSize(std::uint32_t width, std::uint32_t height, std::uint8_t planes, std::uint8_t codec,
                              int levelCount) {
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    std::uint64_t size = 0;
    if (codec == kCodecBc7) {
        // The sum of bc7LevelLayout's sizes, kept in 64 bits for any fields.
        std::uint64_t w = width, h = height;
        for (int i = 0; i < levelCount; ++i) {
            size += (w + 3) / 4 * ((h + 3) / 4) * 16;
            w = (w + 1) / 2;
            h = (h + 1) / 2;
        }
    } else if (planes & kPlaneColour) {
        size = 4 * pixels;
    }
    if (planes & kPlaneMaterials)
        size += pixels;
    if (planes & kPlaneEdgeMask)
        size += pixels;
    return size;
}

} // namespace qor::video
