#include "qorcontent/thing_bin_records.h"

#include "qor/core/ascii_case.h"

#include "qorcontent/thing_bin_primitives.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace videotools::content {

namespace {

using qor::ByteWriter;
namespace things = qor::things;

void putRecordHeader(ByteWriter& out) {
    out.putU32(1);
}

void putI32(ByteWriter& out, std::int32_t v) {
    out.putU32(static_cast<std::uint32_t>(v));
}
void putI16(ByteWriter& out, std::int16_t v) {
    out.putU16(static_cast<std::uint16_t>(v));
}
void putI8(ByteWriter& out, std::int8_t v) {
    out.putU8(static_cast<std::uint8_t>(v));
}

// Byte-sized list lengths: a longer list would come back cut short.
std::uint8_t byteCount(std::size_t n, const std::string& what) {
    if (n > 255)
        throw std::length_error("thing.bin: " + what + " has more than 255 entries (" + std::to_string(n) + ")");
    return static_cast<std::uint8_t>(n);
}

// A list of names closed by an empty name: an empty name inside it would end it early.
void putNameList(ByteWriter& out, const std::vector<std::string>& names, const std::string& owner) {
    for (const std::string& name : names) {
        if (name.empty())
            throw std::invalid_argument("thing.bin: " + owner + " has an empty sample name (it would end the list)");
        putShortText(out, name);
    }
    out.putU8(0);
}

void putImageRefs(ByteWriter& out, const std::vector<things::ImageRef>& refs, std::uint64_t expected,
                  const std::string& owner) {
    if (refs.size() != expected)
        throw std::invalid_argument("thing.bin: " + owner + " has " + std::to_string(refs.size()) +
                                    " images where its columns, rows and frames call for " + std::to_string(expected));
    for (const things::ImageRef& ref : refs)
        putImageRef(out, ref);
}

using qor::equalsIgnoringCase;

constexpr std::string_view markerNames[3] = {"DRAW", "MENUICON", "PRETTYIMAGE"};

bool typeHas(const things::ThingType& type, std::uint8_t kind) {
    switch (kind) {
        case kDrawPart:
            return type.draw.has_value();
        case kMenuIconPart:
            return type.menuIcon.has_value();
        default:
            return type.prettyImage.has_value();
    }
}

// Kinds above 2 count as PRETTYIMAGE, as the filter of a type's parts takes them.
std::uint8_t partKind(std::uint8_t kind) {
    return kind > kPrettyImagePart ? std::uint8_t(kPrettyImagePart) : kind;
}

void putDraw(ByteWriter& out, const things::DrawRecord& draw) {
    putShortText(out, draw.kindName);
    putAlignedCount(out, draw.bytes.size());
    out.putBytes(draw.bytes.data(), draw.bytes.size());
}

} // namespace

void putImageRef(ByteWriter& out, const things::ImageRef& ref) {
    putI32(out, ref.index);
    if (ref.index == -1) {
        out.putU8(ref.flagByte);
        putShortText(out, ref.name);
    }
}

void putFloor(ByteWriter& out, const things::FloorRecord& floor) {
    putRecordHeader(out);
    putShortText(out, floor.name);
    out.putBytes(floor.minimapColour.data(), 3);
    out.putU32(floor.material);
    out.putU32(floor.flags);
    out.putU8(floor.extraByte);
    out.putU8(floor.columns);
    out.putU8(floor.rows);
    out.putU8(floor.frames);
    out.putU8(floor.lastByte);
    putImageRefs(out, floor.images, std::uint64_t(floor.columns) * floor.rows * floor.frames, "floor " + floor.name);
    putTag(out, "END ");
}

void putEdge(ByteWriter& out, const things::EdgeRecord& edge) {
    putRecordHeader(out);
    putShortText(out, edge.name);
    out.putU32(edge.material);
    out.putU32(edge.flags);
    out.putU8(edge.extraByte1);
    out.putU8(edge.frames);
    out.putU8(edge.extraByte2);
    out.putU8(edge.extraByte3);
    out.putU8(edge.columns);
    out.putU8(edge.rows);
    putImageRefs(out, edge.images, (std::uint64_t(edge.columns) + edge.rows) * 2 * edge.frames, "edge " + edge.name);
    putTag(out, "END ");
}

