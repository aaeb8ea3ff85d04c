#pragma once
// The names that string arguments of builtins refer to: the kinds of name,
// the table of which argument of which builtin names which kind, the list of
// the names of one kind (ValueSet) with its matching rules, and the shared
// array of lists (NameLists) the compiler's checks and the editor's
// completion read. A published list is immutable and may be read from any
// thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qor::things {
class ThingDb;
class ModifierDb;
} // namespace qor::things
namespace qor::strings {
class StringTable;
}

namespace qor::script {

using RefKind = std::uint8_t;
inline constexpr std::size_t kRefKindCount = 17;

// "effect", "sound", ...; "value" from 17 up.
std::string_view refKindName(RefKind kind) noexcept;
// The heading of a kind's list; "Values" from 17 up.
std::string_view refListTitle(RefKind kind) noexcept;
// The map's own elements: objects, waypoints and the three kinds of group.
constexpr bool isMapElementKind(RefKind kind) noexcept {
    return kind >= 12 && kind <= 16;
}

struct RefArgument {
    std::string_view builtin;
    std::uint8_t argument = 0; // 0 for the first
    RefKind kind = 0;
};

// The kind that argument `argumentPosition` of builtin number `builtin` names, or none.
std::optional<RefKind> argumentRefKind(unsigned builtin, std::size_t argumentPosition);

enum class MatchMode : std::uint8_t {
    exact = 0,
    caseless = 1,  // compared after asciiLower
    qualified = 2, // exact; a name with a colon is looked up among the aliases only
};

// Only the bytes 'A' to 'Z' change.
std::string asciiLower(std::string_view text);

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using TextIndex = std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>>;

class ValueSet {
public:
    struct Entry {
        std::string name;   // as a script writes it
        std::string detail; // shown beside the name; may be empty
        std::int32_t value = -1;
        std::vector<std::string> aliases;
    };

    RefKind kind = 0;
    MatchMode matchMode = MatchMode::exact;
    std::vector<Entry> entries; // in entryBefore order
    std::vector<std::string> lowerNames;
    std::vector<std::string> lowerDetails;
    TextIndex nameIndex;
    TextIndex aliasIndex;                                   // qualified lists only
    std::vector<std::pair<std::string, std::string>> notes; // lowered name, note

    ValueSet() = default;
    ValueSet(RefKind kind, MatchMode matchMode, std::vector<Entry> entries);

    const Entry* find(std::string_view name) const;
    std::string key(std::string_view name) const;
    void addNote(std::string_view name, std::string note);
    std::optional<std::string_view> note(std::string_view name) const;
};

// Case ignored first, then capitals first; bytes compare unsigned.
bool entryBefore(const ValueSet::Entry& a, const ValueSet::Entry& b);

// One list per kind 0 to 16; a null slot and an empty list both mean "nothing
// to check or offer".
using NameLists = std::array<std::shared_ptr<const ValueSet>, kRefKindCount>;

// Moves `set` into its kind's slot (kinds 0 to 16; others throw
// std::invalid_argument), leaving `set` empty.
void publishList(NameLists& lists, ValueSet& set);
std::shared_ptr<const ValueSet> listOf(const NameLists& lists, RefKind kind);
std::shared_ptr<const ValueSet> nonEmptyList(const NameLists& lists, RefKind kind);

// What the editor's object palette says of one thing type: the text it shows
// for the type (empty when the tables give none), the folder it files the type
// under and the type's class bits. The editor builds the palette; the lists
// only read these.
struct PaletteType {
    std::string displayName;
    std::string folder;
    std::uint32_t classBits = 0;
};

// What the game-data lists are built from; each may be absent. The palette
// holds one entry per thing type, by the type's index, and is read only with
// the thing database it was built from.
struct NameSources {
    const qor::things::ThingDb* things = nullptr;
    const qor::strings::StringTable* strings = nullptr;
    const qor::things::ModifierDb* modifiers = nullptr;
    const std::vector<PaletteType>* palette = nullptr;
};

// What the compiler checks name arguments against (its CompileOptions).
struct MapNameReferences {
    NameLists lists;
};

} // namespace qor::script
