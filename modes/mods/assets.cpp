#include "modes/mods/assets.h"
#include "modes/mods/package.h"

#include "qor/audio/wave_format.h"
#include "qor/core/files.h"

#include <algorithm>
#include <iterator>
#include <system_error>

// The system's stb library decodes, as it does for the drawing floor: its
// code is the library's, outside this project's sanitized builds.
#include <stb_image.h>

namespace qor::modes::script {

namespace {

constexpr const char* kBadName = "a name is lowercase a-z, 0-9, _ and / (at most 64)";

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool skipped(const std::string& fileName) {
    const std::string l = lower(fileName);
    return fileName.empty() || fileName.front() == '.' || l == "desktop.ini" || l == "thumbs.db";
}

void hashBytes(std::uint64_t& h, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        h ^= bytes[i];
        h *= 0x100000001b3ull;
    }
}

void hashWord(std::uint64_t& h, std::uint32_t word) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                               static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
    hashBytes(h, b, 4);
}

// The whole file, or false when it cannot be read: no regular file (a FIFO
// is refused without waiting) or larger than an asset may be.
bool readWhole(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes) {
    try {
        bytes = qor::readFile(file, kMaxAssetFile);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Whether every chunk up to IEND lies within the bytes. The decoder grows
// its buffer by what a chunk claims before it reads it, so a lying length
// would have it ask for up to 2 GiB.
bool pngChunksFit(const std::uint8_t* b, std::size_t count) {
    std::uint64_t at = 8;
    while (at + 8 <= count) {
        const std::uint64_t length = static_cast<std::uint64_t>(b[at]) << 24 |
                                     static_cast<std::uint64_t>(b[at + 1]) << 16 |
                                     static_cast<std::uint64_t>(b[at + 2]) << 8 | b[at + 3];
        const bool end = b[at + 4] == 'I' && b[at + 5] == 'E' && b[at + 6] == 'N' && b[at + 7] == 'D';
        if (at + 12 + length > count)
            return false;
        if (end)
            return true;
        at += 12 + length;
    }
    return false;
}

} // namespace

std::int32_t ModAssets::find(std::string_view name, std::uint8_t kind) const {
    auto it = std::lower_bound(assets.begin(), assets.end(), name,
                               [](const ModAsset& a, std::string_view n) { return std::string_view(a.name) < n; });
    if (it == assets.end() || it->name != name || it->kind != kind)
        return -1;
    return static_cast<std::int32_t>(it - assets.begin());
}

void ModAssets::finish() {
    imageBytes = 0;
    soundBytes = 0;
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const ModAsset& a : assets) {
        imageBytes += a.pixels.size();
        soundBytes += a.samples.size() * 2;
        hashWord(h, static_cast<std::uint32_t>(a.name.size()));
        hashWord(h, a.kind);
        hashWord(h, static_cast<std::uint32_t>(a.width));
        hashWord(h, static_cast<std::uint32_t>(a.height));
        hashWord(h, static_cast<std::uint32_t>(a.rate));
        hashWord(h, a.channels);
        hashBytes(h, reinterpret_cast<const std::uint8_t*>(a.name.data()), a.name.size());
        if (a.kind == ModAsset::Image) {
            hashBytes(h, a.pixels.data(), a.pixels.size());
        } else {
            for (std::int16_t s : a.samples) {
                const auto u = static_cast<std::uint16_t>(s);
                const std::uint8_t b[2] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8)};
                hashBytes(h, b, 2);
            }
        }
    }
    contentHash = h;
}

bool isAssetName(std::string_view name) {
    if (name.empty() || name.size() > kMaxAssetName || name.front() == '/' || name.back() == '/' ||
        name.find("//") != std::string_view::npos)
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '/'; });
}

std::string checkAsset(const ModAsset& a) {
    if (!isAssetName(a.name))
        return kBadName;
    if (a.kind == ModAsset::Image) {
        if (a.width < 1 || a.width > kMaxImageSide || a.height < 1 || a.height > kMaxImageSide)
            return "an image is at most 1024 x 1024";
        if (a.pixels.size() != static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height) * 4)
            return "an image's pixels aren't its size";
        return {};
    }
    if (a.kind == ModAsset::Sound) {
        if ((a.channels != 1 && a.channels != 2) || a.rate < 1 || a.rate > kMaxSoundRate)
            return "a sound is mono or stereo, up to 48000 Hz";
        if (a.samples.empty() || a.samples.size() % a.channels != 0)
            return "a sound has no samples, or a part of one";
        return {};
    }
    return "an asset is an image or a sound";
}

