#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qor::mapedit {

// What the editor knows about a map beyond the map file, kept beside it in a
// small JSON file with the extension ".qxe".
struct Sidecar {
    std::int32_t formatVersion = 1;
    std::string origin;       // the map the document was first opened from
    bool originStock = false; // whether that map is one of the stock game's
    std::uint32_t revision = 0;
    // Every other field: decoded key -> raw JSON text of its value, written back
    // byte for byte. Keys are ordered bytewise, a prefix first.
    std::map<std::string, std::string, std::less<>> extra;

    // The decoded text of a field of `extra` whose value is a JSON string;
    // none when the key is missing or its value is no readable string.
    std::optional<std::string> text(std::string_view key) const;
    // Stores a text field of `extra`, adding or replacing it.
    void setText(const std::string& key, std::string_view text);
};

// The sidecar's file text: one member a line, indented by two spaces.
std::string writeSidecar(const Sidecar& sidecar);

// Reads a sidecar's text. Throws qor::FormatError ("sidecar: <problem> at <offset>")
// on malformed text; nothing partial is returned. Also serves as a lenient reader
// of flat JSON objects (unknown members land in `extra`).
Sidecar readSidecar(std::string_view text);

} // namespace qor::mapedit
