#pragma once

// The shared services of the windows, passed by value: the pointers are
// shared, never owned.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qor::things {
class ThingDb;
}
namespace qor::strings {
class StringTable;
}

namespace qorsdl {
class SpriteCache;
class Font;
} // namespace qorsdl

namespace qorsdl::gui {

struct Resources {
    const qor::things::ThingDb* things = nullptr; // its named images name the interface's images
    SpriteCache* sprites = nullptr;
    Font* font = nullptr;                               // may be null: no text is drawn
    const qor::strings::StringTable* strings = nullptr; // may be null: keys stand for their texts
    std::function<void(std::uint32_t)> playSound;       // may be empty

    // The text to show for a key: the key itself without a table, the key's
    // text, else (for a key without a colon and a section) the text of
    // "section:key", else the key.
    std::string text(std::string_view key, std::string_view section) const;
    // A window's key looked up: empty for an empty key, the key itself
    // without a table, the key's text, else empty.
    std::string lookUp(std::string_view key) const;
};

} // namespace qorsdl::gui
