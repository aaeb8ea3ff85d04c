#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace qor::things {
class ThingDb;
class ModifierDb;
struct ThingType;
} // namespace qor::things
namespace qor::strings {
class StringTable;
}
namespace qor::client {
class World;
}

namespace qorsdl {

class ThingArt;

// The display names of items and the texts every item screen shares.
class ItemNames {
public:
    enum BookKind : std::uint8_t { SpellBook = 1, FieldGuide = 2, AbilityBook = 4 };
    using Request = std::function<void(std::uint16_t id, std::uint8_t kind)>;

    ItemNames(const qor::things::ThingDb& things, ThingArt& art, const qor::things::ModifierDb& modifiers,
              const qor::strings::StringTable* strings);

    // The UTF-8 text of a key; with a section, "section:key" when the key
    // alone is missing.
    std::string text(std::string_view key, const char* section = nullptr) const;
    // The one-line name of an item; may ask the host once for a book's
    // contents through `request`.
    std::string tooltip(std::uint16_t id, std::uint16_t type, const std::array<std::uint8_t, 4>& modifiers,
                        const qor::client::World& world, const Request& request);
    // A new live session: item ids start over, so every book may be asked for again.
    void clearRequested() { requested_.clear(); }
    const std::set<std::uint16_t>& requested() const { return requested_; }

private:
    const qor::things::ThingDb& things_;
    ThingArt& art_;
    const qor::things::ModifierDb& modifiers_;
    const qor::strings::StringTable* strings_;
    std::set<std::uint16_t> requested_;
};

// A type's display name: its PRETTYNAME key, else "thing.db:<name>PrettyName"
// for a type with a weight; empty without a table or a text.
std::string prettyName(const qor::things::ThingType& type, const qor::strings::StringTable* strings);
// Replaces the conversions of a translated format, in order, by ready-made
// texts; inserted text is never scanned.
std::string fillPlaceholders(std::string format, const std::string* arguments, std::size_t count);
// Two decimals, as the identify page writes damage.
std::string formatHundredths(float value);

} // namespace qorsdl
