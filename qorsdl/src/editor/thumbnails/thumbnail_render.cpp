// Drawing one thing type's thumbnail: choosing its picture, decoding the
// images, composing a look's layers and fitting the result.

#include "qorsdl/src/editor/thumbnails/thumbnail_render.h"

#include "qor/core/files.h"
#include "qor/things/thing_db.h"
#include "qor/video/sprite_decoder.h"
#include "qorsdl/src/draw/recolouring.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/map_view/player_art.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace qorsdl::editor {

namespace {

std::uint8_t clampByte(double v) {
    if (!(v > 0))
        return 0;
    if (v >= 255)
        return 255;
    return static_cast<std::uint8_t>(v);
}

bool namesImage(const qor::things::ImageRef& ref) {
    return ref.index >= 0 || !ref.name.empty();
}

// A type whose objects the look can dress: characters, creatures and worn
// or held items.
bool artHasLook(const TypeArt& art) {
    return art.specialDraw == 2 || art.specialDraw == 3 || art.wornKind != 0;
}

std::size_t pixelCount(std::int32_t w, std::int32_t h) {
    return static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
}

} // namespace

ThumbnailSources::ThumbnailSources(const std::filesystem::path& gameFolder, const std::filesystem::path& hdPack)
    : bag_(qor::resolveIgnoringCaseUnder(gameFolder, "video.bag"),
           qor::resolveIgnoringCaseUnder(gameFolder, "video.idx")) {
    if (hdPack.empty())
        return;
    try {
        pack_ = std::make_unique<qor::video::ImagePack>(hdPack, qor::video::hdPackBounds());
    } catch (const std::exception& e) {
        SDL_Log("map editor: thumbnails without the HD pack (%s)", e.what());
        pack_.reset();
    }
}

ThumbnailSources::~ThumbnailSources() = default;

void ThumbnailSources::giveArt(const qor::things::ThingDb& things) {
    art_ = std::make_unique<ThingArt>(things);
}

const std::vector<std::uint8_t>& ThumbnailSources::segment(std::uint32_t number) {
    for (auto at = segments_.begin(); at != segments_.end(); ++at)
        if (at->first == number) {
            segments_.splice(segments_.begin(), segments_, at);
            return segments_.front().second;
        }
    std::vector<std::uint8_t> bytes = bag_.segment(number);
    segments_.emplace_front(number, std::move(bytes));
    while (segments_.size() > kKeptSegments)
        segments_.pop_back();
    return segments_.front().second;
}