void putWall(ByteWriter& out, const things::WallRecord& wall) {
    putRecordHeader(out);
    putShortText(out, wall.name);
    out.putU32(wall.flags);
    out.putU32(wall.material);
    out.putU32(wall.value3);
    out.putU8(wall.extraByte1);
    out.putU8(wall.health);
    putAlignedCount(out, wall.debris.size());
    for (const std::string& name : wall.debris)
        putShortText(out, name);
    putShortText(out, wall.openSound);
    putShortText(out, wall.closeSound);
    putShortText(out, wall.breakSound);
    out.putU8(wall.randomVariations);
    for (const std::vector<things::WallVariant>& variants : wall.directions) {
        putAlignedCount(out, variants.size());
        for (const things::WallVariant& variant : variants)
            for (const things::WallImage& placed : variant) {
                putI32(out, placed.offsetX);
                putI32(out, placed.offsetY);
                putImageRef(out, placed.image);
            }
    }
    putTag(out, "END ");
}

void putSound(ByteWriter& out, const things::SoundRecord& sound) {
    putShortText(out, sound.name);
    out.putU16(sound.hearing);
    out.putU8(sound.volume);
    putI16(out, sound.range);
    putI8(out, sound.maxInstances);
    putI8(out, sound.pitchLow);
    putI8(out, sound.pitchHigh);
    putI8(out, sound.priority);
    putNameList(out, sound.samples, "sound " + sound.name);
}

void putSpell(ByteWriter& out, const things::SpellRecord& spell) {
    putShortText(out, spell.name);
    out.putU8(spell.manaCost);
    out.putU16(spell.price);
    out.putU8(byteCount(spell.phonemes.size(), "the phoneme list of spell " + spell.name));
    for (things::Phoneme phoneme : spell.phonemes) {
        auto value = static_cast<std::uint8_t>(phoneme);
        if (value > 8)
            throw std::invalid_argument("thing.bin: spell " + spell.name + " has an invalid phoneme " +
                                        std::to_string(value));
        out.putU8(value);
    }
    putImageRef(out, spell.icon);
    putImageRef(out, spell.iconEnabled);
    out.putU32(spell.flags);
    putShortText(out, spell.title);
    putLongText(out, spell.description);
    putShortText(out, spell.castSound);
    putShortText(out, spell.onSound);
    putShortText(out, spell.offSound);
}

void putAbility(ByteWriter& out, const things::AbilityRecord& ability) {
    putShortText(out, ability.name);
    out.putU8(ability.extraByte);
    for (const things::ImageRef& icon : ability.icons)
        putImageRef(out, icon);
    putShortText(out, ability.title);
    putLongText(out, ability.description);
    for (const std::string& sound : ability.abilitySounds)
        putShortText(out, sound);
}

void putAnimation(ByteWriter& out, const things::Animation& animation) {
    out.putU8(byteCount(animation.frames.size(), "an animation of kind " + animation.kindName));
    out.putU8(animation.frameDelay);
    putShortText(out, animation.kindName);
    for (const things::ImageRef& frame : animation.frames)
        putImageRef(out, frame);
}

void putNamedImage(ByteWriter& out, const things::ImageRecord& record) {
    putShortText(out, record.name);
    if (record.image) {
        out.putU8(1);
        putImageRef(out, *record.image);
    } else if (record.animation) {
        out.putU8(2);
        putAnimation(out, *record.animation);
    } else {
        throw std::invalid_argument("thing.bin: named image " + record.name + " has neither an image nor an animation");
    }
}

