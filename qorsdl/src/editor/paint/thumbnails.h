#pragma once

#include "qor/core/ascii_case.h"

// Small pictures of floor tiles, floor edges and walls as textures on the
// editor's renderer, each made once under a text key and kept for the
// editor's life; a picture that cannot be made stays cached as null.

#include "qor/things/thing_db.h"
#include "qor/video/decoded_image.h"
#include "qorsdl/src/imgui_host/texture_cache.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl::editor {

// The decoded image of a picture of the thing database; null when it does
// not decode.
using ImageSource = std::function<const qor::video::DecodedImage*(const qor::things::ImageRef&)>;

// True when the filter is empty or occurs in the text, ASCII letters
// compared without case.
inline bool containsNoCase(std::string_view text, std::string_view filter) {
    return qor::containsIgnoringCase(text, filter);
}

// "f.T.V", "w.M.F.V", "e.S.D.A.B".
std::string floorThumbKey(int tile, int variant);
std::string wallThumbKey(int material, int facing, int variant);
std::string edgeThumbKey(int edgeSet, int direction, int blended, int under);

// The decoded picture as RGBA; none unless its size and bytes agree.
std::optional<ThumbPixels> pixelsOf(const qor::video::DecodedImage* image);

// The decode functions of the three kinds; each gives nothing for an index
// past its table.
std::optional<ThumbPixels> decodeFloorThumb(const qor::things::ThingDb& things, const ImageSource& images, int tile,
                                            int variant);
std::optional<ThumbPixels> decodeWallThumb(const qor::things::ThingDb& things, const ImageSource& images, int material,
                                           int facing, int variant);
std::optional<ThumbPixels> decodeEdgeThumb(const qor::things::ThingDb& things, const ImageSource& images, int edgeSet,
                                           int direction, int blended, int under);

// 46 by 46: the underlying floor's pixels (transparent without one), the
// edge's own where its mask holds 1, the blended floor's where it holds 2.
// None unless the mask has exactly 2116 bytes; floors not 46 by 46 count as
// none.
std::optional<ThumbPixels> composeEdgeThumb(const qor::video::DecodedImage& edge,
                                            const qor::video::DecodedImage* blended,
                                            const qor::video::DecodedImage* under);

} // namespace qorsdl::editor
