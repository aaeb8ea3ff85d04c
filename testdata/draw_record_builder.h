#pragma once

#include "qor/things/draw_data.h"
#include "qor/things/images.h"
#include "qor/things/thing_type.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::testdata {

// Image references and animations for fixtures.
qor::things::ImageRef imageNumber(std::int32_t index);
qor::things::ImageRef imageNamed(std::string name, std::uint8_t flagByte = 0);
// Frames numbered firstImage, firstImage + 1, ...; the kind derived from kindName.
qor::things::Animation animationOf(std::string kindName, std::uint8_t frameDelay, std::uint32_t frameCount,
                                   std::int32_t firstImage);
// Eight facings of frameCount frames each, numbered on from firstImage facing by facing.
qor::things::FacingAnimation facingAnimationOf(std::string kindName, std::uint8_t frameDelay, std::uint32_t frameCount,
                                               std::int32_t firstImage);
qor::things::FacingFrames facingFramesOf(std::uint32_t frameCount, std::int32_t firstImage);

// The draw record (kind name and bytes) that decodes to `data` under
// `kindName`, whose layout (drawKindFromName) picks the members written:
// images for a static image (exactly one) or image variants, animations for one
// animation (exactly one) or an animation list, facingAnimation, monsterStates,
// slotAnimations with slotNames, or playerStates (55 entries, or none).
// A kind name outside the table gives the record with no bytes. Data the
// layout cannot carry throws std::invalid_argument.
qor::things::DrawRecord encodeDrawRecord(std::string kindName, const qor::things::DrawData& data);

// One small draw record of each layout, under the first kind name of each in
// the draw kind table: "StaticDraw", "StaticRandomDraw", "AnimateDraw",
// "ConditionalAnimateDraw", "VectorAnimateDraw", "PlayerDraw", "MonsterDraw",
// "AnimateStateDraw". Their images are numbered from firstImage.
qor::things::DrawRecord sampleDrawRecord(qor::things::DrawKind kind, std::int32_t firstImage = 100);

} // namespace qor::testdata
