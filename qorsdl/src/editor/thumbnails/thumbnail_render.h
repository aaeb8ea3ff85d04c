#pragma once

// One thing type's picture drawn into a 64 x 64 thumbnail: what to draw
// (the type's look, layer over layer, or one image), the images decoded
// from the HD image pack or the stock image bag, and the fit of the result
// into the square. Everything here runs on the thumbnail worker with
// readers of its own; it shares only the immutable tables and looks.

#include "qor/things/images.h"
#include "qor/video/decoded_image.h"
#include "qor/video/image_bag.h"
#include "qor/video/image_pack.h"
#include "qor/video/pack_image.h"

#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qor::things {
class ThingDb;
class ModifierDb;
} // namespace qor::things

namespace qorsdl {
class ThingArt;
struct RecordLook;
} // namespace qorsdl

namespace qorsdl::editor {

inline constexpr int kThumbSide = 64;
inline constexpr std::size_t kThumbBytes = std::size_t{kThumbSide} * kThumbSide * 4;

// 64 x 64 pixels of R, G, B, A, rows top to bottom (kThumbBytes), or empty
// when the type has nothing to draw.
using Thumbnail = std::vector<std::uint8_t>;

// One decoded image as the renderer sees it; the pointers stay valid until
// the next decode from the same source.
struct ThumbImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    const std::uint8_t* pixels = nullptr;
    // One colour class a pixel, or null when the image has none.
    const std::uint8_t* classMask = nullptr;
    // The drawing offset in stock pixels, and image pixels per stock pixel.
    float x = 0;
    float y = 0;
    float scale = 1;
};

// The worker's own readers: the stock image bag, the HD pack when one is
// given and opens, and a thing art of their own.
class ThumbnailSources {
public:
    // The image bag's errors pass on; the HD pack's are logged and the
    // sources go on without it.
    ThumbnailSources(const std::filesystem::path& gameFolder, const std::filesystem::path& hdPack);
    ~ThumbnailSources();
    ThumbnailSources(const ThumbnailSources&) = delete;
    ThumbnailSources& operator=(const ThumbnailSources&) = delete;

    // Gives the sources a thing art of their own over the database.
    void giveArt(const qor::things::ThingDb& things);
    ThingArt* art() const { return art_.get(); }
    bool hasPack() const { return pack_ != nullptr; }

    // One image decoded, from the HD pack where it holds a sound image of
    // the index, else from the bag; none when it can't be found or read.
    std::optional<ThumbImage> image(const qor::things::ImageRef& ref);

    // Decompressed bag segments kept, the most recently used first.
    static constexpr std::size_t kKeptSegments = 4;

private:
    const std::vector<std::uint8_t>& segment(std::uint32_t number);

    qor::video::ImageBag bag_;
    std::unique_ptr<qor::video::ImagePack> pack_;
    std::unique_ptr<ThingArt> art_;
    qor::video::PackImage packScratch_;
    qor::video::DecodedImage spriteScratch_;
    std::list<std::pair<std::uint32_t, std::vector<std::uint8_t>>> segments_;
};

// A thing type's thumbnail; empty for an index beyond the database and for
// a type with nothing to draw. The look and the modifier table may be null.
Thumbnail renderThumbnail(const qor::things::ThingDb& things, std::uint64_t type, ThumbnailSources& sources,
                          const RecordLook* look, const qor::things::ModifierDb* modifiers);

// The visible box of an image (alpha above 8) fitted into the square:
// reduced to fit, or enlarged by a whole factor of at most 2; centred.
Thumbnail fitThumbnail(std::int32_t width, std::int32_t height, const std::uint8_t* rgba);

// A layer kept for composing: its own copy of the pixels.
struct ThumbLayer {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;
    float x = 0;
    float y = 0;
    float scale = 1;
};

// The largest canvas side composed; a larger box is drawn as its first layer.
inline constexpr double kMaxCanvasSide = 4096;

// The layers laid over each other, bottom first, on a canvas as large as
// their box at the largest scale; false, leaving the canvas alone, when the
// box is not finite or a side would exceed kMaxCanvasSide.
struct ThumbCanvas {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;
};
bool composeLayers(const std::vector<ThumbLayer>& layers, ThumbCanvas& canvas);
// The thumbnail of kept layers: none for none, the fit of one, else the fit
// of their canvas (of the first layer when they can't be composed).
Thumbnail fitLayers(const std::vector<ThumbLayer>& layers);

} // namespace qorsdl::editor
