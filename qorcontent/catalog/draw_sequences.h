#pragma once

#include "qorcontent/catalog/catalog.h"

#include <string>
#include <vector>

namespace qor::things {
struct Animation;
struct DrawData;
struct FacingAnimation;
} // namespace qor::things

namespace videotools {

class ImageResolver;

// One track without a name holding the frames; not an animation.
Sequence makeImageSequence(std::string name, std::vector<std::int32_t> frames);
Sequence makeAnimationSequence(std::string name, const qor::things::Animation& animation, ImageResolver& resolver);
Sequence makeDirectionalSequence(std::string name, const qor::things::FacingAnimation& animation,
                                 ImageResolver& resolver);

// The catalog sequences of a type's draw data, in draw order.
std::vector<Sequence> sequencesOfDrawData(const qor::things::DrawData& data, ImageResolver& resolver);

} // namespace videotools
