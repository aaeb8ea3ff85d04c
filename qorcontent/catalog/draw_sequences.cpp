#include "qorcontent/catalog/draw_sequences.h"

#include "qorcontent/catalog/image_resolver.h"

#include "qor/things/draw_data.h"

#include <fmt/format.h>

namespace videotools {

namespace {

std::string cutAtNul(std::string_view text) {
    return std::string(text.substr(0, text.find('\0')));
}

} // namespace

Sequence makeImageSequence(std::string name, std::vector<std::int32_t> frames) {
    Sequence sequence;
    sequence.name = std::move(name);
    Track track;
    track.frames = std::move(frames);
    sequence.tracks.push_back(std::move(track));
    return sequence;
}

Sequence makeAnimationSequence(std::string name, const qor::things::Animation& animation, ImageResolver& resolver) {
    Sequence sequence = makeImageSequence(std::move(name), resolver.resolveAll(animation.frames));
    sequence.kind = cutAtNul(animation.kindName);
    sequence.frameDelay = animation.frameDelay;
    return sequence;
}

Sequence makeDirectionalSequence(std::string name, const qor::things::FacingAnimation& animation,
                                 ImageResolver& resolver) {
    Sequence sequence;
    sequence.name = std::move(name);
    sequence.kind = cutAtNul(animation.kindName);
    sequence.frameDelay = animation.frameDelay;
    sequence.fillDirections(animation.facings, resolver);
    return sequence;
}

std::vector<Sequence> sequencesOfDrawData(const qor::things::DrawData& data, ImageResolver& resolver) {
    using qor::things::DrawKind;
    std::vector<Sequence> out;
    switch (data.kind) {
        case DrawKind::StaticImage:
            out.push_back(makeImageSequence("image", resolver.resolveAll(data.images)));
            break;
        case DrawKind::ImageVariants:
            out.push_back(makeImageSequence("images", resolver.resolveAll(data.images)));
            break;
        case DrawKind::OneAnimation:
            // A record that decoded to no animation has nothing to show.
            if (!data.animations.empty())
                out.push_back(makeAnimationSequence("animation", data.animations.front(), resolver));
            break;
        case DrawKind::AnimationList:
            for (std::size_t i = 0; i < data.animations.size(); ++i) {
                out.push_back(makeAnimationSequence(fmt::format("condition_{}", i), data.animations[i], resolver));
                out.back().state = static_cast<std::int32_t>(i);
            }
            break;
        case DrawKind::FacingAnimation:
            if (data.facingAnimation)
                out.push_back(makeDirectionalSequence("animation", *data.facingAnimation, resolver));
            break;
        case DrawKind::PlayerStates:
            for (std::size_t s = 0; s < data.playerStates.size() && s < qor::things::playerStateCount; ++s) {
                const auto& state = data.playerStates[s];
                if (!state)
                    continue;
                const auto add = [&](std::string_view part, const std::optional<qor::things::FacingFrames>& frames) {
                    if (!frames)
                        return;
                    Sequence sequence;
                    sequence.group = qor::things::playerStateNames[s];
                    sequence.name = part;
                    sequence.kind = cutAtNul(state->kindName);
                    sequence.frameDelay = state->frameDelay;
                    sequence.state = static_cast<std::int32_t>(s);
                    sequence.fillDirections(*frames, resolver);
                    out.push_back(std::move(sequence));
                };
                add("NAKED", state->naked);
                for (std::size_t p = 0; p < qor::things::armorPartCount; ++p)
                    add(qor::things::armorPartNames[p], state->armorParts[p]);
                for (std::size_t p = 0; p < qor::things::weaponPartCount; ++p)
                    add(qor::things::weaponPartNames[p], state->weaponParts[p]);
            }
            break;
        case DrawKind::MonsterStates:
            for (std::size_t s = 0; s < qor::things::monsterStateCount; ++s) {
                const auto& state = data.monsterStates[s];
                if (!state)
                    continue;
                Sequence sequence =
                    makeDirectionalSequence(std::string(qor::things::monsterStateNames[s]), state->animation, resolver);
                sequence.state = static_cast<std::int32_t>(s);
                sequence.sound = cutAtNul(state->sound);
                if (sequence.sound == "NULL")
                    sequence.sound.clear();
                const std::string stored = cutAtNul(state->storedName);
                if (!stored.empty() && stored != "NULL")
                    sequence.info.emplace_back("storedName", stored);
                out.push_back(std::move(sequence));
            }
            break;
        case DrawKind::AnimationSlots:
            for (std::size_t i = 0; i < 3; ++i) {
                if (!data.slotAnimations[i])
                    continue;
                std::string name = cutAtNul(data.slotNames[i]);
                if (name.empty() || name == "NULL")
                    name = fmt::format("slot_{}", i);
                out.push_back(makeAnimationSequence(std::move(name), *data.slotAnimations[i], resolver));
                out.back().state = static_cast<std::int32_t>(i);
            }
            break;
        default:
            break;
    }
    return out;
}

} // namespace videotools
