#pragma once
// A character file as the content tool's character form holds it: the
// sections as they were read (so that a save gives back what the tool does
// not decode), the decoded FileInfo and Attrib, and the edits the form makes
// (name, body colours, clothes colours). Saves go to new files only, which
// checkCopyTarget vets.

#include "qor/crypto/key_table.h"
#include "qor/player/identity_sections.h"
#include "qor/player/player_file.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace videotools::content {

// Red, green, blue.
using CharacterColour = std::array<std::uint8_t, 3>;

// Positions in FileInfo's colours: hair, skin, mustache, goatee, beard.
enum BodyColour : int { hairColour = 0, skinColour = 1, mustacheColour = 2, goateeColour = 3, beardColour = 4 };
// Positions in FileInfo's clothes: pants, shirt, shirt trim, shoes, shoe trim.
enum ClothesColour : int { pantsColour = 0, shirtColour = 1, shirtTrimColour = 2, shoesColour = 3, shoeTrimColour = 4 };

// The longest name the game's character creator takes, in UTF-16 units.
inline constexpr std::size_t kMaxCharacterNameUnits = 24;
// Clothes colours are numbers 0 to this.
inline constexpr std::uint8_t kMaxClothesColour = 31;

struct CharacterFile {
    // The file it was read from, later the file it was last saved to; empty
    // for one parsed from bytes.
    std::filesystem::path path;
    // Every section in file order and the trailing zero blocks, as read.
    qor::player::PlayerFile file;
    // From the first section 1.
    qor::player::FileInfo fileInfo;
    // From the first section 2; absent when the file has none.
    std::optional<qor::player::Attrib> attrib;
    // Set by the edits, cleared by a save that succeeded.
    bool changed = false;

    // The plain bytes: every section 1 (and, with an Attrib, every section 2)
    // written from the decoded fields, the others as they were read, the same
    // number of trailing blocks. qor::FormatError from the section writers.
    std::vector<std::uint8_t> encode() const;

    // Writes the enciphered file to target through a temporary file, so that
    // a failure leaves whatever was there; then path is the target and
    // changed is clear. A failure leaves this object as it was. Callers vet
    // the target with checkCopyTarget first.
    void save(const std::filesystem::path& target, const qor::StockKeys& keys = {});

    // False (nothing changes) for a name below 1 or above 24 units; true for
    // the current name without setting changed.
    bool setName(std::u16string_view name);
    // which: a BodyColour. Changing the skin moves every colour equal to it,
    // so that a bald head or a missing beard stays so. std::invalid_argument
    // for which outside 0 to 4.
    void setColour(int which, CharacterColour colour);
    // which: a ClothesColour. False (nothing changes) for a number above 31.
    // std::invalid_argument for which outside 0 to 4.
    bool setClothesColour(int which, std::uint8_t number);
};

// Reads the file (the path retried ignoring letter case; a file above the
// character-file limit is refused before it is read), deciphers it with the
// character-file key and parses it. std::system_error from reading;
// qor::FormatError for the size ("its size isn't a whole number of cipher
// blocks", or the limit) and from parsing.
CharacterFile loadCharacterFile(const std::filesystem::path& path, const qor::StockKeys& keys = {});

// Deciphered bytes. qor::FormatError from the section walk and the section
// readers, and "no File Info section".
CharacterFile parseCharacterFile(const std::uint8_t* data, std::size_t size);
inline CharacterFile parseCharacterFile(const std::vector<std::uint8_t>& bytes) {
    return parseCharacterFile(bytes.data(), bytes.size());
}

// Whether a changed copy of a game file may be written to target: empty when
// it may, else the reason for the user. Never over the file it was read from
// (readFrom, empty for none; the same file by any path counts), never into
// the game folder (gameFolder, empty for none) or below it, never into or
// below a folder holding GAME.EXE. Never throws.
std::string checkCopyTarget(const std::filesystem::path& target, const std::filesystem::path& readFrom,
                            const std::filesystem::path& gameFolder);

} // namespace videotools::content
