#include "qor/tables/sound_set_db.h"

#include "qor/audio/sound_names.h"
#include "qor/core/files.h"
#include "qor/crypto/cipher.h"
#include "qor/tables/word_scanner.h"

namespace qor::things {

const std::array<std::string_view, 18> soundEventNames{
    "LISTEN_SOUND",
    "TAUNT_SOUND",
    "THREATEN_SOUND",
    "IDLE_SOUND",
    "ENGAGE_SOUND",
    "MELEE_ATTACK_INIT_SOUND",
    "MELEE_ATTACK_SOUND",
    "MELEE_ATTACK_HITTING_SOUND",
    "MELEE_ATTACK_MISSING_SOUND",
    "MISSILE_ATTACK_INIT_SOUND",
    "MISSILE_ATTACK_SOUND",
    "FLEE_SOUND",
    "RETREAT_SOUND",
    "SPELL_INIT_SOUND",
    "DIE_SOUND",
    "INJURED_SOUND",
    "RECOGNIZE_SOUND",
    "MOVE_SOUND",
};

namespace {

bool isSeparator(char c) noexcept {
    return c == '\0' || c == ' ' || (c >= '\t' && c <= '\r');
}

bool isEnd(std::string_view word) noexcept {
    return word.size() == 3 && (word[0] == 'E' || word[0] == 'e') && (word[1] == 'N' || word[1] == 'n') &&
           (word[2] == 'D' || word[2] == 'd');
}

// Words separated by NUL and white space, with "//" line comments.
using Words = WordScanner<isSeparator, true>;

} // namespace

SoundSetDb::SoundSetDb(const void* data, std::size_t size) {
    parse(std::string_view(static_cast<const char*>(data), size));
    buildIndex();
}

void SoundSetDb::parse(std::string_view text) {
    Words words(text);
    std::string_view word;
    while (words.next(word)) {
        SoundSet set;
        set.name = std::string(word);
        while (words.next(word)) {
            // No event is named "end" in any letter case, so a closing word
            // written in small letters still closes the set.
            if (isEnd(word))
                break;
            std::size_t slot = 0;
            for (std::size_t i = 0; i < soundEventNames.size(); ++i) {
                if (word == soundEventNames[i]) {
                    slot = i + 1;
                    break;
                }
            }
            if (slot == 0) {
                // An unknown event loses only its own line; the sets after it
                // are still read.
                words.skipLine();
                continue;
            }
            std::string_view sound;
            if (!words.next(sound))
                break;
            set.sounds[slot] = audio::soundId(sound).value_or(0);
        }
        records.push_back(std::move(set));
    }
}

void SoundSetDb::buildIndex() {
    index.clear();
    index.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        index.insert_or_assign(std::string_view(records[i].name), static_cast<std::uint32_t>(i));
    indexedCount = records.size();
}

const SoundSet* SoundSetDb::find(std::string_view name) const noexcept {
    if (indexedCount == records.size()) {
        const auto it = index.find(name);
        return it == index.end() ? nullptr : &records[it->second];
    }
    for (auto r = records.rbegin(); r != records.rend(); ++r)
        if (r->name == name)
            return &*r;
    return nullptr;
}

SoundSetDb loadSoundSetDb(const std::filesystem::path& path, const BytePatch& patch, const StockKeys& keys) {
    std::vector<std::uint8_t> bytes = readFile(path, kMaxGameFileBytes);
    gameFileCipher(kSoundSetKey, keys).decipher(bytes.data(), bytes.size());
    if (patch)
        patch(bytes);
    return SoundSetDb(bytes.data(), bytes.size());
}

} // namespace qor::things
