#include "qorcontent/images/put_files.h"

#include "qor/core/ascii_case.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace videotools {
namespace {

namespace fs = std::filesystem;

using qor::lowerAscii;

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool isPicture(const fs::path& path) {
    const std::string name = lowerAscii(path.filename().string());
    return endsWith(name, ".png") && !endsWith(name, ".mask.png") && !endsWith(name, ".edge.png");
}

// The index a file name starts with, followed by "_": 0 or more, within 32
// bits; "-0" is 0.
std::optional<std::int32_t> leadingIndex(std::string_view name) {
    std::size_t at = 0;
    const bool negative = !name.empty() && name[0] == '-';
    if (negative)
        ++at;
    const std::size_t digitsFrom = at;
    std::uint32_t value = 0;
    for (; at < name.size() && name[at] >= '0' && name[at] <= '9'; ++at) {
        const auto digit = static_cast<std::uint32_t>(name[at] - '0');
        if (value > (UINT32_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    if (at == digitsFrom || at >= name.size() || name[at] != '_')
        return std::nullopt;
    if (value > static_cast<std::uint32_t>(INT32_MAX) || (negative && value != 0))
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace

PutFile readPutFile(const fs::path& png) {
    PutFile out;
    out.png = png;
    const fs::path sidecar = siblingPath(png, ".json");
    if (fs::exists(sidecar))
        out.sidecar = readImageSidecar(sidecar);
    const std::string materialName = out.sidecar ? out.sidecar->materialMask : std::string();
    const std::string edgeName = out.sidecar ? out.sidecar->edgeMask : std::string();
    out.materialMask = findMaskFile(png, materialName, ".mask.png");
    out.edgeMask = findMaskFile(png, edgeName, ".edge.png");
    return out;
}

PutFolder scanPutFolder(const fs::path& folder) {
    std::vector<fs::path> pngs;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        std::error_code ec;
        if (isPicture(entry.path()) && entry.is_regular_file(ec))
            pngs.push_back(entry.path());
    }
    std::sort(pngs.begin(), pngs.end());
    PutFolder out;
    for (const fs::path& png : pngs) {
        try {
            out.files.push_back(readPutFile(png));
        } catch (const std::exception& e) {
            out.skipped.push_back(png.string() + ": " + e.what() + "; skipped");
        }
    }
    return out;
}

std::optional<PutBackSlot> putBackSlot(const PutFile& file) {
    if (file.sidecar && file.sidecar->index >= 0)
        return PutBackSlot{file.sidecar->target, file.sidecar->index};
    const std::string name = file.png.filename().string();
    const auto index = leadingIndex(name);
    if (!index)
        return std::nullopt;
    return PutBackSlot{endsWith(lowerAscii(name), ".hd.png") ? PutBackTarget::Pack : PutBackTarget::Bag, *index};
}

} // namespace videotools