std::optional<ThumbImage> ThumbnailSources::image(const qor::things::ImageRef& ref) {
    try {
        std::int64_t index = ref.index;
        if (index < 0) {
            index = bag_.find(ref.name);
            if (index < 0)
                return std::nullopt;
        }
        if (static_cast<std::uint64_t>(index) >= bag_.entries.size())
            return std::nullopt;
        if (pack_ && static_cast<std::uint64_t>(index) < pack_->entries().size()) {
            try {
                std::optional<qor::video::PackImage> read = pack_->read(static_cast<std::size_t>(index), false, false);
                if (read && read->width > 0 && read->height > 0 &&
                    read->pixels.size() == pixelCount(read->width, read->height) * 4) {
                    packScratch_ = std::move(*read);
                    ThumbImage out;
                    out.width = packScratch_.width;
                    out.height = packScratch_.height;
                    out.pixels = packScratch_.pixels.data();
                    out.classMask = packScratch_.materials.size() == pixelCount(out.width, out.height)
                                        ? packScratch_.materials.data()
                                        : nullptr;
                    out.x = static_cast<float>(packScratch_.offsetX);
                    out.y = static_cast<float>(packScratch_.offsetY);
                    out.scale = packScratch_.sourceWidth < 1 ? 1.0f
                                                             : static_cast<float>(packScratch_.width) /
                                                                   static_cast<float>(packScratch_.sourceWidth);
                    return out;
                }
            } catch (const std::exception&) {
                // A damaged slot: the stock image stands in.
            }
        }
        const qor::video::ImageBagEntry& entry = bag_.entries[static_cast<std::size_t>(index)];
        const std::vector<std::uint8_t>& bytes = segment(entry.segment);
        if (bytes.size() < std::uint64_t{entry.offset} + entry.length)
            return std::nullopt;
        spriteScratch_ = qor::video::decodeSprite(bytes.data() + entry.offset, entry.length, entry.type);
        if (spriteScratch_.width < 1 || spriteScratch_.height < 1 ||
            spriteScratch_.pixels.size() < pixelCount(spriteScratch_.width, spriteScratch_.height) * 4)
            return std::nullopt;
        ThumbImage out;
        out.width = spriteScratch_.width;
        out.height = spriteScratch_.height;
        out.pixels = spriteScratch_.pixels.data();
        out.classMask = spriteScratch_.materials.size() == pixelCount(out.width, out.height)
                            ? spriteScratch_.materials.data()
                            : nullptr;
        out.x = static_cast<float>(spriteScratch_.offsetX);
        out.y = static_cast<float>(spriteScratch_.offsetY);
        out.scale = 1;
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Thumbnail fitThumbnail(std::int32_t width, std::int32_t height, const std::uint8_t* rgba) {
    if (width < 1 || height < 1 || !rgba)
        return {};
    const auto w = static_cast<std::size_t>(width);
    std::int32_t r0 = height, r1 = -1, c0 = width, c1 = -1;
    for (std::int32_t r = 0; r < height; ++r)
        for (std::int32_t c = 0; c < width; ++c)
            if (rgba[(static_cast<std::size_t>(r) * w + static_cast<std::size_t>(c)) * 4 + 3] > 8) {
                r0 = std::min(r0, r);
                r1 = std::max(r1, r);
                c0 = std::min(c0, c);
                c1 = std::max(c1, c);
            }
    if (r1 < 0)
        return {};
    const std::int32_t bh = r1 - r0 + 1;
    const std::int32_t bw = c1 - c0 + 1;
    double f = std::min(64.0 / bh, 64.0 / bw);
    if (f > 1)
        f = std::min(std::floor(f), 2.0);
    const std::int32_t ow = std::clamp(static_cast<std::int32_t>(bw * f), 1, kThumbSide);
    const std::int32_t oh = std::clamp(static_cast<std::int32_t>(bh * f), 1, kThumbSide);
    const std::int32_t left = (kThumbSide - ow) / 2;
    const std::int32_t top = (kThumbSide - oh) / 2;

    struct Sum {
        double r = 0, g = 0, b = 0, a = 0, weight = 0;
    };
    std::vector<Sum> sums(static_cast<std::size_t>(kThumbSide) * kThumbSide);
    auto add = [&](Sum& s, const std::uint8_t* p) {
        const double a = p[3] / 255.0;
        s.r += p[0] * a;
        s.g += p[1] * a;
        s.b += p[2] * a;
        s.a += a;
        s.weight += 1;
    };
    if (f >= 1) {
        for (std::int32_t i = 0; i < oh; ++i)
            for (std::int32_t j = 0; j < ow; ++j) {
                const std::int32_t sr = r0 + std::min(static_cast<std::int32_t>(i / f), bh - 1);
                const std::int32_t sc = c0 + std::min(static_cast<std::int32_t>(j / f), bw - 1);
                add(sums[static_cast<std::size_t>(top + i) * kThumbSide + static_cast<std::size_t>(left + j)],
                    rgba + (static_cast<std::size_t>(sr) * w + static_cast<std::size_t>(sc)) * 4);
            }
    } else {
        for (std::int32_t r = r0; r <= r1; ++r)
            for (std::int32_t c = c0; c <= c1; ++c) {
                const std::int32_t i = top + std::min(static_cast<std::int32_t>((r - r0) * f), oh - 1);
                const std::int32_t j = left + std::min(static_cast<std::int32_t>((c - c0) * f), ow - 1);
                add(sums[static_cast<std::size_t>(i) * kThumbSide + static_cast<std::size_t>(j)],
                    rgba + (static_cast<std::size_t>(r) * w + static_cast<std::size_t>(c)) * 4);
            }
    }
    Thumbnail out(kThumbBytes, 0);
    for (std::size_t k = 0; k < sums.size(); ++k) {
        const Sum& s = sums[k];
        if (s.weight <= 0 || s.a <= 0)
            continue;
        std::uint8_t* p = out.data() + k * 4;
        p[0] = clampByte(s.r / s.a);
        p[1] = clampByte(s.g / s.a);
        p[2] = clampByte(s.b / s.a);
        p[3] = clampByte(s.a / s.weight * 255);
    }
    return out;
}

bool composeLayers(const std::vector<ThumbLayer>& layers, ThumbCanvas& canvas) {
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9, g = 1;
    for (const ThumbLayer& l : layers) {
        if (!std::isfinite(l.x) || !std::isfinite(l.y) || !std::isfinite(l.scale) || !(l.scale > 0))
            return false;
        left = std::min(left, static_cast<double>(l.x));
        top = std::min(top, static_cast<double>(l.y));
        right = std::max(right, l.x + l.width / static_cast<double>(l.scale));
        bottom = std::max(bottom, l.y + l.height / static_cast<double>(l.scale));
        g = std::max(g, static_cast<double>(l.scale));
    }
    const double wide = std::ceil((right - left) * g);
    const double high = std::ceil((bottom - top) * g);
    // Offsets and scales come from pack files: a box that isn't finite or
    // would take gigabytes is not composed.
    if (!std::isfinite(wide) || !std::isfinite(high) || wide > kMaxCanvasSide || high > kMaxCanvasSide)
        return false;
    const std::int32_t cw = std::max(1, static_cast<std::int32_t>(wide));
    const std::int32_t ch = std::max(1, static_cast<std::int32_t>(high));
    canvas.width = cw;
    canvas.height = ch;
    canvas.pixels.assign(pixelCount(cw, ch) * 4, 0);
    for (const ThumbLayer& l : layers) {
        const double scale = l.scale;
        for (std::int32_t i = 0; i < ch; ++i) {
            const double sy = std::floor(((i + 0.5) / g + top - l.y) * scale);
            if (!(sy >= 0) || sy > l.height - 1)
                continue;
            const auto row = static_cast<std::size_t>(sy);
            for (std::int32_t j = 0; j < cw; ++j) {
                const double sx = std::floor(((j + 0.5) / g + left - l.x) * scale);
                if (!(sx >= 0) || sx > l.width - 1)
                    continue;
                const std::uint8_t* s =
                    l.pixels.data() + (row * static_cast<std::size_t>(l.width) + static_cast<std::size_t>(sx)) * 4;
                if (s[3] == 0)
                    continue;
                std::uint8_t* d =
                    canvas.pixels.data() +
                    (static_cast<std::size_t>(i) * static_cast<std::size_t>(cw) + static_cast<std::size_t>(j)) * 4;
                const double u = s[3] / 255.0;
                const double v = d[3] / 255.0;
                const double out = v * (1 - u) + u;
                for (int k = 0; k < 3; ++k)
                    d[k] = clampByte((d[k] * v * (1 - u) + s[k] * u) / out);
                d[3] = clampByte(out * 255);
            }
        }
    }
    return true;
}

namespace {

Thumbnail fitImage(const ThumbImage& image) {
    return fitThumbnail(image.width, image.height, image.pixels);
}

Thumbnail drawLook(const TypeArt& art, const RecordLook& look, const qor::things::ImageRef* base,
                   ThumbnailSources& sources, const qor::things::ModifierDb& modifiers) {
    const qor::things::ImageRef* override = base;
    if (look.kind == 2 && art.defaultImage)
        override = &*art.defaultImage;
    const std::vector<LookLayer> layers = lookLayers(art, look, override, *sources.art(), modifiers, 7, 0.0);
    std::vector<ThumbLayer> kept;
    for (const LookLayer& layer : layers) {
        const std::optional<ThumbImage> image = sources.image(layer.image);
        if (!image)
            continue;
        ThumbLayer copy;
        copy.width = image->width;
        copy.height = image->height;
        copy.pixels.assign(image->pixels, image->pixels + pixelCount(image->width, image->height) * 4);
        if (layer.colours && image->classMask)
            tintPixels(copy.pixels.data(), image->classMask, pixelCount(image->width, image->height), *layer.colours);
        copy.x = image->x;
        copy.y = image->y;
        copy.scale = image->scale > 0 ? image->scale : 1.0f;
        kept.push_back(std::move(copy));
    }
    return fitLayers(kept);
}

} // namespace

Thumbnail fitLayers(const std::vector<ThumbLayer>& layers) {
    if (layers.empty())
        return {};
    if (layers.size() > 1) {
        ThumbCanvas canvas;
        if (composeLayers(layers, canvas))
            return fitThumbnail(canvas.width, canvas.height, canvas.pixels.data());
    }
    return fitThumbnail(layers.front().width, layers.front().height, layers.front().pixels.data());
}

Thumbnail renderThumbnail(const qor::things::ThingDb& things, std::uint64_t type, ThumbnailSources& sources,
                          const RecordLook* look, const qor::things::ModifierDb* modifiers) {
    if (type >= things.types.size())
        return {};
    const qor::things::ThingType& record = things.types[static_cast<std::size_t>(type)];
    const TypeArt* art = sources.art() ? sources.art()->byName(record.name) : nullptr;
    const qor::things::ImageRef* own = record.menuIcon && namesImage(*record.menuIcon) ? &*record.menuIcon : nullptr;
    const qor::things::ImageRef* base = nullptr;
    if (!art) {
        if (!own)
            return {};
        base = own;
    } else if (!artHasLook(*art) && art->defaultImage) {
        base = &*art->defaultImage;
    } else if (own) {
        base = own;
    } else if (art->defaultImage) {
        base = &*art->defaultImage;
    }
    if (art && look && modifiers && look->kind != 0) {
        Thumbnail drawn = drawLook(*art, *look, base, sources, *modifiers);
        if (!drawn.empty())
            return drawn;
    }
    if (!base)
        return {};
    const std::optional<ThumbImage> image = sources.image(*base);
    return image ? fitImage(*image) : Thumbnail{};
}

} // namespace qorsdl::editor
