#pragma once

#include "qorcontent/images/edited_bag.h"
#include "qorcontent/images/edited_pack.h"
#include "qorcontent/images/put_files.h"

#include "qor/video/decoded_image.h"
#include "qor/video/pack_image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace videotools {

// The replacement of video.bag's image index from a PNG put back, built
// against the slot's current image (its pending insert included). A slot
// whose image can't be decoded is built from its type in the index and the
// sidecar's offsets and header byte, with a note saying so. std::runtime_error
// "video.bag has no image #N" outside the bag (a put-back never adds
// images); the builder's errors. Reads the bag only; notes made before a
// failure stay.
qor::video::DecodedImage putBagImage(const PutFile& file, std::int32_t index, EditedBag& bag,
                                     std::vector<std::string>& notes);

// The HD image for pack slot index from a PNG put back. Its geometry comes
// from video.bag's image of the slot, or past the bag's last image from the
// pack's current image, else the sidecar (width 1 or more). std::runtime_error
// "no slot" below 0, "slot N is past video.bag's images and empty: give it a
// sidecar (type, width, height, offsets)" without one; the readers' and the
// builder's errors. Reads the bag and the pack only.
qor::video::PackImage putPackImage(const PutFile& file, std::int32_t index, EditedBag& bag, EditedPack& pack,
                                   std::vector<std::string>& notes);

} // namespace videotools
