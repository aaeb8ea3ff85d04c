#include "qor/audio/audio_bag_writer.h"

#include "qor/audio/ima_adpcm_encoder.h"
#include "qor/core/ascii_case.h"
#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/files.h"

#include <fmt/format.h>
#include <algorithm>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace qor::audio {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNameBytes = 16;
// The most the game's sample cache takes of one sample.
constexpr std::uint64_t kLongestSample = 0xFE000;
constexpr std::uint32_t kMonoBlock = 512;
constexpr std::uint32_t kStereoBlock = 1024;
constexpr std::uint32_t kAdpcmFlags = 12; // 16-bit IMA ADPCM; +1 for stereo

std::string_view withoutExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

fs::path partial(const fs::path& path) {
    fs::path part = path;
    part += ".part";
    return part;
}

void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// The new bag takes its place, then the new index. Should the index's
// rename fail, the old bag (kept aside until then) comes back, so the
// targets are the old pair or the new one.
void renameIntoPlace(const fs::path& bagPart, const fs::path& bag, const fs::path& indexPart, const fs::path& index) {
    fs::path aside = bag;
    aside += ".old";
    std::error_code ec;
    const bool hadBag = fs::exists(fs::symlink_status(bag, ec));
    try {
        if (hadBag) {
            removeQuietly(aside);
            fs::rename(bag, aside);
        }
        try {
            fs::rename(bagPart, bag);
            fs::rename(indexPart, index);
        } catch (...) {
            if (!fs::exists(bagPart))
                removeQuietly(bag);
            if (hadBag) {
                std::error_code restore;
                fs::rename(aside, bag, restore);
            }
            throw;
        }
    } catch (...) {
        removeQuietly(bagPart);
        removeQuietly(indexPart);
        throw;
    }
    if (hadBag)
        removeQuietly(aside);
}

// The replacement's bytes and its entry's new fields; every refusal before
// anything is appended.
std::vector<std::uint8_t> encodeReplacement(const SampleReplacement& r, std::uint32_t& blockSize) {
    const bool stereo = r.pcm.channels == 2;
    blockSize = stereo ? kStereoBlock : kMonoBlock;
    std::vector<std::uint8_t> bytes = encodeImaAdpcmBlocks(resampleTo22050(r.pcm), r.pcm.channels, blockSize);
    if (bytes.size() > kLongestSample)
        throw std::length_error(fmt::format(
            "Audio.bag: {} is too long for the game's sample cache ({} bytes encoded, at most {}: about {} s {})",
            r.name, bytes.size(), kLongestSample, stereo ? 47 : 94, stereo ? "stereo" : "mono"));
    return bytes;
}

} // namespace

AudioIndex readAudioIndex(std::span<const std::uint8_t> bytes) {
    ByteReader reader(bytes, "Audio.idx");
    AudioIndex index;
    index.firstWord = reader.u32();
    index.entryFormat = reader.u32();
    const std::uint32_t count = reader.u32();
    const bool withBlockSize = index.entryFormat != 1;
    const std::uint64_t entrySize = withBlockSize ? 36 : 32;
    if (reader.remaining() / entrySize < count)
        reader.fail(fmt::format("implausible sample count {}", count));
    index.entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        AudioIndexEntry e;
        const auto name = reader.take(kNameBytes);
        e.nameBytes.assign(name.begin(), name.end());
        e.name = e.nameBytes.substr(0, e.nameBytes.find('\0'));
        e.offset = reader.u32();
        e.size = reader.u32();
        e.sampleRate = reader.u32();
        e.flags = reader.u32();
        if (withBlockSize)
            e.blockSize = reader.u32();
        index.entries.push_back(std::move(e));
    }
    if (!reader.atEnd())
        reader.fail("bytes after the last entry");
    return index;
}

std::vector<std::uint8_t> encodeAudioIndex(const AudioIndex& index) {
    ByteWriter out;
    out.putU32(index.firstWord);
    out.putU32(index.entryFormat);
    out.putU32(static_cast<std::uint32_t>(index.entries.size()));
    for (const AudioIndexEntry& e : index.entries) {
        const bool kept = e.nameBytes.size() == kNameBytes && e.nameBytes.substr(0, e.nameBytes.find('\0')) == e.name;
        if (kept) {
            out.putBytes(e.nameBytes.data(), kNameBytes);
        } else {
            if (e.name.size() >= kNameBytes)
                throw std::length_error("Audio.idx: a sample name longer than 15 characters: " + e.name);
            std::string name = e.name;
            name.resize(kNameBytes, '\0');
            out.putBytes(name.data(), kNameBytes);
        }
        out.putU32(e.offset);
        out.putU32(e.size);
        out.putU32(e.sampleRate);
        out.putU32(e.flags);
        if (index.entryFormat != 1)
            out.putU32(e.blockSize);
    }
    return std::move(out.bytes);
}

