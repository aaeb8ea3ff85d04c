#include "qor/things/tiles.h"

#include "qor/core/byte_reader.h"
#include "qor/things/record_forms.h"
#include "qor/things/record_memory.h"

#include <algorithm>
#include <string>

namespace qor::things {

namespace {

void expectHeader(ByteReader& reader) {
    if (reader.u32() != 1)
        reader.fail("record header is not 1");
}

// The smallest byte form of a wall variant: four offset pairs with numbered images.
constexpr std::uint64_t minWallVariantBytes = 4 * (4 + 4 + 4);

} // namespace

FloorRecord readFloorRecord(ByteReader& reader) {
    expectHeader(reader);
    FloorRecord floor;
    floor.name = readShortString(reader);
    for (auto& component : floor.minimapColour)
        component = reader.u8();
    floor.material = reader.u32();
    floor.flags = reader.u32();
    floor.extraByte = reader.u8();
    floor.columns = reader.u8();
    floor.rows = reader.u8();
    floor.frames = reader.u8();
    floor.lastByte = reader.u8();
    std::uint64_t count = std::uint64_t{floor.columns} * floor.rows * floor.frames;
    floor.images = readImageRefs(reader, count);
    expectEndTag(reader);
    return floor;
}

EdgeRecord readEdgeRecord(ByteReader& reader) {
    expectHeader(reader);
    EdgeRecord edge;
    edge.name = readShortString(reader);
    edge.material = reader.u32();
    edge.flags = reader.u32();
    edge.extraByte1 = reader.u8();
    edge.frames = reader.u8();
    edge.extraByte2 = reader.u8();
    edge.extraByte3 = reader.u8();
    edge.columns = reader.u8();
    edge.rows = reader.u8();
    std::uint64_t count = (std::uint64_t{edge.columns} + edge.rows) * 2 * edge.frames;
    edge.images = readImageRefs(reader, count);
    expectEndTag(reader);
    return edge;
}

WallRecord readWallRecord(ByteReader& reader) {
    expectHeader(reader);
    WallRecord wall;
    wall.name = readShortString(reader);
    wall.flags = reader.u32();
    wall.material = reader.u32();
    wall.value3 = reader.u32();
    wall.extraByte1 = reader.u8();
    wall.health = reader.u8();
    // A checked count never exceeds the bytes left, and each name takes at
    // least its length byte, so reserving it is bounded by the data.
    std::uint64_t debrisCount = readCount(reader);
    reserveCharged(wall.debris, debrisCount);
    for (std::uint64_t i = 0; i < debrisCount; ++i)
        wall.debris.push_back(readShortString(reader));
    wall.openSound = readShortString(reader);
    wall.closeSound = readShortString(reader);
    wall.breakSound = readShortString(reader);
    wall.randomVariations = reader.u8();
    for (auto& direction : wall.directions) {
        std::uint64_t count = readCount(reader);
        // Reserve only what the bytes left could hold; a larger count then
        // fails at the end of the data.
        reserveCharged(direction, std::min(count, reader.remaining() / minWallVariantBytes));
        for (std::uint64_t v = 0; v < count; ++v) {
            WallVariant variant;
            for (WallImage& image : variant) {
                image.offsetX = static_cast<std::int32_t>(reader.u32());
                image.offsetY = static_cast<std::int32_t>(reader.u32());
                image.image = readImageRef(reader);
            }
            chargeGrowth(direction);
            direction.push_back(std::move(variant));
        }
    }
    expectEndTag(reader);
    return wall;
}

SoundOverrideRecord readSoundOverride(ByteReader& reader) {
    SoundOverrideRecord record;
    record.name = readShortString(reader);
    for (;;) {
        std::uint8_t type = reader.u8();
        switch (type) {
            case 0:
                return record;
            case 1:
                record.priority = reader.u8();
                break;
            case 2:
                record.flags = reader.u8();
                break;
            case 3:
                record.volume = reader.u8();
                break;
            case 4:
                record.maxInstances = reader.u8();
                break;
            case 5:
                record.loops = reader.u8();
                break;
            case 6: {
                std::uint8_t low = reader.u8();
                std::uint8_t high = reader.u8();
                record.pitch = std::pair{low, high};
                break;
            }
            case 7: {
                record.samples.emplace();
                for (;;) {
                    std::string sample = readShortString(reader);
                    if (sample.empty())
                        break;
                    chargeGrowth(*record.samples);
                    record.samples->push_back(std::move(sample));
                }
                break;
            }
            case 8: {
                std::uint32_t low = reader.u32();
                std::uint32_t high = reader.u32();
                record.delay = std::pair{low, high};
                break;
            }
            case 9:
                record.range = static_cast<std::int16_t>(reader.u16());
                break;
            case 10:
                record.hearing = reader.u16();
                break;
            default:
                reader.fail("unknown AVNT record type " + std::to_string(type));
        }
    }
}

} // namespace qor::things