std::string assetProblem(const std::string& file, const std::string& text) {
    return "assets/" + file + ": " + text;
}

std::string imageTooLarge(std::uint32_t width, std::uint32_t height) {
    return std::to_string(width) + " x " + std::to_string(height) + ": an image is at most 1024 x 1024";
}

std::string checkTotals(const std::string& file, std::uint64_t imageBytes, std::uint64_t soundBytes) {
    if (imageBytes > kMaxImageBytes)
        return assetProblem(file, "the images come to over 16 MB decoded");
    if (soundBytes > kMaxSoundBytes)
        return assetProblem(file, "the sounds come to over 8 MB decoded");
    return {};
}

std::string scanAssetFolder(const std::filesystem::path& folder, std::map<std::string, std::filesystem::path>& files) {
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::none, ec);
    const std::filesystem::recursive_directory_iterator end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::filesystem::directory_entry& entry = *it;
        const std::string relative = entry.path().lexically_relative(folder).generic_string();
        std::error_code sec;
        const bool isLink = entry.is_symlink(sec);
        const bool isFolder = entry.is_directory(sec);
        if (skipped(entry.path().filename().string())) {
            if (isFolder && !isLink)
                it.disable_recursion_pending();
            continue;
        }
        if (isFolder && !isLink) {
            if (it.depth() >= kMaxAssetDepth)
                return assetProblem(relative, "folders go 8 deep at most");
            continue;
        }
        // Links to folders are not entered; links to files are read (and
        // then must lie inside the mod).
        if (!entry.is_regular_file(sec))
            continue;
        const std::string ext = relative.size() >= 4 ? relative.substr(relative.size() - 4) : std::string();
        if (ext != ".png" && ext != ".wav")
            return assetProblem(relative, "an asset is a .png image or a .wav sound");
        const std::string name = relative.substr(0, relative.size() - 4);
        if (!isAssetName(name))
            return assetProblem(relative, kBadName);
        if (files.count(name))
            return assetProblem(relative, "\"" + name + "\" is another asset's name");
        files.emplace(name, entry.path());
        if (files.size() > kMaxAssets)
            return assetProblem(relative, "more than 256 assets");
    }
    if (ec)
        return "assets: " + ec.message();
    return {};
}

bool pngHeaderSize(const std::uint8_t* b, std::size_t count, std::uint32_t& width, std::uint32_t& height) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (count < 24 || !std::equal(kSignature, kSignature + 8, b))
        return false;
    const auto be32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
               static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
    };
    if (be32(8) != 13 || b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R')
        return false;
    width = std::min(be32(16), 1u << 30);
    height = std::min(be32(20), 1u << 30);
    return true;
}

bool decodeImage(const std::uint8_t* bytes, std::size_t count, ModAsset& asset, std::string& error) {
    if (count > 2147483647u) {
        error = "too big";
        return false;
    }
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    if (!pngHeaderSize(bytes, count, w, h)) {
        error = "not a PNG";
        return false;
    }
    if (w < 1 || w > kMaxImageSide || h < 1 || h > kMaxImageSide) {
        error = imageTooLarge(w, h);
        return false;
    }
    if (!pngChunksFit(bytes, count)) {
        error = "a bad PNG (a chunk runs past the end)";
        return false;
    }
    int x = 0;
    int y = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes, static_cast<int>(count), &x, &y, &channels, 4);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        error = std::string("a bad PNG (") + (reason ? reason : "unknown") + ")";
        return false;
    }
    // What the decoder made must be what the header promised: the totals
    // were counted from the header.
    if (static_cast<std::uint32_t>(x) != w || static_cast<std::uint32_t>(y) != h) {
        stbi_image_free(pixels);
        error = "a bad PNG (its size is not its header's)";
        return false;
    }
    asset.kind = ModAsset::Image;
    asset.width = x;
    asset.height = y;
    asset.pixels.assign(pixels, pixels + static_cast<std::size_t>(x) * static_cast<std::size_t>(y) * 4);
    stbi_image_free(pixels);
    return true;
}

