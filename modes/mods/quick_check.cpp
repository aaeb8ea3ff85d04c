// The mod loader's quick look at a mod's assets: the folder walk, the file
// sizes, the PNG headers and the WAV chunk headers, against the same caps
// as the full loader, without decoding anything.

#include "modes/mods/assets.h"
#include "modes/mods/package.h"

#include "qor/core/files.h"

#include <algorithm>
#include <sstream>
#include <system_error>
#include <vector>

namespace qor::modes::script {

namespace {

std::uint32_t le32(const std::uint8_t* b) {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::uint16_t le16(const std::uint8_t* b) {
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

bool readAt(std::istream& in, std::uint64_t at, std::uint8_t* out, std::size_t count) {
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
    return static_cast<std::size_t>(in.gcount()) == count;
}

} // namespace

// The sample bytes a WAV's headers promise, or the problem's text. All the
// positions are 64-bit: chunk sizes near 2^32 do not wrap.
std::string walkWaveHeader(std::istream& in, std::uint64_t size, std::uint64_t& sampleBytes) {
    constexpr const char* kNoChunk = "a bad WAV (no fmt or data chunk)";
    std::uint8_t head[16];
    if (size < 12 || !readAt(in, 0, head, 12) || std::string_view(reinterpret_cast<char*>(head), 4) != "RIFF" ||
        std::string_view(reinterpret_cast<char*>(head + 8), 4) != "WAVE")
        return "not a WAV";
    if (size < 20)
        return kNoChunk;
    bool haveFormat = false;
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t bits = 0;
    std::uint64_t at = 12;
    for (;;) {
        std::uint8_t chunk[8];
        if (!readAt(in, at, chunk, 8))
            return kNoChunk;
        const std::string_view id(reinterpret_cast<char*>(chunk), 4);
        const std::uint64_t chunkSize = le32(chunk + 4);
        const std::uint64_t data = at + 8;
        const std::uint64_t left = size > data ? size - data : 0;
        if (id == "fmt ") {
            std::uint8_t f[16];
            if (chunkSize < 16 || chunkSize > left || !readAt(in, data, f, 16))
                return "a bad WAV (short fmt chunk)";
            tag = le16(f);
            channels = le16(f + 2);
            rate = le32(f + 4);
            bits = le16(f + 14);
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return "a bad WAV (data before fmt)";
            if (tag != 1)
                return "a sound is PCM, 8 or 16 bit (not compressed)";
            if (bits != 8 && bits != 16)
                return "a bad WAV (unsupported PCM sample size " + std::to_string(bits) + ")";
            if ((channels != 1 && channels != 2) || rate < 1 || rate > 48000)
                return "a sound is mono or stereo, up to 48000 Hz";
            const std::uint64_t samples = std::min(chunkSize, left) / (bits / 8);
            if (samples < channels)
                return "a sound with no samples";
            sampleBytes = samples / channels * channels * 2;
            return {};
        }
        at = data + std::min(chunkSize, left) + (chunkSize & 1);
        if (at + 8 > size)
            return kNoChunk;
    }
}

std::string checkModAssets(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return {};
    std::map<std::string, std::filesystem::path> files;
    if (std::string problem = scanAssetFolder(folder, files); !problem.empty())
        return problem;
    std::uint64_t images = 0;
    std::uint64_t sounds = 0;
    const std::filesystem::path mod = folder.parent_path().empty() ? folder : folder.parent_path();
    for (const auto& [name, path] : files) {
        const bool image = path.extension() == ".png";
        const std::string file = name + (image ? ".png" : ".wav");
        if (!isReallyInside(mod, path))
            return assetProblem(file, "can't be read");
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        if (ec)
            return assetProblem(file, "can't be read");
        if (size > kMaxAssetFile)
            return assetProblem(file, "over 16 MB");
        // Opened without waiting: a FIFO in an asset's place is refused.
        if (image) {
            std::uint8_t head[24] = {};
            std::size_t got = 0;
            try {
                const qor::RegularFile in(path);
                got = static_cast<std::size_t>(std::min<std::uint64_t>(in.size(), sizeof head));
                if (!in.readAt(0, head, got))
                    return assetProblem(file, "can't be read");
            } catch (const std::exception&) {
                return assetProblem(file, "can't be read");
            }
            std::uint32_t w = 0;
            std::uint32_t h = 0;
            if (!pngHeaderSize(head, got, w, h))
                return assetProblem(file, "not a PNG");
            if (w < 1 || w > 1024 || h < 1 || h > 1024)
                return assetProblem(file, imageTooLarge(w, h));
            images += static_cast<std::uint64_t>(w) * h * 4;
        } else {
            std::vector<std::uint8_t> bytes;
            try {
                bytes = qor::readFile(path, kMaxAssetFile);
            } catch (const std::exception&) {
                return assetProblem(file, "can't be read");
            }
            std::istringstream in(std::string(bytes.begin(), bytes.end()));
            std::uint64_t sampleBytes = 0;
            if (std::string problem = walkWaveHeader(in, bytes.size(), sampleBytes); !problem.empty())
                return assetProblem(file, problem);
            sounds += sampleBytes;
        }
        if (std::string over = checkTotals(file, images, sounds); !over.empty())
            return over;
    }
    return {};
}

} // namespace qor::modes::script
