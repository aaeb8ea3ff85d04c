#include "qor/things/thing_db.h"

#include "qor/core/byte_reader.h"
#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/crypto/cipher.h"
#include "qor/things/record_forms.h"
#include "qor/things/record_memory.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <system_error>

namespace qor::things {

namespace {

// After the end tag only the cipher's zero padding to a whole block may follow.
constexpr std::uint64_t maxPaddingAfterEndTag = 7;

// Reads one record of a section that holds one, into its vector.
template <typename Record, typename Read>
void appendRecord(ByteReader& reader, std::vector<Record>& records, Read read) {
    Record record = read(reader);
    chargeGrowth(records);
    records.push_back(std::move(record));
}

std::string sizeLimitText(std::uint64_t size) {
    return "thing.bin: " + std::to_string(size) + " bytes, more than the " + std::to_string(maxThingBinBytes) +
           " bytes a thing.bin may have";
}

} // namespace

ThingDb::ThingDb(const std::uint8_t* data, std::uint64_t size) {
    if (size > maxThingBinBytes)
        throw FormatError(sizeLimitText(size), "thing.bin", std::nullopt);
    ByteReader reader(data, size, "thing.bin");
    RecordMemoryBudget budget(reader, std::max(maxRecordMemoryPerByte * size, minRecordMemoryBudget));
    while (reader.position != reader.size) {
        std::string tag = readSectionTag(reader);
        if (tag == "FLOR") {
            appendRecord(reader, floors, readFloorRecord);
        } else if (tag == "EDGE") {
            appendRecord(reader, edges, readEdgeRecord);
        } else if (tag == "WALL") {
            appendRecord(reader, walls, readWallRecord);
        } else if (tag == "AVNT") {
            appendRecord(reader, soundOverrides, readSoundOverride);
        } else if (tag == "THNG") {
            appendRecord(reader, types, readThingType);
        } else if (tag == "AUD ") {
            readSoundSection(reader, sounds);
        } else if (tag == "SPEL") {
            readSpellSection(reader, spells);
        } else if (tag == "ABIL") {
            readAbilitySection(reader, abilities);
        } else if (tag == "IMAG") {
            readImageSection(reader, images);
        } else if (tag == std::string_view("\0\0\0\0", 4)) {
            auto rest = reader.take(reader.remaining());
            bool allZero = true;
            for (std::uint8_t b : rest)
                allZero = allZero && b == 0;
            if (rest.size() > maxPaddingAfterEndTag || !allZero)
                reader.fail("unexpected data after the end tag");
        } else {
            reader.fail("unknown section tag");
        }
    }
    buildIndex();
}

ThingDb::~ThingDb() = default;

const ThingType* ThingDb::find(std::string_view name) const {
    if (static_cast<std::int64_t>(types.size()) == indexedTypeCount) {
        auto it = nameIndex.find(name);
        return it == nameIndex.end() ? nullptr : &types[it->second];
    }
    for (const ThingType& type : types)
        if (type.name == name)
            return &type;
    return nullptr;
}

void ThingDb::buildIndex() {
    nameIndex.clear();
    // Looked up far more often than built: short bucket chains (and the
    // hash codes kept in the nodes, see NameHash) make a miss cheap.
    nameIndex.max_load_factor(0.5f);
    nameIndex.reserve(types.size());
    for (std::size_t p = 0; p < types.size(); ++p)
        nameIndex.try_emplace(types[p].name, static_cast<std::uint32_t>(p));
    indexedTypeCount = static_cast<std::int64_t>(types.size());

    for (ThingType& type : types) {
        type.classBitsCache = type.parseClassBits();
        type.subclassBitsCache = type.parseSubclassBits();
        type.flagBitsCache = type.parseFlagBits();
        type.bitsCached = true;
    }

    spellPositions.assign(spellCount, -1);
    for (std::uint32_t id = 1; id < spellCount; ++id) {
        std::string_view name = spellName(id);
        for (std::size_t p = 0; p < spells.size(); ++p)
            if (spells[p].name == name) {
                spellPositions[id] = static_cast<std::int32_t>(p);
                break;
            }
    }
    spellIds.clear();
    spellIds.reserve(spells.size());
    for (const SpellRecord& record : spells)
        spellIds.push_back(spellId(record.name).value_or(0));

    ++generation;
    indexedSpellCount = static_cast<std::int64_t>(spells.size());
}

namespace {

// The database parsed; an error in it names the file.
ThingDb parseNamingFile(const std::vector<std::uint8_t>& bytes, const std::filesystem::path& path) try {
    return ThingDb(bytes.data(), bytes.size());
} catch (FormatError& e) {
    e.within({FormatContext::Kind::file, path.string(), {}, {}});
    throw;
}

} // namespace

ThingDb loadThingDb(const std::filesystem::path& path, const StockKeys& keys) {
    // Refused before a byte is read (the size, not the file, may be wrong).
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > maxThingBinBytes) {
        FormatError tooBig(sizeLimitText(size), "thing.bin", std::nullopt);
        tooBig.within({FormatContext::Kind::file, path.string(), {}, {}});
        throw tooBig;
    }
    // The file may still grow, or not be what its size said: read no more.
    std::vector<std::uint8_t> bytes = readFile(path, maxThingBinBytes);
    // A file cut off mid-block fails in the cipher with its own
    // std::invalid_argument, which callers catch as such; it knows no file
    // name, so whoever shows it names the file.
    gameFileCipher(kThingKey, keys).decipher(bytes.data(), bytes.size());
    ThingDb db = parseNamingFile(bytes, path);
    bytes.clear();
    bytes.shrink_to_fit();
    return db;
}

} // namespace qor::things
