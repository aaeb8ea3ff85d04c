#include "qorcontent/thing_bin_writer.h"

#include "qorcontent/thing_bin_primitives.h"
#include "qorcontent/thing_bin_records.h"

#include "qor/crypto/cipher.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace videotools::content {

namespace {

namespace things = qor::things;

constexpr const char* sectionTags[9] = {"FLOR", "EDGE", "WALL", "AUD ", "AVNT", "SPEL", "ABIL", "IMAG", "THNG"};

// The records first .. first + count - 1 of a list, or std::out_of_range.
template <class T>
const T* recordsAt(const std::vector<T>& list, const ThingBinSection& section) {
    if (section.count > list.size() || section.first > list.size() - section.count)
        throw std::out_of_range("thing.bin: section " + std::string(sectionTags[section.kind]) + " names records " +
                                std::to_string(section.first) + " to " + std::to_string(section.first + section.count) +
                                " of " + std::to_string(list.size()));
    return list.data() + section.first;
}

// A counted section: the tag, the count, then the records.
template <class T, class Put>
void putCounted(qor::ByteWriter& out, const std::vector<T>& list, const ThingBinSection& section,
                std::uint64_t maxCount, Put put) {
    const T* records = recordsAt(list, section);
    if (section.count > maxCount)
        throw std::length_error("thing.bin: section " + std::string(sectionTags[section.kind]) + " of " +
                                std::to_string(section.count) + " records is too long");
    putTag(out, sectionTags[section.kind]);
    out.putU32(static_cast<std::uint32_t>(section.count));
    for (std::uint64_t i = 0; i < section.count; ++i)
        put(out, records[i]);
}

} // namespace

void putThingBinSection(qor::ByteWriter& out, const things::ThingDb& db,
                        const std::vector<std::vector<TypePart>>& typeParts,
                        const std::vector<std::vector<std::uint8_t>>& avntKeys, const ThingBinSection& section,
                        std::uint64_t typeIndex) {
    if (section.kind > kTypeSection)
        throw std::invalid_argument("thing.bin: unknown section kind " + std::to_string(section.kind));
    ThingBinSection one = section;
    switch (section.kind) {
        case kFloorSection:
        case kEdgeSection:
        case kWallSection:
        case kSoundOverrideSection:
        case kTypeSection:
            one.count = 1;
            break;
        default:
            break;
    }
    switch (section.kind) {
        case kFloorSection: {
            const auto& floor = *recordsAt(db.floors, one);
            putTag(out, "FLOR");
            putFloor(out, floor);
            break;
        }
        case kEdgeSection: {
            const auto& edge = *recordsAt(db.edges, one);
            putTag(out, "EDGE");
            putEdge(out, edge);
            break;
        }
        case kWallSection: {
            const auto& wall = *recordsAt(db.walls, one);
            putTag(out, "WALL");
            putWall(out, wall);
            break;
        }
        // A reader takes the AUD count as signed: above 2^31 - 1 it would read none.
        case kSoundSection:
            putCounted(out, db.sounds, section, 0x7FFFFFFFu, putSound);
            break;
        case kSpellSection:
            putCounted(out, db.spells, section, 0xFFFFFFFFu, putSpell);
            break;
        case kAbilitySection:
            putCounted(out, db.abilities, section, 0xFFFFFFFFu, putAbility);
            break;
        case kImageSection:
            putCounted(out, db.images, section, 0xFFFFFFFFu, putNamedImage);
            break;
        case kSoundOverrideSection: {
            const auto& record = *recordsAt(db.soundOverrides, one);
            static const std::vector<std::uint8_t> noKeys;
            putTag(out, "AVNT");
            putSoundOverride(out, record, section.first < avntKeys.size() ? avntKeys[section.first] : noKeys);
            break;
        }
        case kTypeSection: {
            const auto& type = *recordsAt(db.types, one);
            putTag(out, "THNG");
            putThingType(out, type, typeIndex < typeParts.size() ? &typeParts[typeIndex] : nullptr);
            break;
        }
    }
}

std::vector<std::uint8_t> writeThingBin(const things::ThingDb& db, const ThingBinLayout& layout) {
    qor::ByteWriter out;
    const std::uint64_t typeCount = db.types.size();
    std::uint64_t nextType = 0;
    for (const ThingBinSection& section : layout.sections) {
        if (section.kind == kTypeSection) {
            if (section.first >= typeCount)
                continue; // the type is gone
            putThingBinSection(out, db, layout.typeParts, layout.avntKeys, section, section.first);
            nextType = std::max(nextType, section.first + 1);
        } else {
            putThingBinSection(out, db, layout.typeParts, layout.avntKeys, section, 0);
        }
    }
    for (std::uint64_t t = nextType; t < typeCount; ++t) {
        putTag(out, "THNG");
        putThingType(out, db.types[t], t < layout.typeParts.size() ? &layout.typeParts[t] : nullptr);
    }
    out.putU32(0);
    out.bytes.resize((out.bytes.size() + 7) / 8 * 8, 0);
    return std::move(out.bytes);
}

std::vector<std::uint8_t> writeThingBinEnciphered(const things::ThingDb& db, const ThingBinLayout& layout,
                                                  const qor::StockKeys& keys) {
    std::vector<std::uint8_t> bytes = writeThingBin(db, layout);
    qor::gameFileCipher(qor::kThingKey, keys).encipher(bytes.data(), bytes.size());
    return bytes;
}

} // namespace videotools::content
