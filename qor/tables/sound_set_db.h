#pragma once
// Monster sound sets ("soundset.bin"): for each of 18 events of a monster's
// life, the stock sound it makes. Sets are found by their exact name.

#include <array>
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

// The file's event names; the event of slot k (1 to 18) is entry k - 1.
extern const std::array<std::string_view, 18> soundEventNames;

struct SoundSet {
    std::string name;
    // sounds[k] is the stock sound number of event k (1 to 18); 0 is no
    // sound. sounds[0] is never set.
    std::array<std::uint32_t, 19> sounds{};
};

class SoundSetDb {
public:
    std::vector<SoundSet> records; // file order; equal names all kept
    // Last record of each name, letter case counting. Keys view the records'
    // names.
    std::unordered_map<std::string_view, std::uint32_t> index;
    std::uint64_t indexedCount = ~std::uint64_t{0};

    SoundSetDb() = default;
    // Parses the deciphered text. Never fails on content.
    SoundSetDb(const void* data, std::size_t size);
    SoundSetDb(SoundSetDb&&) noexcept = default;
    SoundSetDb& operator=(SoundSetDb&&) noexcept = default;
    SoundSetDb(const SoundSetDb&) = delete;
    SoundSetDb& operator=(const SoundSetDb&) = delete;

    // The last set of exactly that name, or null.
    const SoundSet* find(std::string_view name) const noexcept;

private:
    void parse(std::string_view text);
    void buildIndex();
};

// Reads and deciphers the file, lets the content packs patch the text, then
// parses it. Passes on file and cipher errors.
// `keys`: the key table to decipher with, by default the installed one.
SoundSetDb loadSoundSetDb(const std::filesystem::path& path, const BytePatch& patch = {}, const StockKeys& keys = {});

} // namespace qor::things
