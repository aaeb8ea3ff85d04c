#include "modes/mods/package.h"

#include "qor/core/files.h"

#include <system_error>
#include <vector>

namespace qor::modes::script {

bool isReallyInside(const std::filesystem::path& folder, const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::canonical(folder, ec);
    if (ec)
        return false;
    const std::filesystem::path real = std::filesystem::canonical(file, ec);
    if (ec)
        return false;
    auto b = base.begin();
    auto r = real.begin();
    for (; b != base.end(); ++b, ++r)
        if (r == real.end() || *b != *r)
            return false;
    return true;
}

std::optional<std::string> ModPackage::read(std::string_view path) const {
    if (!isInsidePath(path))
        return std::nullopt;
    if (readOverride)
        return readOverride(path);
    const std::filesystem::path file = folder / std::filesystem::path(std::string(path));
    // A link may point anywhere: what lies outside the mod's folder is not
    // the mod's to read (or to ship to clients).
    if (!isReallyInside(folder, file))
        return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxModFile)
        return std::nullopt;
    // Opened without waiting (a FIFO is refused) and read no further than
    // the bound, whatever it has grown to since its size was taken.
    std::string text;
    try {
        const std::vector<std::uint8_t> bytes = qor::readFile(file, kMaxModFile);
        text.assign(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        text.erase(0, 3);
    return text;
}

} // namespace qor::modes::script
