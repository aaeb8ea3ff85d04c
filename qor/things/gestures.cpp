#include "qor/things/thing_db.h"

#include <algorithm>

namespace qor::things {

namespace {

bool phonemesEqual(const std::vector<Phoneme>& phonemes, std::span<const std::uint8_t> sequence, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (static_cast<std::uint8_t>(phonemes[i]) != sequence[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

bool ThingDb::someSpellBeginsWith(std::span<const std::uint8_t> spoken) const {
    for (std::size_t position = 0; position < spells.size(); ++position) {
        if (spellIdAt(position) == 0) {
            continue;
        }
        const std::vector<Phoneme>& phonemes = spells[position].phonemes;
        if (phonemes.size() >= spoken.size() && phonemesEqual(phonemes, spoken, spoken.size())) {
            return true;
        }
    }
    return false;
}

void ThingDb::addGesture(GestureSequence& sequence, std::uint8_t gesture) const {
    if (!sequence) {
        return;
    }
    if (gesture <= 8) {
        sequence->push_back(gesture);
        if (someSpellBeginsWith(*sequence)) {
            return;
        }
    }
    sequence.reset();
}

std::uint32_t ThingDb::spellByGestures(std::span<const std::uint8_t> sequence) const {
    std::uint32_t found = 0;
    for (std::size_t position = 0; position < spells.size(); ++position) {
        const std::vector<Phoneme>& phonemes = spells[position].phonemes;
        if (phonemes.size() == sequence.size() && phonemesEqual(phonemes, sequence, sequence.size())) {
            found = spellIdAt(position);
        }
    }
    return found;
}

} // namespace qor::things
