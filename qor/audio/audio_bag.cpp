#include "qor/audio/audio_bag.h"

#include "qor/audio/decoders.h"
#include "qor/audio/ima_adpcm.h"
#include "qor/core/ascii_case.h"
#include "qor/core/byte_reader.h"
#include "qor/core/files.h"
#include "qor/core/format_error.h"

#include <fmt/format.h>
#include <algorithm>
#include <cstring>
#include <system_error>

namespace qor::audio {
namespace {

namespace fs = std::filesystem;

std::string_view withoutExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

bool isInside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) {
            continue;
        }
        if (p == path.end() || *p != *f) {
            return false;
        }
    }
    return true;
}

// A ".wav" entry of a pack's audio folder that may replace a sample: a regular
// file, or a link that leads to a regular file inside the pack.
bool usableReplacement(const fs::directory_entry& entry, const fs::path& packFolder) {
    std::error_code ec;
    const fs::file_status own = entry.symlink_status(ec);
    if (ec) {
        return false;
    }
    if (fs::is_regular_file(own)) {
        return true;
    }
    if (!fs::is_symlink(own) && own.type() != fs::file_type::unknown && own.type() != fs::file_type::none) {
        return false;
    }
    const fs::path target = fs::canonical(entry.path(), ec);
    if (ec || !fs::is_regular_file(target, ec)) {
        return false;
    }
    const fs::path pack = fs::canonical(packFolder, ec);
    return !ec && isInside(target, pack);
}

} // namespace

std::vector<AudioBag::Entry> parseAudioIndex(const std::vector<std::uint8_t>& index, std::uint32_t& layout) {
    ByteReader reader(index, "Audio.idx");
    reader.u32();
    layout = reader.u32();
    const std::uint32_t count = reader.u32();
    const std::uint64_t entrySize = layout == 1 ? 32 : 36;
    if (reader.remaining() / entrySize < count) {
        reader.fail(fmt::format("implausible sample count {}", count));
    }
    std::vector<AudioBag::Entry> entries;
    entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        AudioBag::Entry e;
        const auto name = reader.take(16);
        const auto nul = std::find(name.begin(), name.end(), std::uint8_t{0});
        e.name.assign(name.begin(), nul);
        e.offset = reader.u32();
        e.length = reader.u32();
        e.sampleRate = reader.u32();
        e.flags = reader.u32();
        if (layout != 1) {
            e.blockSize = reader.u32();
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

AudioBag::AudioBag(const fs::path& bagPath, const fs::path& indexPath, fs::path overrideFolder,
                   const std::vector<fs::path>& packAudioFolders)
    : bagPath_(bagPath), bag_(bagPath), overrideFolder_(std::move(overrideFolder)) {
    bagSize_ = bag_.size();

    entries = parseAudioIndex(readFile(indexPath, kMaxGameFileBytes), layout_);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return qor::lessIgnoringCase(a.name, b.name); });

    std::error_code ec;
    if (!overrideFolder_.empty() && !fs::is_directory(overrideFolder_, ec)) {
        overrideFolder_.clear();
    }
    for (auto folder = packAudioFolders.rbegin(); folder != packAudioFolders.rend(); ++folder) {
        fs::directory_iterator it(*folder, ec);
        if (ec) {
            continue;
        }
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) {
                break;
            }
            const fs::path& path = it->path();
            if (qor::lowerAscii(path.extension().string()) != ".wav" ||
                !usableReplacement(*it, folder->parent_path())) {
                continue;
            }
            packOverrides_[qor::lowerAscii(path.stem().string())].push_back(path);
        }
    }
}

std::pair<std::size_t, bool> AudioBag::find(std::string_view name) const {
    const std::string_view key = withoutExtension(name);
    const auto it = std::lower_bound(entries.begin(), entries.end(), key, [](const Entry& e, std::string_view k) {
        return qor::lessIgnoringCase(e.name, k);
    });
    const auto at = static_cast<std::size_t>(it - entries.begin());
    return {at, it != entries.end() && equalsIgnoringCase(it->name, key)};
}

PcmPtr AudioBag::sample(std::size_t entry) {
    if (entry >= entries.size()) {
        throw std::out_of_range(fmt::format("Audio.bag: no sample {}", entry));
    }
    const Entry& e = entries[entry];
    if (!packOverrides_.empty()) {
        if (const auto it = packOverrides_.find(qor::lowerAscii(e.name)); it != packOverrides_.end()) {
            for (const fs::path& file : it->second) {
                try {
                    return std::make_shared<const Pcm>(readSoundFile(file));
                } catch (const std::exception&) {
                    // A replacement that does not decode falls back to the next source.
                }
            }
        }
    }
    if (!overrideFolder_.empty()) {
        const fs::path file = resolveIgnoringCaseUnder(overrideFolder_, e.name + ".wav");
        std::error_code ec;
        if (fs::is_regular_file(file, ec)) {
            try {
                return std::make_shared<const Pcm>(readSoundFile(file));
            } catch (const std::exception&) {
            }
        }
    }
    return std::make_shared<const Pcm>(decodeEntry(e, readEntryBytes(entry)));
}

std::vector<std::uint8_t> AudioBag::readEntryBytes(std::size_t entry) {
    const Entry& e = entries.at(entry);
    const auto fail = [&] {
        throw FormatError(fmt::format("Audio.bag: sample {} runs past the end of the file", e.name));
    };
    if (std::uint64_t{e.offset} + e.length > bagSize_) {
        fail();
    }
    std::vector<std::uint8_t> bytes(e.length);
    if (!bag_.readAt(e.offset, bytes.data(), bytes.size())) {
        fail();
    }
    return bytes;
}

Pcm AudioBag::decodeEntry(const Entry& e, const std::vector<std::uint8_t>& bytes) {
    Pcm pcm;
    pcm.sampleRate = e.sampleRate;
    pcm.channels = (e.flags & 0x1U) != 0 ? 2 : 1;
    if ((e.flags & 0x8U) != 0) {
        decodeImaAdpcm(bytes.data(), bytes.size(), pcm.channels, e.blockSize, pcm.samples);
    } else if ((e.flags & 0x4U) != 0) {
        pcm.samples.reserve(bytes.size() / 2);
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            pcm.samples.push_back(static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8)));
        }
    } else {
        pcm.samples.reserve(bytes.size());
        for (std::uint8_t b : bytes) {
            pcm.samples.push_back(static_cast<std::int16_t>((b - 128) * 256));
        }
    }
    pcm.samples.resize(pcm.samples.size() - pcm.samples.size() % pcm.channels);
    return pcm;
}

AudioBag openAudioBag(const fs::path& gameFolder, const std::vector<fs::path>& packAudioFolders) {
    return AudioBag(resolveIgnoringCaseUnder(gameFolder, "Audio.bag"),
                    resolveIgnoringCaseUnder(gameFolder, "Audio.idx"), resolveIgnoringCaseUnder(gameFolder, "audio"),
                    packAudioFolders);
}

} // namespace qor::audio
