#pragma once

// The fixture's fighters as they move: the player standing, striking (an arm
// that reaches further toward his facing frame by frame), recoiling from a
// blow, falling and lying dead; each creature standing, striking with a claw
// toward its facing, flinching when hurt, falling and lying dead. The
// player's draw record also times his attacks on the host, which lands a
// weapon's blow half-way through its strike.

#include "qor/things/thing_type.h"
#include "testdata/image_bag_builder.h"

#include <cstdint>
#include <vector>

namespace qor::testdata {

// The bodies the creatures are drawn with: the beasts' brown box and the
// Zombie's green figure.
enum class FighterBody { Player, Beast, Zombie };

// Appends the images of the three bodies to the image list.
void addFightImages(std::vector<DrawnImage>& images);
// How many images addFightImages appends.
std::int32_t fightImageCount();

// The player's "PlayerDraw" and a creature's "MonsterDraw", for images
// appended at firstImage.
qor::things::DrawRecord playerFightDraw(std::int32_t firstImage);
qor::things::DrawRecord creatureFightDraw(std::int32_t firstImage, FighterBody body);
// A creature of one picture standing (idle, moving, striking, hurt) and one
// fallen (dying and dead), so that one slain no longer looks alive.
qor::things::DrawRecord pictureCreatureDraw(std::int32_t standing, std::int32_t fallen);

} // namespace qor::testdata
