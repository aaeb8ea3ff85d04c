#pragma once

#include "qorcontent/images/edited_bag.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace videotools {

// The images a content pack carries: video.bag's images it replaces, each at
// its own size in slot n of an image pack (n being its index in video.bag),
// stamped for the video.idx they were made with. The game draws them in
// place of video.bag's without its folder being touched.

struct PackImagesSaved {
    std::size_t written = 0;
    bool removed = false; // no image left: the file that was there is gone
    // Inserts at another size than video.bag's image they replace: the game
    // never draws those from a content pack, so they are left pending.
    std::vector<std::uint32_t> notAtItsSize;
};

// Writes the bag's inserts at the size of video.bag's images they replace
// into file through a file beside it renamed into place, stamped with
// indexCrc, and marks them saved. With no such insert a file that is there
// is removed. Errors of the writer and of decoding an insert
// propagate; the old file is then as it was and nothing is marked saved.
PackImagesSaved savePackImages(EditedBag& bag, const std::filesystem::path& file, std::uint32_t indexCrc);

// Puts the images of file into the bag as its inserts, marked saved. A file
// that isn't there gives nothing; the problems of one that can't be used
// whole (not stamped for the bag's video.idx, more slots or names than the
// bag's images can have, not a regular file, a slot past video.bag's images
// or not at the size of the bag's image it replaces, a slot that doesn't
// read) are given as lines, and what could be read is put in.
std::vector<std::string> loadPackImages(EditedBag& bag, const std::filesystem::path& file, std::uint32_t indexCrc);

} // namespace videotools
