#pragma once

#include "qorcontent/images/put_files.h"

#include "qor/video/decoded_image.h"
#include "qor/video/pack_image.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace videotools {

// The image that replaces a video.bag slot from a PNG put back: the slot's
// type and header byte, the PNG's size and pixels, the sidecar's offsets
// (else the slot's; none for tiles) and the masks found beside the PNG (read
// at the sidecar's mask scale) or, at the slot's size, the slot's own.
// Questionable input is built all the same and explained in notes. Throws
// only for an unreadable PNG or mask, or a mask of the wrong size.
qor::video::DecodedImage bagReplacement(const PutFile& file, const qor::video::DecodedImage& slot,
                                        std::vector<std::string>& notes);

// The HD image for a slot from a PNG put back: the bag image's type and
// header byte, the PNG's pixels, the draw size and offsets of the bag image,
// the pack's current image or the sidecar (the last that has them), the
// material mask beside the PNG or the bag image's enlarged. Notes as above.
qor::video::PackImage hdReplacement(const PutFile& file, const qor::video::DecodedImage& bagImage,
                                    std::string_view name, const std::optional<qor::video::PackImage>& current,
                                    std::vector<std::string>& notes);

} // namespace videotools
