#pragma once
// Game files made in memory for the tests of the record tree, rows and
// links: each table parsed from its text by the game's own reader, the
// string table from a written file, the sound bag from files in a folder.

#include "qorcontent/gamefiles/game_files.h"

#include "testdata/sound_bag_writer.h"
#include "testdata/string_table_writer.h"
#include "testdata/temp_folder.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace records_test {

using videotools::content::GameFiles;

inline void setModifiers(GameFiles& files, std::string_view text) {
    files.modifiers.emplace(text);
}

inline void setGameData(GameFiles& files, std::string_view text) {
    files.gameData.emplace(text);
}

// Both readings of one monster.bin text.
inline void setMonsters(GameFiles& files, std::string_view text) {
    files.soloMonsters.emplace(text.data(), text.size(), true);
    files.arenaMonsters.emplace(text.data(), text.size(), false);
}

inline void setSoundSets(GameFiles& files, std::string_view text) {
    files.soundSets.emplace(text.data(), text.size());
}

struct Text {
    std::u16string text;
    std::string speech; // empty: none
};

struct Label {
    std::string name;
    std::vector<Text> texts;
};

inline void setStrings(GameFiles& files, const std::vector<Label>& labels) {
    std::uint32_t strings = 0;
    for (const Label& l : labels)
        strings += static_cast<std::uint32_t>(l.texts.size());
    qor::testdata::CsfWriter csf(3, static_cast<std::uint32_t>(labels.size()), strings);
    for (const Label& l : labels) {
        csf.label(l.name, static_cast<std::uint32_t>(l.texts.size()));
        for (const Text& t : l.texts) {
            if (t.speech.empty())
                csf.text(t.text);
            else
                csf.units(qor::testdata::kCsfPlainExtraTag, std::vector<std::uint16_t>(t.text.begin(), t.text.end()))
                    .extra(t.speech);
        }
    }
    files.strings.emplace(csf.out.b.data(), csf.out.b.size());
}

// One entry of a sound bag: its bytes as stored and the index's fields.
struct Sample {
    std::string name;
    std::uint32_t rate = 22050;
    std::uint32_t flags = 4;
    std::uint32_t blockSize = 0;
    std::vector<std::uint8_t> bytes;
    // The size the index claims; the bytes' own size when absent.
    std::optional<std::uint32_t> claimedSize;
};

inline std::vector<std::uint8_t> pcmBytes(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> out;
    for (const std::int16_t s : samples) {
        out.push_back(static_cast<std::uint8_t>(s & 0xFF));
        out.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
    }
    return out;
}

// Writes Audio.bag and Audio.idx into `folder` and opens them.
inline void setAudio(GameFiles& files, const qor::testdata::TempFolder& folder, const std::vector<Sample>& samples) {
    std::vector<std::uint8_t> bag;
    std::vector<qor::testdata::SoundIndexEntry> entries;
    for (const Sample& s : samples) {
        const auto offset = static_cast<std::uint32_t>(bag.size());
        bag.insert(bag.end(), s.bytes.begin(), s.bytes.end());
        entries.push_back({s.name, offset, s.claimedSize.value_or(static_cast<std::uint32_t>(s.bytes.size())), s.rate,
                           s.flags, s.blockSize});
    }
    folder.write("Audio.bag", bag);
    folder.write("Audio.idx", qor::testdata::soundIndexOf(0, 2, entries));
    files.audio = std::make_shared<qor::audio::AudioBag>(qor::audio::openAudioBag(folder.path()));
}

} // namespace records_test
