#include "qorsdl/src/editor/paint/thumbnails.h"

#include "qorsdl/src/imgui_host/texture_mirror.h"

#include <stdexcept>

namespace qorsdl::editor {
namespace {

constexpr int edgeSide = 46;
constexpr std::size_t edgeMaskBytes = edgeSide * edgeSide;

bool isTileImage(const qor::video::DecodedImage* image) {
    return image && image->width == edgeSide && image->height == edgeSide && image->pixels.size() == edgeMaskBytes * 4;
}

const qor::video::DecodedImage* firstFloorImage(const qor::things::ThingDb& things, const ImageSource& images,
                                                int floor) {
    if (floor < 0 || static_cast<std::size_t>(floor) >= things.floors.size())
        return nullptr;
    const auto& list = things.floors[static_cast<std::size_t>(floor)].images;
    if (list.empty())
        return nullptr;
    const qor::video::DecodedImage* image = images(list.front());
    return isTileImage(image) ? image : nullptr;
}

} // namespace

std::string floorThumbKey(int tile, int variant) {
    return "f." + std::to_string(tile) + "." + std::to_string(variant);
}

std::string wallThumbKey(int material, int facing, int variant) {
    return "w." + std::to_string(material) + "." + std::to_string(facing) + "." + std::to_string(variant);
}

std::string edgeThumbKey(int edgeSet, int direction, int blended, int under) {
    return "e." + std::to_string(edgeSet) + "." + std::to_string(direction) + "." + std::to_string(blended) + "." +
           std::to_string(under);
}

std::optional<ThumbPixels> pixelsOf(const qor::video::DecodedImage* image) {
    if (!image || image->width <= 0 || image->height <= 0 ||
        image->pixels.size() != static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4)
        return std::nullopt;
    return ThumbPixels{image->pixels, image->width, image->height};
}

std::optional<ThumbPixels> decodeFloorThumb(const qor::things::ThingDb& things, const ImageSource& images, int tile,
                                            int variant) {
    if (tile < 0 || static_cast<std::size_t>(tile) >= things.floors.size() || variant < 0)
        return std::nullopt;
    const auto& list = things.floors[static_cast<std::size_t>(tile)].images;
    if (static_cast<std::size_t>(variant) >= list.size())
        return std::nullopt;
    return pixelsOf(images(list[static_cast<std::size_t>(variant)]));
}

std::optional<ThumbPixels> decodeWallThumb(const qor::things::ThingDb& things, const ImageSource& images, int material,
                                           int facing, int variant) {
    if (material < 0 || static_cast<std::size_t>(material) >= things.walls.size() || facing < 0 || facing > 14 ||
        variant < 0)
        return std::nullopt;
    const auto& list = things.walls[static_cast<std::size_t>(material)].directions[static_cast<std::size_t>(facing)];
    if (static_cast<std::size_t>(variant) >= list.size())
        return std::nullopt;
    return pixelsOf(images(list[static_cast<std::size_t>(variant)][0].image));
}

std::optional<ThumbPixels> decodeEdgeThumb(const qor::things::ThingDb& things, const ImageSource& images, int edgeSet,
                                           int direction, int blended, int under) {
    if (edgeSet < 0 || static_cast<std::size_t>(edgeSet) >= things.edges.size() || direction < 0)
        return std::nullopt;
    const auto& list = things.edges[static_cast<std::size_t>(edgeSet)].images;
    if (static_cast<std::size_t>(direction) >= list.size())
        return std::nullopt;
    const qor::video::DecodedImage* edge = images(list[static_cast<std::size_t>(direction)]);
    if (!edge)
        return std::nullopt;
    return composeEdgeThumb(*edge, firstFloorImage(things, images, blended), firstFloorImage(things, images, under));
}

std::optional<ThumbPixels> composeEdgeThumb(const qor::video::DecodedImage& edge,
                                            const qor::video::DecodedImage* blended,
                                            const qor::video::DecodedImage* under) {
    if (edge.edgeMask.size() != edgeMaskBytes)
        return std::nullopt;
    const bool edgePixels = edge.pixels.size() >= edgeMaskBytes * 4;
    if (!isTileImage(blended))
        blended = nullptr;
    if (!isTileImage(under))
        under = nullptr;
    ThumbPixels out{std::vector<std::uint8_t>(edgeMaskBytes * 4, 0), edgeSide, edgeSide};
    if (under)
        out.rgba = under->pixels;
    for (std::size_t i = 0; i < edgeMaskBytes; ++i) {
        const std::uint8_t m = edge.edgeMask[i];
        const std::vector<std::uint8_t>* from = nullptr;
        if (m == 1 && edgePixels)
            from = &edge.pixels;
        else if (m == 2 && blended)
            from = &blended->pixels;
        if (from)
            std::copy_n(from->begin() + static_cast<std::ptrdiff_t>(i * 4), 4,
                        out.rgba.begin() + static_cast<std::ptrdiff_t>(i * 4));
    }
    return out;
}

} // namespace qorsdl::editor