void putSoundOverride(ByteWriter& out, const things::SoundOverrideRecord& record,
                      const std::vector<std::uint8_t>& storedKeys) {
    auto has = [&](std::uint8_t key) {
        switch (key) {
            case 1:
                return record.priority.has_value();
            case 2:
                return record.flags.has_value();
            case 3:
                return record.volume.has_value();
            case 4:
                return record.maxInstances.has_value();
            case 5:
                return record.loops.has_value();
            case 6:
                return record.pitch.has_value();
            case 7:
                return record.samples.has_value();
            case 8:
                return record.delay.has_value();
            case 9:
                return record.range.has_value();
            case 10:
                return record.hearing.has_value();
            default:
                return false;
        }
    };
    std::vector<std::uint8_t> keys = storedKeys;
    for (std::uint8_t key = 1; key <= 10; ++key)
        if (has(key) && std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);

    putShortText(out, record.name);
    for (std::uint8_t key : keys) {
        if (!has(key))
            continue; // also 0 and keys above 10
        out.putU8(key);
        switch (key) {
            case 1:
                out.putU8(*record.priority);
                break;
            case 2:
                out.putU8(*record.flags);
                break;
            case 3:
                out.putU8(*record.volume);
                break;
            case 4:
                out.putU8(*record.maxInstances);
                break;
            case 5:
                out.putU8(*record.loops);
                break;
            case 6:
                out.putU8(record.pitch->first);
                out.putU8(record.pitch->second);
                break;
            case 7:
                putNameList(out, *record.samples, "sound override " + record.name);
                break;
            case 8:
                out.putU32(record.delay->first);
                out.putU32(record.delay->second);
                break;
            case 9:
                putI16(out, *record.range);
                break;
            case 10:
                out.putU16(*record.hearing);
                break;
        }
    }
    out.putU8(0);
}

int typeMarkerKind(std::string_view line) {
    std::string_view key = things::lineKey(line);
    for (int kind = 0; kind < 3; ++kind)
        if (equalsIgnoringCase(key, markerNames[kind]))
            return kind;
    return -1;
}

void putThingType(ByteWriter& out, const things::ThingType& type, const std::vector<TypePart>* parts) {
    const std::uint64_t lineCount = type.lines.size();
    for (const std::string& line : type.lines) {
        if (line.empty())
            throw std::invalid_argument("thing.bin: " + type.name +
                                        " has an empty attribute line (it would end the type)");
        if (typeMarkerKind(line) >= 0)
            throw std::invalid_argument("thing.bin: " + type.name +
                                        " has an attribute line that would read as a sub-record marker: " + line);
    }

    std::vector<TypePart> kept;
    if (parts)
        for (const TypePart& part : *parts) {
            if (!typeHas(type, part.kind))
                continue;
            if (typeMarkerKind(part.line) != partKind(part.kind))
                throw std::invalid_argument("thing.bin: " + type.name + " has the marker line \"" + part.line +
                                            "\" for a " + std::string(markerNames[partKind(part.kind)]) +
                                            " sub-record");
            TypePart copy = part;
            copy.position = std::min(copy.position, lineCount);
            kept.push_back(std::move(copy));
        }
    for (std::uint8_t kind = kDrawPart; kind <= kPrettyImagePart; ++kind) {
        if (!typeHas(type, kind))
            continue;
        bool present =
            std::any_of(kept.begin(), kept.end(), [&](const TypePart& p) { return partKind(p.kind) == kind; });
        if (!present) {
            TypePart gained;
            gained.position = lineCount;
            gained.line = std::string(markerNames[kind]);
            gained.kind = kind;
            kept.push_back(std::move(gained));
        }
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const TypePart& a, const TypePart& b) { return a.position < b.position; });

    putShortText(out, type.name);
    auto next = kept.begin();
    for (std::uint64_t j = 0; j <= lineCount; ++j) {
        for (; next != kept.end() && next->position == j; ++next) {
            putShortText(out, next->line);
            switch (partKind(next->kind)) {
                case kDrawPart:
                    putDraw(out, next->ownDraw ? *next->ownDraw : *type.draw);
                    break;
                case kMenuIconPart:
                    putImageRef(out, next->ownImage ? *next->ownImage : *type.menuIcon);
                    break;
                default:
                    putImageRef(out, next->ownImage ? *next->ownImage : *type.prettyImage);
                    break;
            }
        }
        if (j < lineCount)
            putShortText(out, type.lines[j]);
    }
    out.putU8(0);
}

} // namespace videotools::content