bool decodeSound(const std::uint8_t* bytes, std::size_t count, ModAsset& asset, std::string& error) {
    std::optional<qor::audio::WaveFormat> format;
    try {
        format = qor::audio::parseWave(bytes, count);
    } catch (const std::exception& e) {
        error = std::string("a bad WAV (") + e.what() + ")";
        return false;
    }
    if (!format) {
        error = "not a WAV";
        return false;
    }
    if (format->kind != qor::audio::WaveKind::Pcm8 && format->kind != qor::audio::WaveKind::Pcm16) {
        error = "a sound is PCM, 8 or 16 bit (not compressed)";
        return false;
    }
    if ((format->channels != 1 && format->channels != 2) || format->sampleRate > 48000 || format->sampleRate < 1) {
        error = "a sound is mono or stereo, up to 48000 Hz";
        return false;
    }
    asset.kind = ModAsset::Sound;
    asset.rate = static_cast<std::int32_t>(format->sampleRate);
    asset.channels = static_cast<std::uint8_t>(format->channels);
    const std::uint64_t offset = std::min<std::uint64_t>(format->dataOffset, count);
    const std::uint64_t length = std::min<std::uint64_t>(format->dataLength, count - offset);
    const std::uint8_t* data = bytes + offset;
    asset.samples.clear();
    if (format->kind == qor::audio::WaveKind::Pcm16) {
        asset.samples.reserve(static_cast<std::size_t>(length / 2));
        for (std::uint64_t i = 0; i + 1 < length; i += 2)
            asset.samples.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(data[i] | data[i + 1] << 8)));
    } else {
        asset.samples.reserve(static_cast<std::size_t>(length));
        for (std::uint64_t i = 0; i < length; ++i)
            asset.samples.push_back(static_cast<std::int16_t>((static_cast<int>(data[i]) - 128) * 256));
    }
    asset.samples.resize(asset.samples.size() - asset.samples.size() % asset.channels);
    if (asset.samples.empty()) {
        error = "a sound with no samples";
        return false;
    }
    return true;
}

ModAssetsResult loadModAssets(const std::filesystem::path& folder) {
    ModAssetsResult result;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        auto empty = std::make_shared<ModAssets>();
        empty->finish();
        result.assets = std::move(empty);
        return result;
    }
    std::map<std::string, std::filesystem::path> files;
    if (std::string problem = scanAssetFolder(folder, files); !problem.empty()) {
        result.error = std::move(problem);
        return result;
    }
    auto set = std::make_shared<ModAssets>();
    std::uint64_t images = 0;
    std::uint64_t sounds = 0;
    const std::filesystem::path mod = folder.parent_path().empty() ? folder : folder.parent_path();
    for (const auto& [name, path] : files) {
        const bool image = path.extension() == ".png";
        const std::string file = name + (image ? ".png" : ".wav");
        const auto fail = [&](const std::string& text) {
            result.error = assetProblem(file, text);
            return result;
        };
        // A link that leads out of the mod reads as missing.
        if (!isReallyInside(mod, path))
            return fail("can't be read");
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        if (ec)
            return fail("can't be read");
        if (size > kMaxAssetFile)
            return fail("over 16 MB");
        std::vector<std::uint8_t> bytes;
        if (!readWhole(path, bytes))
            return fail("can't be read");
        ModAsset asset;
        asset.name = name;
        std::string error;
        if (!(image ? decodeImage(bytes.data(), bytes.size(), asset, error)
                    : decodeSound(bytes.data(), bytes.size(), asset, error)))
            return fail(error);
        if (std::string bad = checkAsset(asset); !bad.empty())
            return fail(bad);
        (image ? images : sounds) += image ? asset.pixels.size() : asset.samples.size() * 2;
        if (std::string over = checkTotals(file, images, sounds); !over.empty()) {
            result.error = std::move(over);
            return result;
        }
        set->assets.push_back(std::move(asset));
    }
    set->finish();
    result.assets = std::move(set);
    return result;
}

std::filesystem::file_time_type newestChange(const std::filesystem::path& folder) {
    auto newest = std::filesystem::file_time_type::min();
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::none, ec);
    const std::filesystem::recursive_directory_iterator end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code tec;
        const auto time = it->last_write_time(tec);
        if (!tec && time > newest)
            newest = time;
        if (it.depth() >= kMaxAssetDepth)
            it.disable_recursion_pending();
    }
    return newest;
}

} // namespace qor::modes::script
