#include "qor/audio/audio_bag_writer.h"

#include "qor/audio/audio_bag.h"
#include "qor/audio/ima_adpcm_encoder.h"
#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "testdata/fixture_game.h"
#include "testdata/sound_bag_writer.h"
#include "testdata/sound_files.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace qor::audio {
namespace {

using namespace qor::testdata;
namespace fs = std::filesystem;

template <typename E>
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "(no error)";
}

// A source pair of three 16-bit samples, and a folder for the target.
struct Pair {
    TempFolder folder{"qor-audio-writer"};
    SoundBagFiles files = soundBagOf({{"fireball", 22050, squareWave(300, 20, 9000)},
                                      {"Thunder", 11025, squareWave(50, 10, 100)},
                                      {"quiet", 22050, {}}});
    fs::path bag = folder.write("game/Audio.bag", files.bag);
    fs::path idx = folder.write("game/Audio.idx", files.index);
    AudioIndex index = readAudioIndex(files.index);
    fs::path outBag = folder / "out/Audio.bag";
    fs::path outIdx = folder / "out/Audio.idx";
    Pair() { fs::create_directories(folder / "out"); }

    void write(const std::vector<SampleReplacement>& r) { writeAudioBag(bag, index, r, outBag, outIdx); }
    std::vector<fs::path> outFiles() const {
        std::vector<fs::path> names;
        for (const auto& e : fs::directory_iterator(folder / "out"))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST(AudioIndexFile, BytesRoundTripAndAgreeWithTheGamesReader) {
    const std::vector<SoundIndexEntry> entries = {
        {std::string("boom\0junk\x01\x02", 12), 0, 10, 22050, 12, 512},
        {std::string("sixteen_letters!", 16), 10, 4, 11025, 13, 1024},
        {"", 3, 0, 0, 0, 0},
    };
    for (std::uint32_t format : {1U, 2U}) {
        const std::vector<std::uint8_t> bytes = soundIndexOf(0xDEADBEEF, format, entries);
        const AudioIndex index = readAudioIndex(bytes);
        EXPECT_EQ(index.firstWord, 0xDEADBEEF);
        EXPECT_EQ(encodeAudioIndex(index), bytes) << format;
        ASSERT_EQ(index.entries.size(), 3u);
        EXPECT_EQ(index.entries[0].name, "boom");
        EXPECT_EQ(index.entries[1].name, "sixteen_letters!");
        std::uint32_t layout = 0;
        const std::vector<AudioBag::Entry> game = parseAudioIndex(bytes, layout);
        ASSERT_EQ(game.size(), index.entries.size());
        for (std::size_t i = 0; i < game.size(); ++i) {
            EXPECT_EQ(game[i].name, index.entries[i].name);
            EXPECT_EQ(game[i].offset, index.entries[i].offset);
            EXPECT_EQ(game[i].length, index.entries[i].size);
            EXPECT_EQ(game[i].sampleRate, index.entries[i].sampleRate);
            EXPECT_EQ(game[i].flags, index.entries[i].flags);
            EXPECT_EQ(game[i].blockSize, index.entries[i].blockSize);
        }
    }

    // A renamed entry is written as its name padded with zeros.
    AudioIndex renamed = readAudioIndex(soundIndexOf(0, 2, entries));
    renamed.entries[0].name = "bang";
    EXPECT_EQ(encodeAudioIndex(renamed)[12 + 4], 0);
    renamed.entries[0].name = "sixteen_letters?";
    EXPECT_EQ(errorOf<std::length_error>([&] { encodeAudioIndex(renamed); }),
              "Audio.idx: a sample name longer than 15 characters: sixteen_letters?");
}

TEST(AudioIndexFile, MalformedIndexes) {
    std::vector<std::uint8_t> twoOfFormatOne = soundIndexOf(0, 1, {{"a"}, {"b"}});
    ASSERT_EQ(twoOfFormatOne.size(), 12u + 64u);
    twoOfFormatOne.pop_back();
    std::vector<std::uint8_t> extra = soundIndexOf(0, 2, {{"a"}});
    extra.push_back(0);
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string error;
    };
    const std::vector<Case> cases = {
        {twoOfFormatOne, "Audio.idx: implausible sample count 2 at offset 12"},
        {extra, "Audio.idx: bytes after the last entry at offset 48"},
        {soundIndexOf(0, 2, {}, 0xFFFFFFFF), "Audio.idx: implausible sample count 4294967295 at offset 12"},
        {{1, 2, 3, 4, 5}, "Audio.idx: unexpected end of data (need 4 bytes, have 1) at offset 4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf<FormatError>([&] { readAudioIndex(c.bytes); }), c.error);
}

TEST(AudioIndexFile, FindIgnoresCaseAndTheLastExtension) {
    const AudioIndex index = readAudioIndex(soundIndexOf(0, 2, {{"fireball"}, {"FIREBALL.WAV"}, {"Fireball"}}));
    EXPECT_EQ(findIndexEntry(index, "Fireball.wav"), 0u);
    EXPECT_EQ(findIndexEntry(index, "FIREBALL.WAV.bak"), 1u);
    EXPECT_EQ(findIndexEntry(index, "fire"), std::nullopt);
    EXPECT_EQ(findIndexEntry(index, "fireballs.wav"), std::nullopt);
}

TEST(AudioBagWriter, ReplacementsAreAppendedAndPlayThroughTheGamesReader) {
    Pair pair;
    const Pcm mono{44100, 1, sine(300, 44100, 8000, 1)};
    const Pcm stereo{22050, 2, sine(500, 22050, 3000, 2)};
    // The second of two with one name wins; both are appended.
    pair.write({{"Thunder.wav", stereo}, {"Fireball.wav", stereo}, {"FIREBALL", mono}, {"quiet.wav", {8000, 1, {}}}});

    const std::vector<std::uint8_t> outBag = readFile(pair.outBag);
    ASSERT_GT(outBag.size(), pair.files.bag.size());
    EXPECT_TRUE(std::equal(pair.files.bag.begin(), pair.files.bag.end(), outBag.begin()));
    const AudioIndex out = readAudioIndex(readFile(pair.outIdx));
    const std::size_t stereoBytes = encodeImaAdpcmBlocks(stereo.samples, 2, 1024).size();
    const std::size_t monoBytes = encodeImaAdpcmBlocks(resampleTo22050(mono), 1, 512).size();
    const std::uint32_t end = static_cast<std::uint32_t>(pair.files.bag.size());
    const AudioIndexEntry& fireball = out.entries[0];
    EXPECT_EQ(fireball.offset, end + 2 * stereoBytes);
    EXPECT_EQ(fireball.size, monoBytes);
    EXPECT_EQ(fireball.sampleRate, 22050u);
    EXPECT_EQ(fireball.flags, 12u);
    EXPECT_EQ(fireball.blockSize, 512u);
    EXPECT_EQ(out.entries[1].flags, 13u);
    EXPECT_EQ(out.entries[1].blockSize, 1024u);
    EXPECT_EQ(out.entries[1].offset, end);
    EXPECT_EQ(out.entries[2].size, 0u);
    EXPECT_EQ(out.entries[2].offset, end + 2 * stereoBytes + monoBytes);
    EXPECT_EQ(out.entries[2].flags, 12u);
    EXPECT_EQ(outBag.size(), out.entries[2].offset);
    EXPECT_EQ(pair.outFiles(), (std::vector<fs::path>{"Audio.bag", "Audio.idx"}));

    // Through the game's reader, within a fixed error of the 22050-Hz source.
    AudioBag game(pair.outBag, pair.outIdx, {});
    auto expectClose = [&](std::string_view name, const std::vector<std::int16_t>& want, std::uint16_t channels) {
        const auto [at, found] = game.find(name);
        ASSERT_TRUE(found) << name;
        const PcmPtr got = game.sample(at);
        EXPECT_EQ(got->sampleRate, 22050u);
        EXPECT_EQ(got->channels, channels);
        ASSERT_GE(got->samples.size(), want.size()) << name;
        // Past the first frames, where the step is still growing.
        int worst = 0;
        for (std::size_t i = 32 * channels; i < want.size(); ++i)
            worst = std::max(worst, std::abs(got->samples[i] - want[i]));
        EXPECT_LT(worst, 400) << name;
    };
    expectClose("fireball", resampleTo22050(mono), 1);
    expectClose("thunder", stereo.samples, 2);
}

TEST(AudioBagWriter, RefusalsTouchNoTarget) {
    const Pcm ok{22050, 1, {1, 2, 3}};
    // One more frame than fills the cache's 2032 blocks of 512 bytes.
    const Pcm tooLong{22050, 1, std::vector<std::int16_t>(2032 * 1017 + 1, 5)};
    struct Case {
        std::vector<SampleReplacement> replacements;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{{"fireball", ok}, {"nothing.wav", {22050, 3, {1, 2, 3}}}}, "Audio.bag: nothing.wav isn't mono or stereo PCM"},
        {{{"fireball", {0, 1, {1}}}}, "Audio.bag: fireball isn't mono or stereo PCM"},
        {{{"fireball.wav", ok}, {"FIREBALL.WAV.bak", ok}},
         "Audio.bag: FIREBALL.WAV.bak isn't one of its samples (a sample is replaced, never added)"},
        {{{"thunder", tooLong}},
         "Audio.bag: thunder is too long for the game's sample cache (1040388 bytes encoded, at most 1040384: about 94 "
         "s "
         "mono)"},
    };
    for (const Case& c : cases) {
        Pair pair;
        EXPECT_EQ(errorOf<std::exception>([&] { pair.write(c.replacements); }), c.error);
        EXPECT_TRUE(pair.outFiles().empty());
    }
    {
        // An older pair at the target stays as it was.
        Pair pair;
        writeFile(pair.outBag, "old", 3);
        writeFile(pair.outIdx, "idx", 3);
        EXPECT_THROW(pair.write({{"fireball", ok}, {"missing", ok}}), std::invalid_argument);
        EXPECT_EQ(pair.outFiles(), (std::vector<fs::path>{"Audio.bag", "Audio.idx"}));
        EXPECT_EQ(readFile(pair.outBag), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
        EXPECT_EQ(readFile(pair.outIdx), (std::vector<std::uint8_t>{'i', 'd', 'x'}));
        // The full cache is accepted.
        pair.write({{"thunder", {22050, 1, std::vector<std::int16_t>(2032 * 1017, 5)}}});
        EXPECT_EQ(readAudioIndex(readFile(pair.outIdx)).entries[1].size, 1040384u);
    }
    {
        // The source as target, under another spelling, before anything opens.
        Pair pair;
        fs::path same = pair.folder / "game/./Audio.bag";
        EXPECT_EQ(errorOf<std::invalid_argument>([&] { writeAudioBag(pair.bag, pair.index, {}, same, pair.outIdx); }),
                  "Audio.bag: never written over the bag it's read from");
        EXPECT_EQ(readFile(pair.bag), pair.files.bag);
        EXPECT_TRUE(pair.outFiles().empty());
        // An index without block sizes can't describe ADPCM samples.
        AudioIndex formatOne = pair.index;
        formatOne.entryFormat = 1;
        EXPECT_EQ(
            errorOf<std::invalid_argument>([&] {
                writeAudioBag(pair.folder / "no-such.bag", formatOne, {{"fireball", ok}}, pair.outBag, pair.outIdx);
            }),
            "Audio.idx: format 1 has no block size; ADPCM replacements can't be written into it");
        EXPECT_EQ(errorOf<std::runtime_error>(
                      [&] { writeAudioBag(pair.folder / "no-such.bag", pair.index, {}, pair.outBag, pair.outIdx); }),
                  "Audio.bag: can't open " + (pair.folder / "no-such.bag").string());
        EXPECT_TRUE(pair.outFiles().empty());
    }
}

TEST(AudioBagWriter, TheFixtureGamesBagWithAReplacedSample) {
    TempFolder folder("qor-audio-writer-fixture");
    writeFixtureGame(folder / "game");
    fs::create_directories(folder / "out");
    const AudioIndex index = readAudioIndex(readFile(folder / "game/Audio.idx"));
    const Pcm torch{32000, 2, sine(700, 32000, 16000, 2)};
    writeAudioBag(folder / "game/Audio.bag", index, {{"Torch.wav", torch}}, folder / "out/Audio.bag",
                  folder / "out/Audio.idx");
    AudioBag game = openAudioBag(folder / "out");
    const PcmPtr barrel = game.sample(game.find("barrel").first);
    AudioBag stock = openAudioBag(folder / "game");
    EXPECT_EQ(barrel->samples, stock.sample(stock.find("barrel").first)->samples);
    const PcmPtr replaced = game.sample(game.find("torch").first);
    EXPECT_EQ(replaced->channels, 2);
    EXPECT_EQ(replaced->sampleRate, 22050u);
    EXPECT_GE(replaced->frames(), 16000u * 22050 / 32000);
}

} // namespace
} // namespace qor::audio
