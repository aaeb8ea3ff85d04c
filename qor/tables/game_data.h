#pragma once
// The game's rule numbers ("gamedata.bin"): named lists of numbers, where a
// name may also be given for solo games only (SOLO) or arena games only
// (ARENA). A question names an entry and the flags of the game asked about and
// gets the values of the last entry of that name that applies to such a game:
// game flags 0x800 or 0x200000 rule out ARENA entries, 0x2000 SOLO entries.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "qor/core/byte_patch.h"
#include "qor/crypto/key_table.h"

namespace qor::things {

// FNV-1a over the name with 'a' to 'z' taken as 'A' to 'Z'.
std::uint64_t nameHash(std::string_view name) noexcept;
// Same length and equal bytes after 'a' to 'z' are taken as 'A' to 'Z'.
bool namesEqual(std::string_view a, std::string_view b) noexcept;

// A name prepared for repeated questions, normally a static object of the
// asking code. Its cache remembers where the answer lies in the table it was
// last used with; used with another table it resolves again.
struct GameDataKey {
    std::string_view name;
    // Generation of that table in the high half; its slot of the name plus
    // one, or 0 when the name was absent, in the low half.
    std::atomic<std::uint64_t> cache{0};

    constexpr explicit GameDataKey(std::string_view keyName) noexcept : name(keyName) {}
};

class GameData {
public:
    struct Entry {
        std::string name;          // as written
        std::vector<float> values; // at most 255
        std::int32_t kind = 0;     // 0 every game, 1 SOLO, 2 ARENA
    };
    struct IndexNode {
        std::vector<std::uint32_t> positions; // entries of the name, in file order
        std::uint32_t slot = 0;               // row of the name in `choices`
    };
    struct NameHasher {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept { return nameHash(name); }
    };
    struct NameEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const noexcept { return namesEqual(a, b); }
    };

    std::vector<Entry> entries;
    // Keys view the names inside `entries`.
    std::unordered_map<std::string_view, IndexNode, NameHasher, NameEqual> index;
    // Per name, the position of the answer for each selector (bit 1: no
    // ARENA entries, bit 2: no SOLO entries); -1 for none.
    std::vector<std::array<std::int32_t, 4>> choices;
    std::uint32_t generation = 0;
    std::uint64_t indexedCount = 0;

    GameData() = default;
    // Parses the deciphered text. Never fails on content.
    explicit GameData(std::string_view text);
    GameData(GameData&&) noexcept = default;
    GameData& operator=(GameData&&) noexcept = default;
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    // The values of the chosen entry, or null.
    const std::vector<float>* find(std::string_view name, std::uint32_t gameFlags) const noexcept;
    // The same through a key, whose cache it updates.
    const std::vector<float>* findByKey(GameDataKey& key, std::uint32_t gameFlags) const noexcept;
    // As for a game without SOLO entries.
    const std::vector<float>* findNoSolo(std::string_view name) const noexcept;
    // Number i of findNoSolo's answer; 0 when there is none.
    float numberNoSolo(std::string_view name, std::size_t i) const noexcept;

private:
    void parse(std::string_view text);
    void buildIndex();
};

// Number i of the answer; 0 for a null table, no answer or i out of range.
float gameNumber(const GameData* table, std::string_view name, std::uint32_t gameFlags, std::size_t i) noexcept;
float gameNumberByKey(const GameData* table, GameDataKey& key, std::uint32_t gameFlags, std::size_t i) noexcept;

// Reads and deciphers the file, lets the content packs patch the text, then
// parses it. Passes on file and cipher errors; a file over kMaxGameFileBytes
// is refused before it is read.
// `keys`: the key table to decipher with, by default the installed one.
GameData loadGameData(const std::filesystem::path& path, const BytePatch& patch = {}, const StockKeys& keys = {});

} // namespace qor::things
