#pragma once

// A mod's assets folder: PNG images and WAV sounds for its UI scripts,
// walked, decoded and held against fixed limits, then shared read-only as
// one set with a content hash that is the same on every machine.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qor::modes::script {

inline constexpr std::size_t kMaxAssets = 256;
inline constexpr int kMaxAssetDepth = 8;
inline constexpr std::size_t kMaxAssetName = 64;
inline constexpr std::uintmax_t kMaxAssetFile = 16777216;
inline constexpr std::int32_t kMaxImageSide = 1024;
inline constexpr std::uint64_t kMaxImageBytes = 16777216;
inline constexpr std::uint64_t kMaxSoundBytes = 8388608;
inline constexpr std::int32_t kMaxSoundRate = 48000;

struct ModAsset {
    enum Kind : std::uint8_t { Image = 1, Sound = 2 };

    std::string name;
    std::uint8_t kind = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Rows from the top, RGBA.
    std::vector<std::uint8_t> pixels;
    std::int32_t rate = 0;
    std::uint8_t channels = 0;
    // Interleaved by channel, whole frames.
    std::vector<std::int16_t> samples;
};

struct ModAssets {
    std::vector<ModAsset> assets; // ascending by name, bytewise
    std::uint64_t imageBytes = 0;
    std::uint64_t soundBytes = 0;
    std::uint64_t contentHash = 0;

    // The index of the asset of exactly this name and kind, or -1.
    std::int32_t find(std::string_view name, std::uint8_t kind) const;
    // Sets the totals from scratch and the content hash (64-bit FNV-1a).
    void finish();
};

struct ModAssetsResult {
    std::shared_ptr<const ModAssets> assets;
    std::string error;
};

// Not a folder (or none): an empty set without error.
ModAssetsResult loadModAssets(const std::filesystem::path& folder);

bool isAssetName(std::string_view name);
// Empty when the asset keeps every rule, else the rule's text.
std::string checkAsset(const ModAsset& asset);
// Empty, or a full message naming the file once a total passes its cap.
std::string checkTotals(const std::string& file, std::uint64_t imageBytes, std::uint64_t soundBytes);
// Fills name -> file path; empty on success, else the first problem.
std::string scanAssetFolder(const std::filesystem::path& folder, std::map<std::string, std::filesystem::path>& files);
bool decodeImage(const std::uint8_t* bytes, std::size_t count, ModAsset& asset, std::string& error);
bool decodeSound(const std::uint8_t* bytes, std::size_t count, ModAsset& asset, std::string& error);
// "assets/{file}: {text}".
std::string assetProblem(const std::string& file, const std::string& text);
std::string imageTooLarge(std::uint32_t width, std::uint32_t height);
// The size a PNG header gives (each side capped at 2^30); false: no header.
bool pngHeaderSize(const std::uint8_t* bytes, std::size_t count, std::uint32_t& width, std::uint32_t& height);
// The newest last-write time under the folder, 8 levels deep at most.
std::filesystem::file_time_type newestChange(const std::filesystem::path& folder);

// The quick check the mod loader runs: the same walk, rules and caps from
// the files' headers alone. Empty when fine (or no folder).
std::string checkModAssets(const std::filesystem::path& folder);
// The quick walk of a WAV's chunk headers (size: the file's): empty and the
// promised sample bytes, or the problem's text.
std::string walkWaveHeader(std::istream& in, std::uint64_t size, std::uint64_t& sampleBytes);

} // namespace qor::modes::script
