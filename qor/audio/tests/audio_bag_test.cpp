#include "qor/audio/audio_bag.h"
#include "qor/audio/decoders.h"
#include "qor/core/format_error.h"
#include "testdata/sound_files.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <system_error>
#include <utility>

#include <sys/resource.h>
#include <sys/stat.h>

namespace qor::audio {
namespace {

using namespace qor::testdata;
namespace fs = std::filesystem;

struct IdxEntry {
    std::string name;
    std::uint32_t offset, length, rate, flags, block = 0;
};

std::vector<std::uint8_t> idx(std::uint32_t layout, const std::vector<IdxEntry>& entries,
                              std::uint32_t count = 0xFFFFFFFFU) {
    std::vector<std::uint8_t> out;
    put32(out, 0x12345678);
    put32(out, layout);
    put32(out, count == 0xFFFFFFFFU ? static_cast<std::uint32_t>(entries.size()) : count);
    for (const auto& e : entries) {
        std::string name = e.name;
        name.resize(16, '\0');
        out.insert(out.end(), name.begin(), name.end());
        put32(out, e.offset);
        put32(out, e.length);
        put32(out, e.rate);
        put32(out, e.flags);
        if (layout != 1) {
            put32(out, e.block);
        }
    }
    return out;
}

std::string formatErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

TEST(AudioBag, LoadsLayoutOneSortsAndFinds) {
    testdata::TempFolder temp;
    temp.write("Audio.bag", std::vector<std::uint8_t>{0, 128, 255, 1, 0, 2, 0, 3});
    const auto index = idx(1, {{"b", 0, 3, 11025, 0}, {"A", 3, 4, 22050, 4}, {"a", 3, 5, 22050, 5}});
    ASSERT_EQ(index.size(), 12U + 96U);
    temp.write("Audio.idx", index);
    AudioBag bag = openAudioBag(temp.path());
    ASSERT_EQ(bag.entries.size(), 3U);
    EXPECT_EQ(bag.entries[0].name, "A");
    EXPECT_EQ(bag.entries[1].name, "a");
    EXPECT_EQ(bag.entries[2].name, "b");
    EXPECT_EQ(bag.find("A.WAV"), std::make_pair(std::size_t{0}, true));
    EXPECT_EQ(bag.find("B"), std::make_pair(std::size_t{2}, true));
    EXPECT_EQ(bag.find("c").second, false);
    EXPECT_EQ(bag.sample(2)->samples, (std::vector<std::int16_t>{-32768, 0, 32512}));
    EXPECT_EQ(bag.sample(0)->samples, (std::vector<std::int16_t>{1, 2}));
    // 5 bytes stereo 16-bit: one frame; the odd byte and the part frame go.
    EXPECT_EQ(bag.sample(1)->samples, (std::vector<std::int16_t>{1, 2}));
    EXPECT_EQ(bag.sample(1)->channels, 2U);
    EXPECT_THROW(bag.sample(3), std::out_of_range);

    std::vector<std::uint8_t> same = index;
    same[4] = 2;
    temp.write("Audio.idx", same);
    EXPECT_EQ(formatErrorOf([&] { openAudioBag(temp.path()); }), "Audio.idx: implausible sample count 3 at offset 12");
}

TEST(AudioBag, FindCutsOnlyTheLastExtension) {
    testdata::TempFolder temp;
    temp.write("Audio.bag", std::vector<std::uint8_t>{});
    temp.write("Audio.idx", idx(2, {{"foo.bar", 0, 0, 8000, 0}}));
    AudioBag bag = openAudioBag(temp.path());
    EXPECT_TRUE(bag.find("foo.bar.wav").second);
    EXPECT_FALSE(bag.find("foo.wav").second);
}

TEST(AudioBag, EntriesAtAndPastTheEndOfTheBag) {
    testdata::TempFolder temp;
    temp.write("Audio.bag", std::vector<std::uint8_t>(10, 128));
    temp.write("Audio.idx", idx(2, {{"fits", 2, 8, 8000, 0}, {"over", 3, 8, 8000, 0}, {"adpcm", 0, 10, 8000, 0x9, 0}}));
    AudioBag bag = openAudioBag(temp.path());
    EXPECT_EQ(bag.sample(bag.find("fits").first)->samples.size(), 8U);
    EXPECT_EQ(formatErrorOf([&] { bag.sample(bag.find("over").first); }),
              "Audio.bag: sample over runs past the end of the file");
    EXPECT_EQ(formatErrorOf([&] { bag.sample(bag.find("adpcm").first); }), "bad IMA ADPCM block size 0");
    // The bag stays usable.
    EXPECT_EQ(bag.sample(bag.find("fits").first)->samples.size(), 8U);
}

TEST(AudioBag, StereoAdpcmWhateverBitTwoSays) {
    std::vector<std::uint8_t> block(16, 0x11);
    AudioBag::Entry e{"x", 0, 16, 22050, 0x9 | 0x4, 16};
    const Pcm pcm = AudioBag::decodeEntry(e, block);
    EXPECT_EQ(pcm.channels, 2U);
    EXPECT_EQ(pcm.samples.size(), 2U * 9U);
}

TEST(AudioBag, OpenFailuresNameThePathAndTheRealCause) {
    testdata::TempFolder temp;
    const std::string missing = formatErrorOf([&] { openAudioBag(temp.path()); });
    EXPECT_NE(missing.find("cannot open " + (temp / "Audio.bag").string()), std::string::npos) << missing;
    EXPECT_NE(missing.find("No such file"), std::string::npos) << missing;
    if (::geteuid() != 0) {
        temp.write("Audio.bag", std::vector<std::uint8_t>{1});
        fs::permissions(temp / "Audio.bag", fs::perms::none);
        const std::string denied = formatErrorOf([&] { openAudioBag(temp.path()); });
        EXPECT_NE(denied.find("Permission denied"), std::string::npos) << denied;
    }
}

TEST(AudioBag, ReplacementPrecedence) {
    testdata::TempFolder temp;
    temp.write("Audio.bag", std::vector<std::uint8_t>{0, 0});
    temp.write("Audio.idx", idx(2, {{"hit", 0, 2, 8000, 4}}));
    const auto pack1 = temp / "pack1";
    const auto pack2 = temp / "pack2";
    temp.write("pack1/audio/Hit.WAV", pcm16Wave(8000, 1, {1}));
    temp.write("pack2/audio/Hit.WAV", pcm16Wave(8000, 1, {2}));
    temp.write("game/audio/HIT.wav", pcm16Wave(8000, 1, {3}));
    fs::copy_file(temp / "Audio.bag", temp / "game/Audio.bag");
    fs::copy_file(temp / "Audio.idx", temp / "game/Audio.idx");
    const std::vector<fs::path> packs = {pack1 / "audio", pack2 / "audio"};
    const auto first = [&] { return openAudioBag(temp / "game", packs).sample(0)->samples.at(0); };
    EXPECT_EQ(first(), 2);
    temp.write("pack2/audio/Hit.WAV", std::vector<std::uint8_t>(11, 0xEE));
    EXPECT_EQ(first(), 1);
    temp.write("pack1/audio/Hit.WAV", std::vector<std::uint8_t>(11, 0xEE));
    EXPECT_EQ(first(), 3);
    fs::remove(temp / "game/audio/HIT.wav");
    EXPECT_EQ(first(), 0);
    // An override folder that is a file is ignored.
    AudioBag bag(temp / "Audio.bag", temp / "Audio.idx", temp / "Audio.bag");
    EXPECT_EQ(bag.sample(0)->samples.at(0), 0);
}

TEST(AudioBag, LinksInAPackCountOnlyWhenTheyStayInsideIt) {
    testdata::TempFolder temp;
    temp.write("Audio.bag", std::vector<std::uint8_t>{0, 0});
    temp.write("Audio.idx", idx(2, {{"hit", 0, 2, 8000, 4}, {"miss", 0, 2, 8000, 4}}));
    temp.write("outside.wav", pcm16Wave(8000, 1, {7}));
    temp.write("pack/sounds/inside.wav", pcm16Wave(8000, 1, {9}));
    fs::create_directories(temp / "pack/audio");
    fs::create_symlink(temp / "outside.wav", temp / "pack/audio/hit.wav");
    fs::create_symlink(temp / "pack/sounds/inside.wav", temp / "pack/audio/miss.wav");
    AudioBag bag(temp / "Audio.bag", temp / "Audio.idx", {}, {temp / "pack/audio"});
    EXPECT_EQ(bag.sample(0)->samples.at(0), 0) << "a link out of the pack is not followed";
    EXPECT_EQ(bag.sample(1)->samples.at(0), 9);
}

// The largest the process has been, in bytes.
std::uint64_t peakBytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

TEST(AudioBag, ReplacementsPastTheBoundOrThatNeverEndFallBackToTheBagAtOnce) {
    testdata::TempFolder temp;
    temp.write("game/Audio.bag", std::vector<std::uint8_t>{0, 0, 0, 0});
    temp.write("game/Audio.idx", idx(2, {{"torch", 0, 2, 8000, 4}, {"door", 2, 2, 8000, 4}}));
    // A sound file that says it is 2 GB (sparse: it takes no room), one just
    // past the bound, and a FIFO that no one ever writes.
    for (const auto& [file, size] : std::vector<std::pair<std::string, std::uint64_t>>{
             {"pack/audio/torch.wav", std::uint64_t{2} << 30}, {"game/audio/torch.wav", kMaxSoundFileBytes + 1}}) {
        temp.write(file, pcm16Wave(8000, 1, {5}));
        fs::resize_file(temp / file, size);
    }
    ASSERT_EQ(::mkfifo((temp / "pack/audio/door.wav").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((temp / "game/audio/door.wav").c_str(), 0600), 0);
    const std::uint64_t before = peakBytes();
    const auto start = std::chrono::steady_clock::now();
    AudioBag bag = openAudioBag(temp / "game", {temp / "pack/audio"});
    const std::size_t torch = bag.find("torch").first;
    const std::size_t door = bag.find("door").first;
    EXPECT_EQ(bag.sample(torch)->samples, std::vector<std::int16_t>{0}) << "the bag's own torch";
    EXPECT_EQ(bag.sample(door)->samples, std::vector<std::int16_t>{0}) << "the bag's own door";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_LT(peakBytes() - before, std::uint64_t{32} << 20);
    // The bound is the file's size before a byte is read; a sound within it
    // is played again.
    EXPECT_THROW(readSoundFile(temp / "game/audio/torch.wav"), std::system_error);
    temp.write("game/audio/torch.wav", pcm16Wave(8000, 1, {5}));
    EXPECT_EQ(bag.sample(torch)->samples, std::vector<std::int16_t>{5});
}

TEST(AudioBag, ABagThatNeverEndsIsRefusedAtOnceNamingIt) {
    testdata::TempFolder temp;
    temp.write("Audio.idx", idx(2, {{"hit", 0, 2, 8000, 4}}));
    ASSERT_EQ(::mkfifo((temp / "Audio.bag").c_str(), 0600), 0);
    const std::string refused = formatErrorOf([&] { openAudioBag(temp.path()); });
    EXPECT_EQ(refused, "cannot open " + (temp / "Audio.bag").string() + " (not a regular file): Invalid argument");
}

} // namespace
} // namespace qor::audio
