#pragma once

// The character's doll as the character creator, the inventory and the
// content tool draw it: a body of each sex with hair and without, and the
// street clothes, all painted in material classes so that the character's
// colours tint them. Each sits in the doll's 200 x 200 frame by its offset.

#include "testdata/image_bag_builder.h"

#include <string>
#include <vector>

namespace qor::testdata {

struct DollImage {
    std::string name; // the named image, e.g. "MaleBase"
    DrawnImage image;
};

// MaleBase, MaleBaldBase, FemaleBase, FemaleBaldBase, then each sex's
// StreetSneakers, StreetPants and StreetShirt.
std::vector<DollImage> dollImages();

// How many dollImages gives.
inline constexpr int dollImageCount = 10;

// The pieces of what the class kits put in a new character's hands, for
// each sex: the sword, the long sword and the wooden staff in the weapon
// hand, the wooden shield on the other arm (MaleSword, MaleLongSword,
// MaleStaff, MaleRoundShield, then the Female ones). Painted in plain
// colours, so that they show whatever the piece's definition colours.
std::vector<DollImage> kitDollImages();

// How many kitDollImages gives.
inline constexpr int kitDollImageCount = 8;

} // namespace qor::testdata
