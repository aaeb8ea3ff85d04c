#include "qor/things/images.h"

#include "qor/core/byte_reader.h"
#include "qor/things/record_forms.h"
#include "qor/things/record_memory.h"

#include <algorithm>
#include <string>

namespace qor::things {

namespace {

// The smallest byte form of an image reference: a numbered one.
constexpr std::uint64_t minImageRefBytes = 4;
// The smallest named image record: an animation with an empty name, no
// frames and an empty kind name.
constexpr std::uint64_t minImageRecordBytes = 1 + 1 + 1 + 1 + 1;

} // namespace

AnimationKind animationKindFromName(std::string_view name) {
    if (name == "OneShot")
        return AnimationKind::OneShot;
    if (name == "OneShotRemove")
        return AnimationKind::OneShotRemove;
    if (name == "Loop")
        return AnimationKind::Loop;
    if (name == "LoopAndFade")
        return AnimationKind::LoopAndFade;
    if (name == "Random")
        return AnimationKind::Random;
    if (name == "Slave")
        return AnimationKind::Slave;
    return AnimationKind::Other;
}

ImageRef readImageRef(ByteReader& reader) {
    ImageRef ref;
    std::uint32_t index = reader.u32();
    ref.index = static_cast<std::int32_t>(index);
    if (index == 0xFFFFFFFFu) {
        ref.flagByte = reader.u8();
        ref.name = readShortString(reader);
    }
    return ref;
}

std::vector<ImageRef> readImageRefs(ByteReader& reader, std::uint64_t count) {
    std::vector<ImageRef> refs;
    // Reserve no more than the bytes left could hold; a count that is too
    // large then fails at the end of the data, not in the allocator.
    reserveCharged(refs, std::min(count, reader.remaining() / minImageRefBytes));
    for (std::uint64_t i = 0; i < count; ++i) {
        ImageRef ref = readImageRef(reader);
        chargeGrowth(refs);
        refs.push_back(std::move(ref));
    }
    return refs;
}

Animation::Animation(ByteReader& reader) {
    std::uint8_t count = reader.u8();
    frameDelay = reader.u8();
    kindName = readShortString(reader);
    kind = animationKindFromName(kindName);
    frames = readImageRefs(reader, count);
}

FacingAnimation::FacingAnimation(ByteReader& reader) {
    std::uint8_t count = reader.u8();
    frameDelay = reader.u8();
    kindName = readShortString(reader);
    kind = animationKindFromName(kindName);
    for (auto& facing : facings)
        facing = readImageRefs(reader, count);
}

void readImageSection(ByteReader& reader, std::vector<ImageRecord>& records) {
    std::uint32_t count = reader.u32();
    // Reserved only as far as the bytes left could hold that many records.
    reserveCharged(records, std::min<std::uint64_t>(count, reader.remaining() / minImageRecordBytes));
    for (std::uint32_t i = 0; i < count; ++i) {
        ImageRecord record;
        record.name = readShortString(reader);
        std::uint8_t type = reader.u8();
        if (type == 1)
            record.image = readImageRef(reader);
        else if (type == 2)
            record.animation = Animation(reader);
        else
            reader.fail("invalid image type " + std::to_string(type));
        chargeGrowth(records);
        records.push_back(std::move(record));
    }
}

} // namespace qor::things
