#include "qor/tables/game_data.h"

#include "qor/core/ascii_case.h"

#include "qor/core/rounding.h"
#include "qor/tables/text_numbers.h"

#include "qor/core/files.h"
#include "qor/crypto/cipher.h"
#include "qor/tables/word_scanner.h"

namespace qor::things {

namespace {

constexpr std::uint32_t kNoArenaFlags = 0x800 | 0x200000;
constexpr std::uint32_t kNoSoloFlags = 0x2000;
constexpr std::size_t kMaxValues = 255;

// Every table built takes the next number, so a key resolved against one table
// never matches another. 0 belongs to no table.
std::atomic<std::uint32_t> nextGeneration{1};

unsigned selector(std::uint32_t flags) noexcept {
    return ((flags & kNoSoloFlags) ? 2u : 0u) | ((flags & kNoArenaFlags) ? 1u : 0u);
}

bool eligible(std::int32_t kind, unsigned sel) noexcept {
    if (kind == 2 && (sel & 1))
        return false;
    if (kind == 1 && (sel & 2))
        return false;
    return true;
}

bool isSpace(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isValueSeparator(char c) noexcept {
    return c == '\0' || isSpace(c) || c == ',';
}

using qor::equalsIgnoringCase;

// White-space separated tokens with "//" line comments, and the values text
// of an entry.
class Tokens : public WordScanner<isSpace, true> {
public:
    using WordScanner::WordScanner;

    // The values text: from the reading position up to the next ';', which is
    // passed. It also ends before a line whose first word is not a number, so
    // that an entry missing its ';' does not take in the entries after it; the
    // reading position then rests at the start of that line.
    std::string_view values() {
        const std::size_t start = pos_;
        for (std::size_t i = pos_; i < text_.size(); ++i) {
            if (text_[i] == ';') {
                pos_ = i + 1;
                return text_.substr(start, i - start);
            }
            if (text_[i] == '\n' && !lineContinuesValues(i + 1)) {
                pos_ = i + 1;
                return text_.substr(start, i - start);
            }
        }
        pos_ = text_.size();
        return text_.substr(start);
    }

    void rewindTo(const char* at) { pos_ = static_cast<std::size_t>(at - text_.data()); }

private:
    bool lineContinuesValues(std::size_t i) const {
        while (i < text_.size() && text_[i] != '\n' && isValueSeparator(text_[i]))
            ++i;
        if (i >= text_.size() || text_[i] == '\n' || text_[i] == ';')
            return true;
        std::size_t end = i;
        while (end < text_.size() && !isValueSeparator(text_[end]) && text_[end] != ';')
            ++end;
        std::size_t used = 0;
        leadingFloat(text_.substr(i, end - i), &used);
        return used > 0;
    }
};

} // namespace

// FNV-1a over the name with 'a' to 'z' folded to capitals; other bytes as
// they are.
std::uint64_t nameHash(std::string_view name) noexcept {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        h ^= (b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - 0x20) : b;
        h *= 0x100000001b3ull;
    }
    return h;
}

bool namesEqual(std::string_view a, std::string_view b) noexcept {
    return qor::equalsIgnoringCase(a, b);
}

GameData::GameData(std::string_view text) {
    // Numbers must read the same on every thread, whatever its rounding.
    RoundingScope nearest(false);
    parse(text);
    buildIndex();
}

void GameData::parse(std::string_view text) {
    // The cipher pads the file with zero bytes to whole blocks. They are no
    // token; without them a word that ends the text counts like any other.
    while (!text.empty() && text.back() == '\0')
        text.remove_suffix(1);
    Tokens tokens(text);
    std::string_view token;
    for (;;) {
        std::int32_t kind = 0;
        if (!tokens.next(token))
            return;
        for (;;) {
            if (token[0] == '#') {
                tokens.skipLine();
                kind = 0;
            } else if (equalsIgnoringCase(token, "SOLO")) {
                kind = 1;
            } else if (equalsIgnoringCase(token, "ARENA")) {
                kind = 2;
            } else {
                break;
            }
            if (!tokens.next(token))
                return;
        }
        Entry& entry = entries.emplace_back();
        entry.name = std::string(token);
        entry.kind = kind;
        // A last name with no separator after it stays, as an entry without
        // numbers.
        std::string_view separator;
        if (!tokens.next(separator))
            return;
        // "Name =1;": the numbers written straight after the equals sign
        // belong to this entry.
        if (separator.size() > 1 && separator[0] == '=' && separator[1] != '=')
            tokens.rewindTo(separator.data() + 1);
        const std::string_view values = tokens.values();
        std::size_t i = 0;
        while (i < values.size() && entry.values.size() < kMaxValues) {
            while (i < values.size() && isValueSeparator(values[i]))
                ++i;
            if (i >= values.size())
                break;
            const std::size_t start = i;
            while (i < values.size() && !isValueSeparator(values[i]))
                ++i;
            entry.values.push_back(leadingFloat(values.substr(start, i - start)));
        }
    }
}

void GameData::buildIndex() {
    index.clear();
    choices.clear();
    for (std::size_t p = 0; p < entries.size(); ++p) {
        auto [it, added] = index.try_emplace(std::string_view(entries[p].name));
        if (added) {
            it->second.slot = static_cast<std::uint32_t>(choices.size());
            choices.emplace_back();
        }
        it->second.positions.push_back(static_cast<std::uint32_t>(p));
    }
    for (const auto& [name, node] : index) {
        auto& row = choices[node.slot];
        for (unsigned s = 0; s < 4; ++s) {
            row[s] = -1;
            for (auto p = node.positions.rbegin(); p != node.positions.rend(); ++p) {
                if (eligible(entries[*p].kind, s)) {
                    row[s] = static_cast<std::int32_t>(*p);
                    break;
                }
            }
        }
    }
    generation = nextGeneration.fetch_add(1);
    indexedCount = entries.size();
}

const std::vector<float>* GameData::find(std::string_view name, std::uint32_t gameFlags) const noexcept {
    const unsigned sel = selector(gameFlags);
    if (indexedCount == entries.size()) {
        const auto it = index.find(name);
        if (it == index.end())
            return nullptr;
        const auto& positions = it->second.positions;
        for (auto p = positions.rbegin(); p != positions.rend(); ++p)
            if (eligible(entries[*p].kind, sel))
                return &entries[*p].values;
        return nullptr;
    }
    for (auto e = entries.rbegin(); e != entries.rend(); ++e)
        if (namesEqual(e->name, name) && eligible(e->kind, sel))
            return &e->values;
    return nullptr;
}

const std::vector<float>* GameData::findByKey(GameDataKey& key, std::uint32_t gameFlags) const noexcept {
    if (indexedCount != entries.size())
        return find(key.name, gameFlags);
    std::uint64_t cache = key.cache.load(std::memory_order_relaxed);
    if ((cache >> 32) != generation) {
        const auto it = index.find(key.name);
        cache = (std::uint64_t{generation} << 32) | (it == index.end() ? 0u : it->second.slot + 1u);
        key.cache.store(cache, std::memory_order_relaxed);
    }
    const auto slot = static_cast<std::uint32_t>(cache);
    if (slot == 0)
        return nullptr;
    const std::int32_t p = choices[slot - 1][selector(gameFlags)];
    return p < 0 ? nullptr : &entries[static_cast<std::size_t>(p)].values;
}

const std::vector<float>* GameData::findNoSolo(std::string_view name) const noexcept {
    return find(name, kNoSoloFlags);
}

namespace {
float element(const std::vector<float>* values, std::size_t i) noexcept {
    return values && i < values->size() ? (*values)[i] : 0.0f;
}
} // namespace

float GameData::numberNoSolo(std::string_view name, std::size_t i) const noexcept {
    return element(findNoSolo(name), i);
}

float gameNumber(const GameData* table, std::string_view name, std::uint32_t gameFlags, std::size_t i) noexcept {
    return table ? element(table->find(name, gameFlags), i) : 0.0f;
}

float gameNumberByKey(const GameData* table, GameDataKey& key, std::uint32_t gameFlags, std::size_t i) noexcept {
    return table ? element(table->findByKey(key, gameFlags), i) : 0.0f;
}

GameData loadGameData(const std::filesystem::path& path, const BytePatch& patch, const StockKeys& keys) {
    std::vector<std::uint8_t> bytes = readFile(path, kMaxGameFileBytes);
    gameFileCipher(kGameDataKey, keys).decipher(bytes.data(), bytes.size());
    if (patch)
        patch(bytes);
    return GameData(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace qor::things
