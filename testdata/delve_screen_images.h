#pragma once

// The fixture image bag's pictures of the Delving map's rooms: a fight and a
// guardian, named as the screen looks them up, so that the map shows both
// its pictures and its discs with letters.

#include "testdata/image_bag_builder.h"

#include <string>
#include <vector>

namespace qor::testdata {

// Appends the pictures to the images and gives every image's name: the
// fixture's own "img<N>.pcx" before them, the pictures' after.
std::vector<std::string> addDelveScreenImages(std::vector<DrawnImage>& images);
// The pictures it appends.
inline constexpr int delveScreenImageCount = 2;
// The campfire's picture, which only the HD image pack holds (named
// "Vadov/Campfire" there): with HD images on, the map shows it where the bag
// alone leaves a disc with a letter.
DrawnImage delveCampfirePicture();

} // namespace qor::testdata
