#include "testdata/draw_record_builder.h"

#include "qorcontent/thing_bin_primitives.h"
#include "qorcontent/thing_bin_records.h"

#include "qor/core/byte_writer.h"

#include <stdexcept>

namespace qor::testdata {

namespace {

namespace things = qor::things;
using videotools::content::putAnimation;
using videotools::content::putImageRef;
using videotools::content::putShortText;

constexpr std::uint32_t kEndTag = 0x454E4420;   // "END "
constexpr std::uint32_t kStateTag = 0x53544154; // "STAT"
constexpr std::uint32_t kPartTag = 0x54524150;  // "PART": any tag but the two above

std::uint8_t byteCount(std::size_t n, const char* what) {
    if (n > 255)
        throw std::invalid_argument(std::string("draw record: more than 255 ") + what);
    return static_cast<std::uint8_t>(n);
}

void putFacingFrames(ByteWriter& out, const things::FacingFrames& facings, std::size_t frameCount) {
    for (const auto& frames : facings) {
        if (frames.size() != frameCount)
            throw std::invalid_argument("draw record: facings of different lengths");
        for (const things::ImageRef& ref : frames)
            putImageRef(out, ref);
    }
}

void putFacingAnimation(ByteWriter& out, const things::FacingAnimation& animation) {
    std::size_t n = animation.facings[0].size();
    out.putU8(byteCount(n, "frames"));
    out.putU8(animation.frameDelay);
    putShortText(out, animation.kindName);
    putFacingFrames(out, animation.facings, n);
}

void putPlayerStates(ByteWriter& out, const std::vector<std::optional<things::PlayerState>>& states) {
    if (!states.empty() && states.size() != things::playerStateCount)
        throw std::invalid_argument("draw record: player states must be 55 entries or none");
    for (std::size_t number = 0; number < states.size(); ++number) {
        if (!states[number])
            continue;
        const things::PlayerState& state = *states[number];
        out.putU32(kStateTag); // before the first state; after the others it ends the one before
        putShortText(out, things::playerStateNames[number]);
        out.putU8(state.frameCount);
        out.putU8(state.frameDelay);
        putShortText(out, state.kindName);
        auto putPart = [&](std::string_view name, const std::optional<things::FacingFrames>& frames) {
            if (!frames)
                return;
            out.putU32(kPartTag);
            putShortText(out, name);
            putFacingFrames(out, *frames, state.frameCount);
        };
        putPart("NAKED", state.naked);
        for (std::size_t i = 0; i < things::armorPartCount; ++i)
            putPart(things::armorPartNames[i], state.armorParts[i]);
        for (std::size_t i = 0; i < things::weaponPartCount; ++i)
            putPart(things::weaponPartNames[i], state.weaponParts[i]);
    }
    out.putU32(kEndTag);
}

} // namespace

things::ImageRef imageNumber(std::int32_t index) {
    things::ImageRef ref;
    ref.index = index;
    return ref;
}

things::ImageRef imageNamed(std::string name, std::uint8_t flagByte) {
    things::ImageRef ref;
    ref.index = -1;
    ref.flagByte = flagByte;
    ref.name = std::move(name);
    return ref;
}

things::Animation animationOf(std::string kindName, std::uint8_t frameDelay, std::uint32_t frameCount,
                              std::int32_t firstImage) {
    things::Animation animation;
    animation.frameDelay = frameDelay;
    animation.kind = things::animationKindFromName(kindName);
    animation.kindName = std::move(kindName);
    for (std::uint32_t i = 0; i < frameCount; ++i)
        animation.frames.push_back(imageNumber(firstImage + std::int32_t(i)));
    return animation;
}

things::FacingFrames facingFramesOf(std::uint32_t frameCount, std::int32_t firstImage) {
    things::FacingFrames facings;
    std::int32_t next = firstImage;
    for (auto& frames : facings)
        for (std::uint32_t i = 0; i < frameCount; ++i)
            frames.push_back(imageNumber(next++));
    return facings;
}

things::FacingAnimation facingAnimationOf(std::string kindName, std::uint8_t frameDelay, std::uint32_t frameCount,
                                          std::int32_t firstImage) {
    things::FacingAnimation animation;
    animation.frameDelay = frameDelay;
    animation.kind = things::animationKindFromName(kindName);
    animation.kindName = std::move(kindName);
    animation.facings = facingFramesOf(frameCount, firstImage);
    return animation;
}

things::DrawRecord encodeDrawRecord(std::string kindName, const things::DrawData& data) {
    ByteWriter out;
    switch (things::drawKindFromName(kindName)) {
        case things::DrawKind::Unknown:
            break;
        case things::DrawKind::StaticImage:
            if (data.images.size() != 1)
                throw std::invalid_argument("draw record: a static image needs exactly one image");
            putImageRef(out, data.images[0]);
            break;
        case things::DrawKind::ImageVariants:
            out.putU8(byteCount(data.images.size(), "images"));
            for (const things::ImageRef& ref : data.images)
                putImageRef(out, ref);
            break;
        case things::DrawKind::OneAnimation:
            if (data.animations.size() != 1)
                throw std::invalid_argument("draw record: one animation needs exactly one animation");
            putAnimation(out, data.animations[0]);
            break;
        case things::DrawKind::AnimationList:
            out.putU8(byteCount(data.animations.size(), "animations"));
            for (const things::Animation& animation : data.animations)
                putAnimation(out, animation);
            break;
        case things::DrawKind::FacingAnimation:
            if (!data.facingAnimation)
                throw std::invalid_argument("draw record: no facing animation");
            putFacingAnimation(out, *data.facingAnimation);
            break;
        case things::DrawKind::MonsterStates:
            for (std::size_t number = 0; number < things::monsterStateCount; ++number) {
                const auto& state = data.monsterStates[number];
                if (!state)
                    continue;
                out.putU32(kStateTag);
                out.putU8(static_cast<std::uint8_t>(number));
                putShortText(out, state->storedName);
                putShortText(out, state->sound);
                putFacingAnimation(out, state->animation);
            }
            out.putU32(kEndTag);
            break;
        case things::DrawKind::AnimationSlots:
            for (std::size_t slot = 0; slot < 3; ++slot) {
                if (!data.slotAnimations[slot]) {
                    if (!data.slotNames[slot].empty())
                        throw std::invalid_argument("draw record: a slot name without an animation");
                    continue;
                }
                out.putU32(kStateTag);
                out.putU32(0x2u << slot);
                putShortText(out, data.slotNames[slot]);
                putShortText(out, ""); // second name: not kept by the decoder
                putAnimation(out, *data.slotAnimations[slot]);
            }
            out.putU32(kEndTag);
            break;
        case things::DrawKind::PlayerStates:
            putPlayerStates(out, data.playerStates);
            break;
    }
    things::DrawRecord record;
    record.kindName = std::move(kindName);
    record.bytes = std::move(out.bytes);
    return record;
}

things::DrawRecord sampleDrawRecord(things::DrawKind kind, std::int32_t firstImage) {
    things::DrawData data;
    data.kind = kind;
    std::string kindName;
    switch (kind) {
        case things::DrawKind::Unknown:
            kindName = "NoDraw";
            break;
        case things::DrawKind::StaticImage:
            kindName = "StaticDraw";
            data.images = {imageNumber(firstImage)};
            break;
        case things::DrawKind::ImageVariants:
            kindName = "StaticRandomDraw";
            data.images = {imageNumber(firstImage), imageNumber(firstImage + 1), imageNamed("VariantImage")};
            break;
        case things::DrawKind::OneAnimation:
            kindName = "AnimateDraw";
            data.animations = {animationOf("Loop", 2, 3, firstImage)};
            break;
        case things::DrawKind::AnimationList:
            kindName = "ConditionalAnimateDraw";
            data.animations = {animationOf("Loop", 1, 2, firstImage), animationOf("OneShot", 0, 1, firstImage + 2)};
            break;
        case things::DrawKind::FacingAnimation:
            kindName = "VectorAnimateDraw";
            data.facingAnimation = facingAnimationOf("Loop", 1, 2, firstImage);
            break;
        case things::DrawKind::MonsterStates: {
            kindName = "MonsterDraw";
            auto state = [&](std::string sound, std::string kindText, std::uint32_t frames, std::int32_t image) {
                things::MonsterState s;
                s.storedName = "NULL";
                s.sound = std::move(sound);
                s.animation = facingAnimationOf(std::move(kindText), 1, frames, image);
                return s;
            };
            data.monsterStates[8] = state("NULL", "Loop", 1, firstImage);              // IDLE
            data.monsterStates[9] = state("MonsterDie", "OneShot", 2, firstImage + 8); // DIE
            data.monsterStates[12] = state("NULL", "Loop", 2, firstImage + 24);        // MOVE
            break;
        }
        case things::DrawKind::AnimationSlots:
            kindName = "AnimateStateDraw";
            data.slotAnimations[0] = animationOf("Loop", 1, 2, firstImage);
            data.slotNames[0] = "Idle";
            data.slotAnimations[2] = animationOf("OneShot", 0, 1, firstImage + 2);
            data.slotNames[2] = "Dead";
            break;
        case things::DrawKind::PlayerStates: {
            kindName = "PlayerDraw";
            data.playerStates.resize(things::playerStateCount);
            things::PlayerState idle;
            idle.frameCount = 1;
            idle.frameDelay = 3;
            idle.kindName = "Loop";
            idle.kind = things::AnimationKind::Loop;
            idle.naked = facingFramesOf(1, firstImage);
            idle.armorParts[0] = facingFramesOf(1, firstImage + 8);   // STREET_SNEAKERS
            idle.weaponParts[8] = facingFramesOf(1, firstImage + 16); // SWORD
            data.playerStates[0] = idle;
            things::PlayerState walk;
            walk.frameCount = 2;
            walk.kindName = "Loop";
            walk.kind = things::AnimationKind::Loop;
            walk.naked = facingFramesOf(2, firstImage + 24);
            data.playerStates[4] = walk;
            break;
        }
    }
    return encodeDrawRecord(std::move(kindName), data);
}

} // namespace qor::testdata