std::optional<std::size_t> findIndexEntry(const AudioIndex& index, std::string_view name) {
    const std::string_view key = withoutExtension(name);
    for (std::size_t i = 0; i < index.entries.size(); ++i)
        if (equalsIgnoringCase(index.entries[i].name, key))
            return i;
    return std::nullopt;
}

void writeAudioBag(const fs::path& sourceBag, const AudioIndex& sourceIndex,
                   const std::vector<SampleReplacement>& replacements, const fs::path& targetBag,
                   const fs::path& targetIndex) {
    std::error_code ec;
    if (fs::exists(targetBag, ec) && fs::equivalent(targetBag, sourceBag, ec))
        throw std::invalid_argument("Audio.bag: never written over the bag it's read from");
    // A reader could not learn the block size of an ADPCM sample from such an
    // index, so the samples written into it would not play.
    if (sourceIndex.entryFormat == 1 && !replacements.empty())
        throw std::invalid_argument(
            "Audio.idx: format 1 has no block size; ADPCM replacements can't be written into it");
    AudioIndex target = sourceIndex;

    const fs::path bagPart = partial(targetBag);
    const fs::path indexPart = partial(targetIndex);
    // Opened without waiting (a FIFO is refused); copied up to the size it
    // had when opened.
    std::optional<RegularFile> in;
    try {
        in.emplace(sourceBag);
    } catch (const std::exception&) {
        throw std::runtime_error("Audio.bag: can't open " + sourceBag.string());
    }
    std::ofstream out(bagPart, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("Audio.bag: can't open " + targetBag.string());
    try {
        // The next free offset is the end of the copy.
        std::uint64_t next = 0;
        std::vector<char> buffer(std::size_t{1} << 20);
        if (in->size() > 0xFFFFFFFFu)
            throw std::length_error("Audio.bag: over 4 GB");
        while (next < in->size()) {
            const auto got = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), in->size() - next));
            if (!in->readAt(next, buffer.data(), got))
                throw std::runtime_error("Audio.bag: reading " + sourceBag.string() + " failed");
            out.write(buffer.data(), static_cast<std::streamsize>(got));
            next += got;
        }
        for (const SampleReplacement& r : replacements) {
            if ((r.pcm.channels != 1 && r.pcm.channels != 2) || r.pcm.sampleRate == 0)
                throw std::invalid_argument("Audio.bag: " + r.name + " isn't mono or stereo PCM");
            const std::optional<std::size_t> at = findIndexEntry(target, r.name);
            if (!at)
                throw std::invalid_argument("Audio.bag: " + r.name +
                                            " isn't one of its samples (a sample is replaced, never added)");
            std::uint32_t blockSize = 0;
            const std::vector<std::uint8_t> bytes = encodeReplacement(r, blockSize);
            if (next + bytes.size() > 0xFFFFFFFFu)
                throw std::length_error("Audio.bag: over 4 GB");
            AudioIndexEntry& e = target.entries[*at];
            e.offset = static_cast<std::uint32_t>(next);
            e.size = static_cast<std::uint32_t>(bytes.size());
            e.sampleRate = 22050;
            e.flags = kAdpcmFlags + (r.pcm.channels == 2 ? 1 : 0);
            e.blockSize = blockSize;
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            next += bytes.size();
        }
        // The index names bytes of the bag only once they are surely there.
        out.close();
        if (!out)
            throw std::runtime_error("Audio.bag: writing " + targetBag.string() + " failed");
        in.reset();
        const std::vector<std::uint8_t> index = encodeAudioIndex(target);
        writeFile(indexPart, index.data(), index.size());
    } catch (...) {
        if (out.is_open())
            out.close();
        removeQuietly(bagPart);
        removeQuietly(indexPart);
        throw;
    }
    renameIntoPlace(bagPart, targetBag, indexPart, targetIndex);
}

} // namespace qor::audio
