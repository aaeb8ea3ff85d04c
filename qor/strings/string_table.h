#pragma once

#include "qor/core/ascii_case.h"
#include "qor/core/byte_patch.h"
// The game's string table ("qor.csf"): every text shown to a player, kept
// under labels such as "GUIBrief.c:Kills". Labels are looked up without regard
// to ASCII letter case; the first label of a name wins.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qor::strings {

// Label names are looked up without regard to ASCII letter case.
using LabelNameHash = CaseFreeHash;
using LabelNameEqual = CaseFreeEqual;

class StringTable {
public:
    struct Entry {
        std::u16string text; // decoded, white space tidied
        std::string extra;   // the record's extra value as stored; empty if none
    };
    struct Label {
        std::string name; // exactly as stored
        std::vector<Entry> strings;
    };

    std::uint32_t version = 0;
    std::uint32_t language = 0;    // 0 when the file's version has none
    std::uint32_t labelCount = 0;  // as the header states it
    std::uint32_t stringCount = 0; // as the header states it
    std::uint64_t stringsRead = 0; // strings actually read
    std::vector<Label> labels;     // file order; equal names all kept
    // Name to position in `labels`: the first label of each name. Keys view
    // the names inside `labels`.
    std::unordered_map<std::string_view, std::uint32_t, LabelNameHash, LabelNameEqual> index;

    StringTable() = default;
    // Parses a whole string file; throws qor::FormatError ("csf: ...").
    StringTable(const std::uint8_t* data, std::size_t size);
    StringTable(StringTable&&) noexcept = default;
    StringTable& operator=(StringTable&&) noexcept = default;
    // The index views the labels' own names, so a copy would point into the
    // original.
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

    // Reads the file, lets the content packs rewrite it, then parses it.
    static StringTable load(const std::filesystem::path& path, const BytePatch& patch = {});

    // The first label of that name in any letter case, or null.
    const Label* find(std::string_view label) const noexcept;
    // The text of the label's first string; no value when the label is absent
    // or has no strings. The view lives as long as the table.
    std::optional<std::u16string_view> text(std::string_view label) const noexcept;

private:
    void buildIndex();
    std::size_t indexedCount_ = 0;
};

} // namespace qor::strings
