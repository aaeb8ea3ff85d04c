#pragma once

// The catalogue of everything that can be placed on a map: one entry per
// thing type, filed under a default folder, with what the search and the
// category rules test kept at hand so that neither reads the type's text
// lines again.

#include "qor/things/things_fwd.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::strings {
class StringTable;
}
namespace qor::things {
class ModifierDb;
}

namespace qor::mapedit {

class TypePalette {
public:
    struct Entry {
        std::uint64_t typeIndex = 0;
        std::string name;
        std::string prettyName; // UTF-8; filled by describe
        std::string folder;
        std::uint32_t classBits = 0;
        std::vector<std::string> subclasses; // upper case, in the line's order
        std::string xfer;                    // "DefaultXfer" without an XFER line
        bool hasImage = false;

        // Every word of the query occurs in the entry's search text; an empty
        // alternative name searches the display name.
        bool matches(std::string_view query, std::string_view altName = {}) const;
    };

    std::vector<Entry> entries;       // thing database order: entry i is type i
    std::vector<std::string> folders; // used folders and their ancestors, in folderLess order

    explicit TypePalette(const things::ThingDb& things);

    // Fills every entry's display name; either table may be absent.
    void describe(const things::ThingDb& things, const strings::StringTable* strings,
                  const things::ModifierDb* modifiers);

    // The first entry of exactly that name (case counts), or null.
    const Entry* find(std::string_view name) const;
    // The entries of the folder (and of its subfolders), in entries order.
    std::vector<const Entry*> inFolder(std::string_view folder, bool withSubfolders) const;
};

// The folder a type is filed under when the user has no say.
std::string defaultFolder(const things::ThingType& type);
// The type's SUBCLASS words, upper case, NULL left out.
std::vector<std::string> subclassWords(const things::ThingType& type);
// Whether the type carries a menu icon with an image.
bool typeHasImage(const things::ThingType& type);
// The text the user sees for the type (UTF-8); empty when the tables give
// none.
std::string typeDisplayName(const things::ThingType& type, const strings::StringTable* strings,
                            const things::ModifierDb* modifiers);
// The names of the types that can be carried, in byte order.
std::vector<std::string> pickupTypeNames(const things::ThingDb& things);
// The browser's order of folders: by top folder, a folder before its
// subfolders, "Other" last among its siblings.
bool folderLess(std::string_view a, std::string_view b);

} // namespace qor::mapedit
