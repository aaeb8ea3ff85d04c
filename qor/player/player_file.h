#pragma once

// The character file: a run of sections (a u32 id, zeros up to a multiple of
// 8, a u64 length, the data), zero padding and up to 255 zero blocks, the
// whole enciphered with the character-file key.

#include "qor/crypto/key_table.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace qor::player {

enum SectionId : std::uint32_t {
    fileInfoSection = 1,
    attribSection = 2,
    statusSection = 3,
    inventorySection = 4,
    spellbookSection = 5,
    enchantmentSection = 6,
    guiSection = 7,
    fieldGuideSection = 8,
    journalSection = 9,
    gameDataSection = 10,
    padSection = 11,
    musicSection = 12,
};

// No character file is anywhere near this; a larger one is refused before
// it is read whole (and never written).
inline constexpr std::uint64_t maxPlayerFileBytes = std::uint64_t{16} << 20;

struct PlayerFile {
    struct Section {
        std::uint32_t id = 0;
        std::vector<std::uint8_t> data;

        bool operator==(const Section&) const = default;
    };

    // In file order; unknown and repeated ids are kept as they are.
    std::vector<Section> sections;
    // All-zero 8-byte blocks after the padding that follows the last section.
    std::uint8_t trailingBlocks = 0;

    // The first section with that id, or null; valid until the list changes.
    const Section* find(std::uint32_t id) const;
    Section* find(std::uint32_t id);

    // Takes out what a character arriving in a running game does not bring:
    // every GameData section and, when none of them had data (a character
    // from an arena game), every Spellbook and FieldGuide section. Returns
    // whether no GameData section had data; the rest keep their order.
    bool stripCarriedSections();

    // The deciphered bytes. FormatError ".plr: section id 0".
    std::vector<std::uint8_t> encode() const;

    bool operator==(const PlayerFile&) const = default;
};

// Parses deciphered bytes (FormatError, label ".plr"). More than
// maxPlayerFileBytes is refused.
PlayerFile parsePlayerFile(const std::uint8_t* data, std::size_t size);

// Reads (retrying the path ignoring letter case), checks, deciphers and
// parses. std::system_error from reading; FormatError for a size that is not
// whole cipher blocks or above maxPlayerFileBytes (checked before the file is
// read) and for what the parser refuses.
PlayerFile loadPlayerFile(const std::filesystem::path& path, const StockKeys& keys = {});

// Encodes, enciphers and replaces the file through a temporary file: a
// failure leaves the old file as it was. FormatError from encode and for a
// file above maxPlayerFileBytes; std::system_error from writing.
void writePlayerFile(const std::filesystem::path& path, const PlayerFile& file, const StockKeys& keys = {});

// The plain bytes of a file on disk, refused (FormatError naming the size)
// above maxPlayerFileBytes before they are read. std::system_error as
// readFile gives it.
std::vector<std::uint8_t> readPlayerFileBytes(const std::filesystem::path& path);

// The cipher of character files, in place over whole blocks.
void encipherPlayerBytes(std::vector<std::uint8_t>& bytes, const StockKeys& keys = {});
void decipherPlayerBytes(std::vector<std::uint8_t>& bytes, const StockKeys& keys = {});

} // namespace qor::player
