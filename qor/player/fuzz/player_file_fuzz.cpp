// Reads arbitrary bytes as a plain (deciphered) character file: the container
// must write back the same bytes (made up to whole blocks), and every section it holds goes through its
// reader by id. What a reader accepts its writer must write back to the same
// bytes, except a presence byte, which comes back as 0 or 1. The input is
// also handed straight to one reader (picked by its first byte), so that the
// readers are reached without the fuzzer first having to find the framing.

#include "qor/core/format_error.h"
#include "qor/player/game_data_section.h"
#include "qor/player/identity_sections.h"
#include "qor/player/inventory_section.h"
#include "qor/player/list_sections.h"
#include "qor/player/player_file.h"
#include "qor/things/thing_db.h"
#include "testdata/thing_db_builder.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace qor::player;

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder builder;
        builder.addType("Coin");
        builder.addTypeOfClass("Sword", "WEAPON", {"XFER = WeaponXfer"});
        builder.addTypeOfClass("Shirt", "ARMOR", {"XFER = ArmorXfer"});
        builder.addTypeOfClass("Wand", "WAND", {"XFER = WeaponXfer"});
        return builder.parsed();
    }();
    return db;
}

// The bytes as the writer gives them back: a presence byte at `at` as 0 or 1.
Bytes expected(std::span<const std::uint8_t> data, std::size_t at) {
    Bytes out(data.begin(), data.end());
    if (at < out.size())
        out[at] = out[at] != 0 ? 1 : 0;
    return out;
}

template <typename Read, typename Write>
void check(std::span<const std::uint8_t> data, Read read, Write write, std::size_t presenceAt = SIZE_MAX) {
    auto record = read(data.data(), data.size());
    if (write(record) != expected(data, presenceAt))
        __builtin_trap();
}

void readSection(std::uint32_t id, std::span<const std::uint8_t> data) {
    try {
        switch (id) {
            case fileInfoSection:
                check(data, readFileInfo, writeFileInfoSection);
                break;
            case attribSection:
                check(data, readAttrib, writeAttribSection);
                break;
            case statusSection:
                check(data, readStatus, writeStatusSection, 2);
                break;
            case inventorySection:
                check(
                    data, [](const std::uint8_t* d, std::size_t n) { return readInventory(d, n, things()); },
                    writeInventorySection, 2);
                break;
            case spellbookSection:
                check(data, readSpellbook, writeSpellbookSection, 2);
                break;
            case enchantmentSection:
                check(
                    data, [](const std::uint8_t* d, std::size_t n) { return readEnchantment(d, n); },
                    writeEnchantmentSection, 2);
                break;
            case guiSection:
                check(data, readGui, writeGuiSection);
                break;
            case fieldGuideSection:
                check(data, readFieldGuide, writeFieldGuideSection, 2);
                break;
            case journalSection:
                check(data, readJournal, writeJournalSection, 2);
                break;
            case gameDataSection:
                check(data, readGameData, writeGameDataSection);
                break;
            case padSection:
                check(data, readPad, writePadSection);
                break;
            case musicSection: {
                // Versions above 10 carry a presence byte.
                const std::size_t at = data.size() >= 2 && (data[0] | data[1] << 8) > 10 ? 2 : SIZE_MAX;
                check(data, readMusic, writeMusicSection, at);
                break;
            }
            default:
                break;
        }
    } catch (const qor::FormatError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= 1)
        readSection(data[0] % 13, {data + 1, size - 1});
    PlayerFile file;
    try {
        file = parsePlayerFile(data, size);
    } catch (const qor::FormatError&) {
        return 0;
    }
    // Files on disk are whole cipher blocks; bytes that end with a section's
    // data elsewhere come back with the padding that makes them whole.
    Bytes padded(data, data + size);
    padded.resize((size + 7) / 8 * 8, 0);
    if (file.encode() != padded)
        __builtin_trap();
    for (const PlayerFile::Section& section : file.sections)
        readSection(section.id, section.data);
    return 0;
}
