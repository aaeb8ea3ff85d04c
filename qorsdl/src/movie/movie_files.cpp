#include "qorsdl/src/movie/movie_files.h"

#include <array>
#include <cctype>
#include <system_error>

namespace qorsdl {
namespace {

bool sameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

std::optional<std::filesystem::path> findEntryNoCase(const std::filesystem::path& folder, std::string_view name) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec)
        return std::nullopt;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return std::nullopt;
        const std::string entry = it->path().filename().string();
        if (sameNoCase(entry, name))
            return it->path();
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> findMovie(const std::filesystem::path& gameFolder, std::string_view name) {
    const auto movies = findEntryNoCase(gameFolder, "movies");
    if (!movies)
        return std::nullopt;
    return findEntryNoCase(*movies, name);
}

std::optional<std::filesystem::path> findHdMovie(const std::filesystem::path& hdFolder, std::string_view name) {
    const std::string stem = std::filesystem::path(std::string(name)).stem().string();
    return findEntryNoCase(hdFolder, stem + ".mkv");
}

std::string classMovieName(std::int32_t classIndex) {
    static constexpr std::array<const char*, 3> kNames{"Warrior", "Wizard", "Conjurer"};
    const auto i = static_cast<std::uint32_t>(classIndex);
    if (i >= kNames.size())
        return {};
    return std::string(kNames[i]) + ".vqa";
}

} // namespace qorsdl
